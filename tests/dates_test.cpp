// The birth date and hour fields on the emulated PC: the limits and their
// warnings, the year's confirmation and the move to the hour field, and the
// birth-time planet shown after every date turn.
//
// The year's confirmation lives for the whole run. Every test starts from a
// year of 0 and types a year of its own, which, being a change of the value,
// starts its confirmation afresh.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/dates.h"
#include "app/form_state.h"
#include "app/layout.h"
#include "platform/emulated/emulated_pc.h"
#include "platform/pc.h"
#include "screen/vid.h"
#include "tests/support/keys.h"
#include "tests/support/scripted_pc.h"

namespace {

const std::string day_warning = cp866_bytes("                 В месяце не более 31 дня !                       ");
const std::string month_warning = cp866_bytes("                 В году всего 12 месяцев !                        ");
const std::string hour_warning = cp866_bytes("                 В сутках только 24 часа !                        ");
const std::string not_born_warning = cp866_bytes("        Стpанно Вам об этом сообщать,но Вы еще не pодились !      ");
const std::string confirm_request = cp866_bytes("          Но если Вы так настаиваете, то нажмите <д>:             ");
const std::string hint = cp866_bytes("            <Enter>, Стpелки - выбоp; <Esc> - выход               ");
const std::string saturn = cp866_bytes(" Сатуpн    ");
const std::string venus = cp866_bytes(" Венеpа    ");
const std::string no_planet(11, ' ');

constexpr std::int16_t day_column = 12;
constexpr std::int16_t month_column = 22;
constexpr std::int16_t year_column = 32;
constexpr std::int16_t hour_column = 42;

// The part of the form that the date turns use: the date line with its
// labels and blue fields, the birth-time box with a canary in it, and the
// status line with the hint in it.
void draw_date_line() {
    vid_fill(0, 0, 0, 25, 80, 47, ' ');
    vid_puts(0, 8, 62, cp866_bytes("┌────────────┐").c_str());
    vid_puts(0, 9, 62, cp866_bytes("│            │").c_str());
    vid_puts(0, 10, 62, cp866_bytes("└──────┬─────┘").c_str());
    vid_puts(0, 9, 63, "###########");
    vid_puts(0, 10, 2, cp866_bytes("     День:    Месяц:     Год:       Час:").c_str());
    vid_attr(0, date_row, day_column, 1, date_field_width, field_attribute);
    vid_attr(0, date_row, month_column, 1, date_field_width, field_attribute);
    vid_attr(0, date_row, year_column, 1, year_field_width, field_attribute);
    vid_attr(0, date_row, hour_column, 1, date_field_width, field_attribute);
    vid_attr(0, status_row, status_column, 1, status_width, status_hint_attribute);
    vid_puts(0, 24, 8, hint.c_str());
}

std::string birth_box_text() {
    return cell_bytes(birth_planet_row, birth_planet_column, planet_box_width);
}

std::int16_t& value_of(std::int16_t column) {
    switch (column) {
        case day_column: return form_state.day;
        case month_column: return form_state.month;
        case year_column: return form_state.year;
        default: return form_state.hour;
    }
}

std::int16_t width_of(std::int16_t column) {
    return column == year_column ? 4 : 3;
}

// One date turn as the form runs it: the highlight, then the field's editor.
class DateTurn : public ::testing::Test {
protected:
    void SetUp() override { start(); }

    void start() {
        script_reset(true);
        form_state = FormState{};
        draw_date_line();
    }

    std::uint8_t turn(std::int16_t column) {
        focus_col = column;
        focus_width = width_of(column);
        vid_attr(0, date_row, focus_col, 1, focus_width, highlight_attribute);
        return edit_date(focus_col, focus_width);
    }

    // A turn whose script runs out while a field waits for its next key.
    void turn_until_script_ends(std::int16_t column) {
        EXPECT_THROW(turn(column), ScriptExhausted) << "the turn ended before its script";
    }

    // The field whose cursor cell shows that it waits for a key, or -1.
    int waiting_field() const {
        for (const std::int16_t column : {day_column, month_column, year_column, hour_column})
            for (int cell = 0; cell < (column == year_column ? 4 : 2); ++cell)
                if (cell_attribute(date_row, column + cell) == edit_cursor_attribute) return column;
        return -1;
    }

    // A turn that enters and confirms 1995 in the year field, ending the hour
    // field after it with Enter.
    void confirm_1995() {
        script_keys("1995<Enter><Enter>д<Enter>");  // Enter, the request, д, the hour's Enter
        ASSERT_EQ(turn(year_column), 13);
        ASSERT_EQ(focus_col, hour_column);
    }

    std::int16_t focus_col = 0;
    std::int16_t focus_width = 0;
};

TEST_F(DateTurn, AValueAboveItsLimitWarnsAndTheFieldIsEditedAgain) {
    struct Case {
        std::int16_t column;
        std::string typed;  // ended with Enter
        std::int16_t accepted;
        const std::string* warning;  // null: accepted at once
        const char* fault;
    };
    const std::vector<Case> cases = {
        {day_column, "31", 31, nullptr, "31 is a day"},
        {day_column, "0", 0, nullptr, "0 is accepted: no lower limit"},
        {day_column, "32", 0, &day_warning, "32 is not a day"},
        {day_column, "123", 13, nullptr, "the day field is 2 cells wide: 123 reads 13"},
        {month_column, "12", 12, nullptr, "12 is a month"},
        {month_column, "13", 0, &month_warning, "13 is not a month"},
        {hour_column, "24", 24, nullptr, "24 is an hour"},
        {hour_column, "25", 0, &hour_warning, "25 is not an hour"},
        {hour_column, "0", 0, nullptr, "0 is an hour"},
        {year_column, "1994", 1994, nullptr, "1994 needs no confirmation"},
        {year_column, "12345", 1235, nullptr, "the year field is 4 cells wide"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        start();
        if (c.warning == nullptr) {
            script_keys(c.typed + "<Enter>");
            EXPECT_EQ(turn(c.column), 13);
            EXPECT_EQ(value_of(c.column), c.accepted);
            EXPECT_EQ(status_bytes(), hint) << "a message where none was due";
            EXPECT_EQ(cell_attribute(status_row, status_column), status_hint_attribute);
        } else {
            // Esc ends the refused edit but not the turn; the value typed next
            // ends it. The value's cells are retyped from the first.
            script_keys(c.typed + "<Esc>09<Enter>");
            EXPECT_EQ(turn(c.column), 13);
            EXPECT_EQ(value_of(c.column), 9);
            EXPECT_EQ(script_remaining(), 0u) << "the turn ended before the value was accepted";
            EXPECT_EQ(status_bytes(), *c.warning) << "the warning stays until the next turn";
            EXPECT_EQ(cell_attribute(status_row, status_column), warning_attribute);
            EXPECT_EQ(cell_attribute(status_row, status_column + status_width - 1), warning_attribute);
        }
        EXPECT_EQ(focus_col, c.column);
        // The edited cells end yellow on magenta.
        EXPECT_EQ(cell_attribute(date_row, c.column), highlight_attribute);
        EXPECT_EQ(cell_attribute(date_row, c.column + 1), highlight_attribute);
    }
}

TEST_F(DateTurn, ARefusedValueKeepsTheFieldUntilAnAcceptableOneIsEntered) {
    script_keys("32<Enter>");
    turn_until_script_ends(day_column);
    EXPECT_EQ(waiting_field(), day_column);
    EXPECT_EQ(status_bytes(), day_warning);
    EXPECT_EQ(form_state.day, 32);
}

TEST_F(DateTurn, AYearAfter1994NeedsTheRequestAndAConfirmationKey) {
    struct Case {
        std::string typed;  // UTF-8; the script then runs out
        int waits_in;
        const std::string* status;
        const char* fault;
    };
    const std::vector<Case> cases = {
        {"1995<Enter>", year_column, &not_born_warning, "the first Enter brings the first warning"},
        {"1995<Enter><Enter>", year_column, &confirm_request, "the second brings the request"},
        {"1995<Enter><Enter>д", hour_column, &confirm_request, "д confirms and the hour is edited at once"},
        {"1995<Enter><Enter><Esc>", year_column, &confirm_request, "Esc after the request edits the year again"},
        {"1995<Enter><Enter>x", year_column, &confirm_request, "a letter other than the six edits the year again"},
        {"1995<Enter><Enter><Enter><Enter>", year_column, &confirm_request, "Enter after Enter keeps asking"},
        {"1995д", year_column, &not_born_warning, "д ending the edit that entered the year only warns"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        start();
        script_keys(c.typed);
        turn_until_script_ends(year_column);
        EXPECT_EQ(waiting_field(), c.waits_in);
        EXPECT_EQ(status_bytes(), *c.status);
        EXPECT_EQ(cell_attribute(status_row, status_column), warning_attribute);
        EXPECT_EQ(form_state.year, 1995);
        EXPECT_EQ(cell_bytes(10, year_column, 4), "1995") << "the ending keys are not written into the field";
        if (c.waits_in == hour_column) {
            EXPECT_EQ(focus_col, hour_column);
            EXPECT_EQ(focus_width, 3);
            for (int column = 32; column < 36; ++column)
                EXPECT_EQ(cell_attribute(date_row, column), ground_attribute)
                    << "the year field rests bright white on green";
            EXPECT_EQ(cell_attribute(date_row, hour_column + 2), highlight_attribute)
                << "the hour field is highlighted over its 3 cells";
        } else {
            EXPECT_EQ(focus_col, year_column);
            EXPECT_EQ(focus_width, 4);
        }
    }
}

TEST_F(DateTurn, EachOfTheSixKeysConfirmsAtOnceAfterTheFirstWarning) {
    // Д, д, L, l, Y, y.
    for (const std::uint8_t key : {132, 164, 76, 108, 89, 121}) {
        SCOPED_TRACE(int{key});
        start();
        script_keys("1995<Enter>");
        script_key(key);
        script_keys("7<Enter>");  // the hour
        EXPECT_EQ(turn(year_column), 13) << "the key of the hour's edit";
        EXPECT_EQ(focus_col, hour_column);
        EXPECT_EQ(focus_width, 3);
        EXPECT_EQ(form_state.year, 1995);
        EXPECT_EQ(form_state.hour, 7);
        EXPECT_EQ(status_bytes(), confirm_request);
        EXPECT_EQ(cell_attribute(date_row, year_column), ground_attribute);
    }
}

TEST_F(DateTurn, TheConfirmationBelongsToTheYearValue) {
    confirm_1995();
    // Re-entered and left unchanged: no message, the focus stays.
    vid_puts(0, 24, 8, hint.c_str());
    vid_attr(0, status_row, status_column, 1, status_width, status_hint_attribute);
    script_keys("<Enter>");
    EXPECT_EQ(turn(year_column), 13);
    EXPECT_EQ(status_bytes(), hint) << "a confirmed year warned again";
    EXPECT_EQ(cell_attribute(status_row, status_column), warning_attribute)
        << "the status line is given the warning colour all the same";
    EXPECT_EQ(focus_col, year_column);
    EXPECT_EQ(focus_width, 4);

    // Changed to another year after 1994: the first warning again.
    script_keys("1996<Enter>");
    turn_until_script_ends(year_column);
    EXPECT_EQ(waiting_field(), year_column);
    EXPECT_EQ(status_bytes(), not_born_warning);
    EXPECT_EQ(form_state.year, 1996);
}

TEST_F(DateTurn, EveryTurnShowsTheBirthTimePlanetOfTheFourValuesAsTheyStand) {
    struct Entry {
        std::int16_t column;
        std::string typed;
    };
    struct Case {
        std::vector<Entry> turns;
        std::string box;
        PlanetNumber planet;
        const char* fault;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {{{day_column, "15<Enter>"}, {month_column, "6<Enter>"}, {year_column, "1990<Enter>"}, {hour_column, "12<Enter>"}},
         saturn, 7, "15 + 6 + 1990 + 12 = 2023 reduces to 7"},
        {{{day_column, "<Enter>"}}, no_planet, 0, "nothing entered: four zeros, a blank box"},
        {{{day_column, "15<Enter>"}}, venus, 6, "the day alone: 15 reduces to 6"},
        {{{day_column, "15<Esc>"}}, venus, 6, "whatever the key that ends the turn"},
        {{{month_column, "15<Enter>06<Enter>"}}, venus, 6, "the refused 15 does not count, the 6 retyped over it does"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        start();
        for (const Entry& entry : c.turns) {
            script_keys(entry.typed);
            turn(entry.column);
        }
        EXPECT_EQ(form_state.birth_planet, c.planet);
        EXPECT_EQ(birth_box_text(), c.box);
        EXPECT_EQ(std::string(form_state.slot_birth.text), birth_box_text());
    }
}

TEST_F(DateTurn, AnExtendedKeyEndsTheTurnWithItsScanCodeLeftForTheForm) {
    script_keys("15<Right>");
    EXPECT_EQ(turn(day_column), 0);
    EXPECT_TRUE(pc_push_back_pending());
    EXPECT_EQ(console_read_key(), 77);
    EXPECT_EQ(birth_box_text(), venus) << "the planet is shown before the form reads the scan code";
}

// An extended key that ends a refused edit leaves its scan code in the
// push-back slot; the field edited again must not take it for a typed
// character: Alt+N's 49 is "1", Ctrl+PgUp's 132 "Д", Alt+2's 121 "y".
TEST_F(DateTurn, TheKeyThatEndedARefusedEditIsNotTypedIntoTheNextEdit) {
    struct Case {
        std::int16_t column;
        std::string before;  // typed, then the extended key, then after
        std::uint8_t scan;
        bool ctrl;
        std::string after;
        std::string field;  // what the field shows while it waits again
        const std::string* status;
        const char* fault;
    };
    const std::vector<Case> cases = {
        {day_column, "45", 49, false, "<Enter>", "45", &day_warning, "Alt+N's 49 became a 1: the day 15 was accepted"},
        {month_column, "13", 50, false, "<Enter>", "13", &month_warning, "Alt+M's 50 became a 2 typed over the month"},
        {hour_column, "25", 49, false, "<Enter>", "25", &hour_warning,
         "Alt+N's 49 became a 1: the hour 15 was accepted"},
        {year_column, "1995", 132, true, "7", "7995", &not_born_warning,
         "Ctrl+PgUp's 132 (Д) confirmed the year nobody confirmed"},
        {year_column, "1995", 121, false, "7", "7995", &not_born_warning,
         "Alt+2's 121 (y) confirmed the year nobody confirmed"},
        {year_column, "1995<Enter>", 121, false, "7", "7995", &confirm_request,
         "Alt+2 after the first warning: the request, and no confirmation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        start();
        script_keys(c.before);
        script_extended(c.scan, c.ctrl);
        script_keys(c.after);
        turn_until_script_ends(c.column);
        EXPECT_EQ(waiting_field(), c.column);
        EXPECT_EQ(focus_col, c.column);
        EXPECT_EQ(cell_bytes(10, c.column, static_cast<int>(c.field.size())), c.field);
        EXPECT_EQ(status_bytes(), *c.status);
        EXPECT_FALSE(pc_push_back_pending()) << "the scan code is still waiting";
    }
}

TEST_F(DateTurn, ABlankDayFieldDoesNotReadTheMonthBeyondItsLabel) {
    script_keys("12<Enter>");
    turn(month_column);
    script_keys("<Enter>");
    turn(day_column);
    EXPECT_EQ(form_state.day, 0) << "the day's 12 cells reach the month's digits after \"Месяц:\"";
    EXPECT_EQ(form_state.month, 12);
}

}  // namespace
