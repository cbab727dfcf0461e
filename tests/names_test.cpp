// The name fields on the emulated PC with scripted keys: the letter sums and
// positions, the echo into the field's cells, the warning for non-letters,
// the keys that end an edit, Backspace at the last cell, the cursor, and the
// planets shown beside the fields and in the main-planet box.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "app/form.h"
#include "app/form_state.h"
#include "app/layout.h"
#include "app/names.h"
#include "numerology/letters.h"
#include "numerology/planets.h"
#include "platform/emulated/emulated_pc.h"
#include "screen/vid.h"
#include "tests/support/keys.h"
#include "tests/support/scripted_pc.h"
#include "tests/support/typed_names.h"

namespace {

const std::string uranus = " Уpан      ";
const std::string mercury = " Меpкуpий  ";
const std::string blank_slot(11, ' ');

// 32 capitals of distinct neighbouring values, so that taking away the wrong
// cell's value shows in the sum.
const std::string alphabet = "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ";

// What a planet's box shows, from its first cell on.
std::string box_text(std::int16_t row, std::int16_t column) {
    return cell_text(row, column, planet_box_width);
}

// The first count letters of the alphabet, as UTF-8.
std::string first_letters(int count) {
    return utf8_text(cp866_bytes(alphabet).substr(0, static_cast<std::size_t>(count)));
}

// The 32 cells of the name field in row.
std::string field_cells(int row) {
    return cell_text(row, 9, 32);
}

// UTF-8 text padded with spaces to the field's 32 cells.
std::string padded(const std::string& utf8) {
    return padded_to(utf8, 32);
}

// The total value of the characters shown in the field's cells.
std::int16_t value_of_cells(int row) {
    std::int16_t sum = 0;
    for (int column = 9; column <= 40; ++column)
        sum = static_cast<std::int16_t>(sum + letter_value(cell_character(row, column)));
    return sum;
}

// A planet's name as its box shows it: a space before it, spaces after it.
std::string slot_of(const std::string& planet) {
    return padded_to(" " + planet, 11);
}

std::int16_t value_of(const std::string& utf8) {
    std::int16_t sum = 0;
    for (const char byte : cp866_bytes(utf8))
        sum = static_cast<std::int16_t>(sum + letter_value(static_cast<std::uint8_t>(byte)));
    return sum;
}

// A stored name text: its 34 bytes, the typed ones as code page 866.
std::string stored(const char* text) {
    return std::string(text, name_text_bytes);
}

std::string stored_expected(const std::string& utf8) {
    std::string bytes = cp866_bytes(utf8);
    bytes.resize(name_text_bytes, '\0');
    return bytes;
}

struct NameField {
    std::int16_t& sum;
    std::int16_t& position;
    char* text;
    PlanetNumber& planet;
    PlanetSlot& slot;
};

NameField name_field(int row) {
    if (row == 5)
        return {form_state.patronymic_sum, form_state.patronymic_pos, form_state.patronymic,
                form_state.patronymic_planet, form_state.slot_patronymic};
    if (row == 7)
        return {form_state.surname_sum, form_state.surname_pos, form_state.surname, form_state.surname_planet,
                form_state.slot_surname};
    return {form_state.first_name_sum, form_state.first_name_pos, form_state.first_name, form_state.first_name_planet,
            form_state.slot_first_name};
}

struct Edit {
    std::int16_t sum = -1;
    std::uint8_t key = 0xEE;  // no ending key ever has this value
};

// One edit of the field in row on the script, highlighted as the focus loop
// leaves it; the script must end with the key that ends the edit.
Edit edit_field(int row) {
    NameField field = name_field(row);
    vid_attr(0, static_cast<std::int16_t>(row), 9, 1, 32, highlight_attribute);
    Edit edit;
    try {
        edit.sum = edit_name(field.sum, static_cast<std::int16_t>(row), 9, field.position, edit.key, field.text);
    } catch (const ScriptExhausted& exhausted) {
        ADD_FAILURE() << "the edit did not end; the screen:\n" << exhausted.screen;
    }
    return edit;
}

// A whole turn in the field as the focus loop runs it: the edit, the name's
// planet, the field's resting attribute, the main planet.
std::uint8_t name_turn(int row) {
    const Edit edit = edit_field(row);
    update_name_planet(static_cast<std::int16_t>(row), edit.sum);
    vid_attr(0, static_cast<std::int16_t>(row), name_field_column, 1, name_field_width, field_attribute);
    update_main_planet();
    return edit.key;
}

// Nothing of the script is left, and no key waits anywhere.
::testing::AssertionResult everything_read() {
    if (script_remaining() != 0) return ::testing::AssertionFailure() << script_remaining() << " events left unread";
    if (pc_keyboard_queued() != 0) return ::testing::AssertionFailure() << pc_keyboard_queued() << " bytes left queued";
    if (pc_push_back_pending()) return ::testing::AssertionFailure() << "a key left in the push-back slot";
    return ::testing::AssertionSuccess();
}

bool status_line_shows_warning() {
    if (cell_text(status_row, status_column, status_width) != name_warning) return false;
    for (int column = 8; column <= 73; ++column)
        if (cell_attribute(24, column) != 78) return false;
    return true;
}

// The status line is as the form left it: the frame's bottom line in 47.
bool status_line_untouched() {
    for (int column = 8; column <= 73; ++column)
        if (cell_attribute(24, column) != 47 || cell_text(24, column, 1) != "═") return false;
    return true;
}

// One key typed into the empty patronymic field, then Enter: the field
// counts value, shows and stores shown, and warns of nothing.
void expect_one_letter_patronymic(std::uint8_t typed, std::uint8_t shown, std::int16_t value) {
    script_key(typed);
    script_key(key_enter);
    const Edit edit = edit_field(5);

    EXPECT_EQ(edit.sum, value);
    EXPECT_EQ(form_state.patronymic_pos, 1);
    EXPECT_EQ(cell_character(patronymic_row, name_field_column), shown);
    EXPECT_EQ(static_cast<std::uint8_t>(form_state.patronymic[0]), shown) << "stored as the system writes it";
    EXPECT_TRUE(status_line_untouched()) << "no warning";
    EXPECT_TRUE(everything_read());
}

// The key reader sets the mouse driver up once per process, so every test
// powers the PC on with a driver and the reader polls it throughout.
class NameFieldTest : public ::testing::Test {
protected:
    void SetUp() override { fresh_form(); }

    static void fresh_form() {
        script_reset(true);
        form_state = FormState{};
        draw_form();
    }
};

TEST_F(NameFieldTest, IvanSumsToSeventeenAndShowsUranusBesideTheFieldAndAsMainPlanet) {
    script_keys("Иван<Enter>");
    const Edit edit = edit_field(3);

    EXPECT_EQ(edit.sum, 17);
    EXPECT_EQ(edit.key, key_enter);
    EXPECT_EQ(form_state.first_name_pos, 4);
    EXPECT_EQ(stored(form_state.first_name), stored_expected("Иван"));
    EXPECT_EQ(field_cells(3), padded("Иван"));
    for (int column = 9; column <= 40; ++column)
        EXPECT_EQ(cell_attribute(3, column), highlight_attribute)
            << "the echo keeps the cell's attribute, column " << column;
    EXPECT_TRUE(status_line_untouched()) << "letters give no warning";
    EXPECT_TRUE(everything_read());

    update_name_planet(3, edit.sum);
    EXPECT_EQ(form_state.first_name_sum, 17);
    EXPECT_EQ(form_state.first_name_planet, 8);
    EXPECT_EQ(std::string(form_state.slot_first_name.text), cp866_bytes(uranus));
    EXPECT_EQ(box_text(first_name_row, name_planet_column), uranus);

    update_main_planet();
    EXPECT_EQ(form_state.main_planet, 8);
    EXPECT_EQ(std::string(form_state.slot_main.text), cp866_bytes(uranus));
    EXPECT_EQ(box_text(main_planet_row, main_planet_column), uranus);
}

TEST_F(NameFieldTest, NonLettersShowTheWarningAndChangeNothing) {
    struct Case {
        std::uint8_t code;
        const char* fault;
    };
    const Case cases[] = {
        {' ', "a space is no letter and must not move the position"},
        {'5', "a digit is worth nothing"},
        {'H', "a Latin letter other than P is no letter"},
        {key_tab, "Tab is no letter and moves nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        fresh_form();
        script_text("Ив");
        script_key(c.code);
        script_keys("ан<Enter>");
        const Edit edit = edit_field(3);

        EXPECT_TRUE(status_line_shows_warning());
        EXPECT_EQ(edit.sum, 17) << "no value added";
        EXPECT_EQ(edit.key, key_enter) << "the key does not end the edit";
        EXPECT_EQ(form_state.first_name_pos, 4) << "the position did not move";
        EXPECT_EQ(stored(form_state.first_name), stored_expected("Иван"));
        EXPECT_EQ(field_cells(3), padded("Иван")) << "nothing echoed";
        EXPECT_EQ(cell_attribute(status_row, status_column - 1), ground_attribute) << "the warning starts at column 8";
        EXPECT_EQ(cell_attribute(status_row, status_column + status_width), ground_attribute)
            << "the warning ends at column 73";
        EXPECT_TRUE(everything_read());
    }
}

TEST_F(NameFieldTest, LatinPAndTheSlashCountAsLetters) {
    struct Case {
        std::uint8_t code;
        std::int16_t value;
        const char* fault;
    };
    const Case cases[] = {
        {'p', 6, "Latin p stands for р"},
        {'P', 6, "Latin P stands for Р"},
        {'/', 7, "the slash stands for Ё"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        fresh_form();
        expect_one_letter_patronymic(c.code, c.code, c.value);
    }
}

// The small р, Ё and ё come from the keyboard as the Latin p and the "/"
// that the system writes for them (the characters themselves are worth
// nothing, and the editor would refuse them), so a name typed as it is
// spelled counts.
TEST_F(NameFieldTest, TheSmallErAndYoComeAsTheLettersTheSystemWrites) {
    struct Case {
        std::uint8_t typed;
        std::uint8_t shown;
        std::int16_t value;
        const char* fault;
    };
    const Case cases[] = {
        {224, 'p', 6, "the small р refused as worth nothing"},
        {241, '/', 7, "ё refused as worth nothing"},
        {240, '/', 7, "the capital Ё refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        fresh_form();
        expect_one_letter_patronymic(c.typed, c.shown, c.value);
    }
}

// The names of tests/typed_names.txt, typed (or pasted: all of it queued
// before the field reads a key) into the first-name field: what the field
// holds, its planet and the status line.
TEST_F(NameFieldTest, NamesTypedAsTheyAreSpelled) {
    for (const TypedName& name : typed_names()) {
        SCOPED_TRACE(name.keys + ": " + name.guards);
        fresh_form();
        if (name.pasted) {
            for (const ScriptEvent& event : script_events(name.keys)) ASSERT_TRUE(pc_queue_key(event.code));
        } else {
            script_keys(name.keys);
        }
        script_keys("<Enter>");
        EXPECT_EQ(name_turn(3), key_enter);

        EXPECT_EQ(field_cells(3), padded(name.shows));
        EXPECT_EQ(stored(form_state.first_name), stored_expected(name.shows));
        EXPECT_EQ(form_state.first_name_sum, value_of(name.shows));
        EXPECT_EQ(cell_text(3, 44, 11), slot_of(name.planet));
        EXPECT_EQ(cell_text(5, 63, 11), slot_of(name.planet)) << "the main planet, from this name alone";
        EXPECT_EQ(status_line_shows_warning(), name.warning) << screen_row_text(24);
        EXPECT_EQ(status_line_untouched(), !name.warning) << screen_row_text(24);
        EXPECT_TRUE(everything_read());
    }
}

TEST_F(NameFieldTest, ExtendedKeysOtherThanTheArrowsAreIgnored) {
    struct Case {
        std::uint8_t scan;
        bool ctrl;
        const char* fault;
    };
    const Case cases[] = {
        {59, false, "F1"},
        {71, false, "Home"},
        {83, false, "Del erases nothing"},
        {73, false, "PgUp"},
        {115, true, "Ctrl+Left is no Left"},
        {116, true, "Ctrl+Right is no Right"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        fresh_form();
        script_text("Ив");
        script_extended(c.scan, c.ctrl);
        script_keys("ан<Enter>");
        const Edit edit = edit_field(3);

        EXPECT_EQ(edit.sum, 17);
        EXPECT_EQ(edit.key, key_enter) << "the extended key neither ended the edit nor was left as the key";
        EXPECT_EQ(form_state.first_name_pos, 4);
        EXPECT_EQ(field_cells(3), padded("Иван"));
        EXPECT_TRUE(status_line_untouched()) << "an extended key gives no warning";
        EXPECT_TRUE(everything_read()) << "the scan code was read";
    }
}

TEST_F(NameFieldTest, EndingKeysAreLeftForTheCaller) {
    struct Case {
        std::string keys;  // after "Ив"
        std::uint8_t key;
        const char* fault;
    };
    const Case cases[] = {
        {"<Enter>", key_enter, "Enter"},
        {"<Esc>", key_escape, "Esc"},
        {"<Up>", scan_up, "Up leaves its scan code, not the 0 before it"},
        {"<Down>", scan_down, "Down"},
        {"<Left>", scan_left, "Left ends the edit like the other arrows"},
        {"<Right>", scan_right, "Right"},
        {"<click>", key_enter, "the mouse button acts as Enter"},
        {"<mouse-down>", scan_down, "the mouse moved down acts as Down"},
        {"<mouse-left>", scan_left, "the mouse moved left acts as Left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        fresh_form();
        script_keys("Ив" + c.keys);
        const Edit edit = edit_field(7);

        EXPECT_EQ(edit.key, c.key);
        EXPECT_EQ(edit.sum, value_of("Ив"));
        EXPECT_EQ(form_state.surname_pos, 2);
        EXPECT_EQ(field_cells(7), padded("Ив"));
        EXPECT_TRUE(everything_read());
    }
}

// Typing, Backspace and overwriting at the end of the field.
TEST_F(NameFieldTest, BackspaceAndTheLastCell) {
    struct Case {
        std::string typed;
        std::string shown;  // the field's cells afterwards
        std::int16_t position;
        std::set<int> erased_cells;  // cells left in light grey on black
        int written;                 // text bytes written: the first cells, typed or erased
        const char* fault;
    };
    const std::string thirty = first_letters(30);
    const std::string thirty_one = first_letters(31);
    const std::string thirty_two = first_letters(32);
    // clang-format off
    const Case cases[] = {
        {"<BS>", "", 0, {}, 0, "Backspace at position 0 does nothing"},
        {"Иван<BS>", "Ива", 3, {3}, 4, "Backspace steps back and erases the cell there"},
        {"Иван<BS><BS><BS>лья", "Илья", 4, {1, 2, 3}, 4, "letters typed over erased cells take their place"},
        {thirty_one, thirty_one, 31, {}, 31, "31 letters leave the position at the empty last cell"},
        {thirty_one + "<BS>", thirty_one, 31, {31}, 32,
         "after 31 letters the first Backspace erases the empty last cell: no character changes"},
        {thirty_one + "<BS><BS>", thirty, 30, {30, 31}, 32, "the second Backspace erases cell 30"},
        {thirty_two, thirty_two, 31, {}, 32, "letter 32 goes into the last cell and the position stays 31"},
        {thirty_two + "<BS>", thirty_one, 31, {31}, 32, "after 32 letters the first Backspace erases cell 31"},
        {thirty_two + "<BS><BS>", thirty, 30, {30, 31}, 32, "the second Backspace erases cell 30"},
        {thirty_two + "<BS><BS><BS>", first_letters(29), 29, {29, 30, 31}, 32, "from cell 30 each press steps back one"},
        {thirty_two + "<BS>а<BS>", thirty + " а", 30, {30, 31}, 32,
         "typing does not reset the count: the second Backspace erases cell 30, the new letter stays"},
        {thirty_two + "К", thirty_one + "К", 31, {}, 32, "letter 33 replaces letter 32 and its value"},
        {thirty_two + "<BS><BS>ЮЯ<BS><BS>", thirty, 30, {30, 31}, 32,
         "the count starts over once it reaches 2: back at the last cell, two presses again reach cell 30"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        fresh_form();
        script_keys(c.typed + "<Enter>");
        const Edit edit = edit_field(3);

        EXPECT_EQ(field_cells(3), padded(c.shown));
        EXPECT_EQ(form_state.first_name_pos, c.position);
        EXPECT_EQ(edit.sum, value_of(c.shown)) << "the sum is the value of the letters shown";
        EXPECT_EQ(edit.sum, value_of_cells(3));
        for (int cell = 0; cell < 32; ++cell)
            EXPECT_EQ(cell_attribute(first_name_row, name_field_column + cell),
                      c.erased_cells.count(cell) ? erased_cell_attribute : highlight_attribute)
                << "cell " << cell;
        for (int cell = 0; cell < name_text_bytes; ++cell) {
            const std::uint8_t expected =
                cell < c.written ? cell_character(first_name_row, name_field_column + cell) : 0;
            EXPECT_EQ(static_cast<std::uint8_t>(form_state.first_name[cell]), expected) << "text byte " << cell;
        }
        EXPECT_TRUE(status_line_untouched()) << "Backspace gives no warning";
        EXPECT_TRUE(everything_read());
    }
}

TEST_F(NameFieldTest, TheThirtyThirdLetterTakesTheValueOfTheThirtySecondAway) {
    const std::string letters = first_letters(32);
    ASSERT_NE(value_of("Я"), value_of("К")) << "the two letters must differ in value for this to show";
    script_keys(letters + "К<Enter>");
    const Edit edit = edit_field(3);
    EXPECT_EQ(edit.sum, value_of(first_letters(31)) + value_of("К"));
}

TEST_F(NameFieldTest, TheValueTakenAwayIsReadBackFromTheScreen) {
    // The cells show a name that the stored text does not hold: Backspace and
    // the overwrite at the last cell follow the screen.
    vid_puts(0, 3, 9, cp866_bytes(first_letters(32)).c_str());
    form_state.first_name_sum = value_of(first_letters(32));
    form_state.first_name_pos = 31;
    script_keys("К<BS><BS><Enter>");
    const Edit edit = edit_field(3);
    EXPECT_EQ(edit.sum, value_of(first_letters(30)));
    EXPECT_EQ(edit.sum, value_of_cells(3));
}

TEST_F(NameFieldTest, UpdatesUseTheRowsOwnField) {
    struct Case {
        int row;
        std::int16_t& sum;
        PlanetNumber& planet;
        PlanetSlot& slot;
    };
    const Case cases[] = {
        {3, form_state.first_name_sum, form_state.first_name_planet, form_state.slot_first_name},
        {5, form_state.patronymic_sum, form_state.patronymic_planet, form_state.slot_patronymic},
        {7, form_state.surname_sum, form_state.surname_planet, form_state.slot_surname},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        fresh_form();
        vid_attr(0, static_cast<std::int16_t>(c.row), name_planet_column, 1, planet_box_width,
                 planet_box_attribute);  // a box visited before
        update_name_planet(static_cast<std::int16_t>(c.row), 17);

        EXPECT_EQ(c.sum, 17);
        EXPECT_EQ(c.planet, 8);
        EXPECT_EQ(std::string(c.slot.text), cp866_bytes(uranus));
        EXPECT_EQ(cell_text(c.row, 44, 12), uranus + " ") << "the slot's 11 characters, the box's last cell kept";
        for (int column = 44; column <= 54; ++column)
            EXPECT_EQ(cell_attribute(c.row, column), planet_box_attribute) << "the box keeps its attribute";
        const int planets_set = (form_state.first_name_planet != 0) + (form_state.patronymic_planet != 0) +
                                (form_state.surname_planet != 0);
        EXPECT_EQ(planets_set, 1) << "only the row's own field changed";
        for (int other : {3, 5, 7}) {
            if (other == c.row) continue;
            EXPECT_EQ(cell_text(other, 44, 11), blank_slot) << "row " << other;
        }
        EXPECT_EQ(form_state.main_planet, 0) << "the main planet waits for its own update";
    }
}

TEST_F(NameFieldTest, TheMainPlanetSumsThePlanetNumbersNotTheLetterSums) {
    // Letter sums 29 and 11 reduce to the kept 11 each: the planets make 22,
    // the letter sums would make 40 and reduce to 4.
    update_name_planet(3, 29);
    update_name_planet(5, 11);
    update_main_planet();
    EXPECT_EQ(form_state.main_planet, 22);
    EXPECT_EQ(box_text(main_planet_row, main_planet_column), utf8_text(planet_names[planet_index(22)].c_str()));
}

TEST_F(NameFieldTest, FirstNameAloneThenAPatronymicMakeTheMainPlanet) {
    script_keys("Иван<Enter>");
    name_turn(3);
    EXPECT_EQ(form_state.main_planet, 8);
    EXPECT_EQ(box_text(main_planet_row, main_planet_column), uranus);

    script_keys("Андpеевич<Enter>");  // 41, planet 5
    name_turn(5);
    EXPECT_EQ(form_state.patronymic_planet, 5);
    EXPECT_EQ(form_state.main_planet, 4);
    EXPECT_EQ(std::string(form_state.slot_main.text), cp866_bytes(mercury));
    EXPECT_EQ(box_text(main_planet_row, main_planet_column), mercury);
    EXPECT_EQ(box_text(first_name_row, name_planet_column), uranus) << "the first name's box is kept";
}

TEST_F(NameFieldTest, ErasingEveryLetterBlanksThePlanetAndTheMainPlanet) {
    script_keys("Иван<Enter>");
    name_turn(3);
    script_keys("Андpеевич<Enter>");
    name_turn(5);

    // The first name erased: the main planet goes on from the patronymic alone.
    script_keys("<BS><BS><BS><BS><Enter>");
    const Edit edit = edit_field(3);
    EXPECT_EQ(edit.sum, 0);
    for (int column = 9; column <= 12; ++column)
        EXPECT_EQ(cell_attribute(3, column), erased_cell_attribute)
            << "the erased cell stays grey until the field rests, column " << column;
    update_name_planet(3, edit.sum);
    update_main_planet();
    EXPECT_EQ(form_state.first_name_sum, 0);
    EXPECT_EQ(form_state.first_name_planet, 0);
    EXPECT_EQ(box_text(first_name_row, name_planet_column), blank_slot);
    EXPECT_EQ(form_state.main_planet, 5);
    EXPECT_EQ(box_text(main_planet_row, main_planet_column), utf8_text(form_state.slot_patronymic.text));

    // And the patronymic: nothing is left, the main-planet box is blank.
    script_keys("<BS><BS><BS><BS><BS><BS><BS><BS><BS><Enter>");
    name_turn(5);
    EXPECT_EQ(form_state.patronymic_planet, 0);
    EXPECT_EQ(form_state.main_planet, 0);
    EXPECT_EQ(box_text(patronymic_row, name_planet_column), blank_slot);
    EXPECT_EQ(box_text(main_planet_row, main_planet_column), blank_slot);
}

TEST_F(NameFieldTest, ReenteringAFieldGoesOnFromWhereItStopped) {
    script_keys("Ив<Right>");
    EXPECT_EQ(name_turn(3), scan_right);
    EXPECT_EQ(form_state.first_name_sum, 13);

    script_keys("ан<Enter>");
    name_turn(3);
    EXPECT_EQ(form_state.first_name_sum, 17);
    EXPECT_EQ(form_state.first_name_pos, 4);
    EXPECT_EQ(field_cells(3), padded("Иван"));
    EXPECT_EQ(stored(form_state.first_name), stored_expected("Иван"));
    EXPECT_EQ(box_text(first_name_row, name_planet_column), uranus);
}

TEST_F(NameFieldTest, EscEndsTheEditAndTheUpdatesStillRun) {
    script_keys("Иван<Esc>");
    EXPECT_EQ(name_turn(3), key_escape);
    EXPECT_EQ(form_state.first_name_planet, 8);
    EXPECT_EQ(box_text(first_name_row, name_planet_column), uranus);
    EXPECT_EQ(box_text(main_planet_row, main_planet_column), uranus);
}

// The cursor as the system leaves it each time it waits for a key: a feeder
// of its own records it and then types the next key.
struct CursorFeeder {
    static inline std::deque<std::uint8_t> events;
    static inline std::vector<PcCursor> seen;

    static void wait() {
        seen.push_back(pc_cursor());
        if (events.empty()) throw ScriptExhausted{screen_text()};
        pc_queue_key(events.front());
        events.pop_front();
    }

    static void type(const std::string& keys) {
        for (const ScriptEvent& event : script_events(keys)) events.push_back(event.code);
    }
};

// Runs one edit of the field in row on the feeder; returns the columns where
// the cursor stood at each key read, and checks it was shown in the field's row.
std::vector<int> cursor_columns_while_editing(int row, const std::string& typed) {
    CursorFeeder::events.clear();
    CursorFeeder::seen.clear();
    CursorFeeder::type(typed);
    pc_set_input_wait(CursorFeeder::wait);
    edit_field(row);
    std::vector<int> columns;
    for (const PcCursor& cursor : CursorFeeder::seen) {
        EXPECT_EQ(cursor.row, row);
        EXPECT_EQ(cursor.first_line, 5);
        EXPECT_EQ(cursor.last_line, 7);
        EXPECT_TRUE(cursor.visible);
        columns.push_back(cursor.column);
    }
    return columns;
}

TEST_F(NameFieldTest, TheCursorIsShownAtTheTypingPositionOnlyWhileEditing) {
    EXPECT_EQ(cursor_columns_while_editing(7, "Ив<BS>а<Enter>"), (std::vector<int>{9, 10, 11, 10, 11}));
    const PcCursor after = pc_cursor();
    EXPECT_EQ(after.first_line, 9);
    EXPECT_EQ(after.last_line, 0);
    EXPECT_FALSE(after.visible);

    // Coming back, the cursor stands after the last letter.
    EXPECT_EQ(cursor_columns_while_editing(7, "<Enter>"), (std::vector<int>{11}));
}

TEST_F(NameFieldTest, TheCursorStaysOnTheLastCellOfAFullField) {
    // 33 letters, Backspace, Enter: 32 reads move along the field, then the
    // last cell holds the cursor.
    std::vector<int> expected;
    for (int column = 9; column <= 40; ++column) expected.push_back(column);
    expected.insert(expected.end(), {40, 40, 40});
    EXPECT_EQ(cursor_columns_while_editing(3, first_letters(32) + "К<BS><Enter>"), expected);
}

}  // namespace
