// The focus loop on the emulated PC: every transition of the form, the hint,
// the highlight and the attribute each element keeps once it has been left.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/layout.h"
#include "platform/emulated/emulated_pc.h"
#include "tests/support/scripted_pc.h"

namespace {

struct Element {
    const char* name;
    int row, column, width;
    int resting;  // the attribute it keeps after a turn
};

// clang-format off
const std::vector<Element> elements = {
    {"first-name field",      first_name_row,   name_field_column,   name_field_width, field_attribute},
    {"patronymic field",      patronymic_row,   name_field_column,   name_field_width, field_attribute},
    {"surname field",         surname_row,      name_field_column,   name_field_width, field_attribute},
    {"first-name planet box", first_name_row,   name_planet_column,  planet_box_width, planet_box_attribute},
    {"patronymic planet box", patronymic_row,   name_planet_column,  planet_box_width, planet_box_attribute},
    {"surname planet box",    surname_row,      name_planet_column,  planet_box_width, planet_box_attribute},
    {"main-planet box",       main_planet_row,  main_planet_column,  planet_box_width, ground_attribute},
    {"birth-time box",        birth_planet_row, birth_planet_column, planet_box_width, planet_box_attribute},
    {"day field",             date_row,         day_column,          date_field_width, ground_attribute},
    {"month field",           date_row,         month_column,        date_field_width, ground_attribute},
    {"year field",            date_row,         year_column,         year_field_width, ground_attribute},
    {"hour field",            date_row,         hour_column,         date_field_width, ground_attribute},
};
// clang-format on

const Element& element(const std::string& name) {
    for (const Element& e : elements)
        if (name == e.name) return e;
    throw std::runtime_error("no element " + name);
}

// How to reach each element from the start on an empty form.
const std::map<std::string, std::string> paths = {
    {"first-name field", ""},
    {"patronymic field", "<Down>"},
    {"surname field", "<Down><Down>"},
    {"first-name planet box", "<Right>"},
    {"patronymic planet box", "<Down><Right>"},
    {"surname planet box", "<Down><Down><Right>"},
    {"main-planet box", "<Right><Right>"},
    {"birth-time box", "<Right><Right><Down>"},
    {"day field", "<Down><Down><Down>"},
    {"month field", "<Down><Down><Down><Right>"},
    {"year field", "<Down><Down><Down><Right><Right>"},
    {"hour field", "<Down><Down><Down><Right><Right><Right>"},
};

// The element that has the focus, or "" when none or several seem to: the
// highlight, or for a date field being edited the cursor cell on its first
// cell and the field's attribute (or the highlight, past the edited width)
// on the others.
std::string highlighted() {
    std::string found;
    for (const Element& e : elements) {
        bool all = true;
        bool editing = e.row == date_row && cell_attribute(e.row, e.column) == edit_cursor_attribute;
        for (int column = e.column; column < e.column + e.width; ++column) {
            all = all && cell_attribute(e.row, column) == highlight_attribute;
            if (column > e.column)
                editing = editing && (cell_attribute(e.row, column) == field_attribute ||
                                      cell_attribute(e.row, column) == highlight_attribute);
        }
        all = all || editing;
        if (all) {
            if (!found.empty()) return "";
            found = e.name;
        }
    }
    return found;
}

bool has_attribute(const Element& e, int attribute) {
    for (int column = e.column; column < e.column + e.width; ++column)
        if (cell_attribute(e.row, column) != attribute) return false;
    return true;
}

class NavigationTest : public ::testing::Test {
protected:
    void SetUp() override { script_reset(); }
    // The title key, then the path, then the keys; stops at the next wait.
    void run(const std::string& path, const std::string& keys) {
        script_keys(" " + path + keys);
        run_until_script_ends();
    }
    ScratchDirectory directory;
};

TEST_F(NavigationTest, TheFormStartsOnTheFirstNameFieldWithTheHint) {
    run("", "");
    EXPECT_EQ(highlighted(), "first-name field");
    EXPECT_EQ(screen_row_text(24), "╚═══════            <Enter>, Стpелки - выбоp; <Esc> - выход               ═════╝");
    for (int column = status_column; column < status_column + status_width; ++column)
        ASSERT_EQ(cell_attribute(status_row, column), status_hint_attribute) << column;
}

TEST_F(NavigationTest, EveryKeyOfEveryStateMovesTheFocusAsTheFormSays) {
    struct Case {
        const char* from;
        const char* key;
        const char* to;
    };
    // clang-format off
    const Case cases[] = {
        {"first-name field", "<Enter>", "patronymic field"},
        {"first-name field", "<Down>",  "patronymic field"},
        {"first-name field", "<Up>",    "first-name field"},      // nothing above
        {"first-name field", "<Right>", "first-name planet box"},
        {"first-name field", "<Left>",  "first-name field"},      // ends the edit, stays
        {"patronymic field", "<Enter>", "surname field"},
        {"patronymic field", "<Down>",  "surname field"},
        {"patronymic field", "<Up>",    "first-name field"},
        {"patronymic field", "<Right>", "patronymic planet box"},
        {"surname field",    "<Enter>", "day field"},
        {"surname field",    "<Down>",  "day field"},
        {"surname field",    "<Up>",    "patronymic field"},
        {"surname field",    "<Right>", "surname planet box"},
        {"first-name planet box", "<Down>",  "patronymic planet box"},
        {"first-name planet box", "<Up>",    "first-name planet box"},
        {"first-name planet box", "<Left>",  "first-name field"},
        {"first-name planet box", "<Right>", "main-planet box"},
        {"first-name planet box", "<Enter>", "first-name planet box"},
        {"patronymic planet box", "<Up>",    "first-name planet box"},
        {"patronymic planet box", "<Down>",  "surname planet box"},
        {"patronymic planet box", "<Left>",  "patronymic field"},
        {"patronymic planet box", "<Right>", "main-planet box"},
        {"surname planet box", "<Up>",    "patronymic planet box"},
        {"surname planet box", "<Down>",  "day field"},
        {"surname planet box", "<Left>",  "surname field"},
        {"surname planet box", "<Right>", "main-planet box"},
        {"main-planet box", "<Left>",  "first-name planet box"},  // return row 3, it was entered from there
        {"main-planet box", "<Down>",  "birth-time box"},
        {"main-planet box", "<Right>", "main-planet box"},
        {"main-planet box", "<Up>",    "main-planet box"},
        {"birth-time box", "<Up>",    "main-planet box"},
        {"birth-time box", "<Left>",  "hour field"},
        {"birth-time box", "<Right>", "birth-time box"},
        {"birth-time box", "<Down>",  "birth-time box"},
        {"day field",   "<Right>", "month field"},
        {"day field",   "<Enter>", "month field"},
        {"day field",   "<Left>",  "day field"},
        {"day field",   "<Up>",    "surname field"},
        {"day field",   "<Down>",  "day field"},
        {"month field", "<Right>", "year field"},
        {"month field", "<Enter>", "year field"},
        {"month field", "<Left>",  "day field"},
        {"month field", "<Up>",    "surname field"},
        {"year field",  "<Right>", "hour field"},
        {"year field",  "<Enter>", "hour field"},
        {"year field",  "<Left>",  "month field"},
        {"year field",  "<Up>",    "surname field"},
        {"hour field",  "<Right>", "birth-time box"},
        {"hour field",  "<Enter>", "birth-time box"},
        {"hour field",  "<Left>",  "year field"},
        {"hour field",  "<Up>",    "surname field"},
    };
    // clang-format on
    for (const Case& c : cases) {
        script_reset();
        run(paths.at(c.from), c.key);
        EXPECT_EQ(highlighted(), c.to) << "from the " << c.from << " by " << c.key;
        const Element& left = element(c.from);
        if (std::string(c.from) != c.to) {
            EXPECT_TRUE(has_attribute(left, left.resting))
                << "the " << c.from << " keeps attribute " << left.resting << " once left by " << c.key;
        }
    }
}

TEST_F(NavigationTest, LeftFromTheMainPlanetBoxGoesBackToTheBoxThatLedThere) {
    struct Case {
        const char* path;
        const char* back_to;
    };
    const Case cases[] = {
        {"<Down><Right><Right>", "patronymic planet box"},
        {"<Down><Down><Right><Right>", "surname planet box"},
        // Reached from the birth-time box: the row remembered last.
        {"<Down><Down><Right><Right><Down><Up>", "surname planet box"},
        {"<Down><Down><Down><Right><Right><Right><Right><Up>", "first-name planet box"},
    };
    for (const Case& c : cases) {
        script_reset();
        run(c.path, "<Left>");
        EXPECT_EQ(highlighted(), c.back_to);
    }
}

TEST_F(NavigationTest, AnEmptyPlanetBoxWaitsForAKeyInsteadOfReopening) {
    // Right into the empty first-name planet box: the program must wait for a
    // key there rather than spin on the box.
    run("<Right>", "");
    EXPECT_EQ(highlighted(), "first-name planet box");
    EXPECT_EQ(script_remaining(), 0u);
    // A letter in an empty box is no arrow: a Latin "P" (80, the scan code of
    // Down) leaves the focus where it is.
    script_reset();
    script_keys(" <Right>P");
    run_until_script_ends();
    EXPECT_EQ(highlighted(), "first-name planet box");
}

TEST_F(NavigationTest, EscEndsTheProgramFromEveryKindOfElement) {
    for (const char* from :
         {"first-name field", "surname planet box", "main-planet box", "birth-time box", "day field", "year field"}) {
        script_reset();
        script_keys(" " + paths.at(from) + "<Esc>");
        EXPECT_EQ(run_scripted_program(), 0) << "Esc in the " << from;
    }
}

// Esc is the character 27. An extended key whose scan code is 27 (Alt+] on
// a PC keyboard) ends nothing, from any element: the focus stays, and the
// program goes on.
TEST_F(NavigationTest, AnExtendedKeyWithTheScanCode27IsNotEsc) {
    struct Case {
        const char* element;
        bool named;  // a first name typed first, so that its boxes show a text
    };
    for (const Case c : {Case{"first-name field", false}, Case{"first-name planet box", false},
                         Case{"first-name planet box", true}, Case{"main-planet box", true},
                         Case{"birth-time box", false}, Case{"day field", false}, Case{"year field", false}}) {
        SCOPED_TRACE(std::string(c.element) + (c.named ? " with a text" : ""));
        script_reset();
        script_keys(std::string(" ") + (c.named ? "а" : "") + paths.at(c.element) + "<scan 27>");
        run_until_script_ends();
        EXPECT_EQ(highlighted(), c.element);
    }
}

TEST_F(NavigationTest, ALetterThatEndsADateEditDoesNotActAsAnArrow) {
    // "H" is 72, the scan code of Up; typed into the day field it ends the
    // edit as a character, and the focus stays.
    script_keys(" " + paths.at("day field") + "H");
    run_until_script_ends();
    EXPECT_EQ(highlighted(), "day field");
}

TEST_F(NavigationTest, AMousePressActsAsEnterInANameField) {
    script_reset(true);
    script_keys(" <click>");
    run_until_script_ends();
    EXPECT_EQ(highlighted(), "patronymic field");
}

}  // namespace
