// The numeric field editor on the emulated PC: what the keys do to the
// field's cells, which keys end the edit and what they leave to be read, the
// 12-cell read-back parsed as an integer and a real, and the attributes.
//
// Every test runs with a mouse driver installed, so the key reader, which
// sets the mouse up once per process, polls it in all of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/layout.h"
#include "platform/emulated/emulated_pc.h"
#include "platform/pc.h"
#include "screen/number.h"
#include "screen/vid.h"
#include "tests/support/scripted_pc.h"

namespace {

// Runs edit_number on one screen row with scripted keys and compares what it leaves on the
// emulated screen and in its two outputs with a table of cases. Each case resets the script, lays
// out the row, queues its keys and only then calls the editor, which reads until a key ends the
// edit. Both outputs start from sentinels, so a value that was not parsed can be told from one
// that was. Two tests let the edit finish; the third lets the keys run out, so that the exception
// freezes the screen as it looks while the editor waits.
constexpr std::int16_t field_row = 5;
constexpr std::int16_t field_column = 10;
constexpr std::int16_t surround_attribute = 71;  // a colour the editor never uses

// Sentinels the editor must leave alone when the field holds no number.
constexpr std::int16_t integer_before = -5;
constexpr float real_before = -5.5f;

// The row the field stands in: spaces in a colour of their own, then the
// field's cells and what follows them, from the field's first cell on.
void lay_out(const std::string& cells) {
    // The fill must come first, or it would wipe the text. It also blanks the cells past a short
    // string, which matters because the read-back covers 12 cells: after "1234" the number ends at
    // a space, not at leftovers.
    vid_fill(0, field_row, 0, 1, 80, surround_attribute, ' ');
    vid_puts(0, field_row, field_column, cells.c_str());
}

class NumberFieldTest : public ::testing::Test {
protected:
    // The loops below reset again for every case, so that unread keys or a pushed-back scan code
    // cannot leak from one case into the next.
    void SetUp() override { script_reset(true); }
};

TEST_F(NumberFieldTest, KeysEditTheCellsAndTheEndingKeyIsReturned) {
    struct Case {
        std::int16_t width;
        // With 0 a typed "-" is dropped, so "1-2" becomes "12". With 1 it is written, and "1-2"
        // then reads as 1 because the number stops at the second sign.
        std::int16_t allow_minus;
        std::string cells_before;  // from the field's first cell
        // Typing overwrites and moves right, but the cursor stays on the last cell. In width 2,
        // "253" puts 2, then 5, then 3 over the 5, giving "23". For the same reason Backspace
        // after "25" removes the 2, not the 5: the cursor still stands on the 5.
        std::string steps;
        // Its length sets how many cells are compared, so it runs past the field to show that
        // shifting and blanking stop at the field's end.
        std::string cells_after;
        // The character code of the ending key, or 0 for a key that has only a scan code; that
        // code is then expected in scan_left, as with Left: 0 here and 75 there.
        int key;
        int scan_left;  // the scan code left to be read, -1 none
        std::int16_t integer;
        float real;
        // Worded as the behaviour expected, and shown with any failure of the case.
        const char* fault;
    };
    // In the table u and r mark an output that must stay untouched. The two are independent: "
    // +.5" leaves the integer at -5 but sets the real to 0.5.
    const std::int16_t u = integer_before;
    const float r = real_before;
    // clang-format off
    const std::vector<Case> cases = {
        {2, 0, "    Word", "25<Enter>", "25  Word", 13, -1, 25, 25.0f, "typing fills the field from its first cell"},
        {2, 0, "    Word", "253<Enter>", "23  Word", 13, -1, 23, 23.0f, "typing on the last cell replaces it"},
        {2, 0, "25  Word", "<BS><Enter>", "25  Word", 13, -1, 25, 25.0f, "Backspace on the first cell changes nothing"},
        {2, 0, "    Word", "25<BS><Enter>", "5   Word", 13, -1, 5, 5.0f, "Backspace removes the cell left of the cursor"},
        {4, 0, "        ", "123<BS><Enter>", "12      ", 13, -1, 12, 12.0f, "Backspace shifts the rest left"},
        {4, 0, "1234    ", "<Ctrl+Right><Ctrl+Right><BS><Enter>", "134     ", 13, -1, 134, 134.0f,
         "Backspace in the middle closes the gap and blanks the last cell"},
        {2, 0, "25  Word", "<Del><Enter>", "5   Word", 13, -1, 5, 5.0f, "Del removes the cell under the cursor"},
        {2, 0, "25  Word", "<^Right><Del><Enter>", "2   Word", 13, -1, 2, 2.0f, "Del on the last cell only blanks it"},
        {2, 0, "25  Word", "<^Del><Enter>", "5   Word", 13, -1, 5, 5.0f, "Del with Ctrl held is still Del"},
        {4, 0, "        ", "1-2<Enter>", "12      ", 13, -1, 12, 12.0f, "\"-\" is ignored and does not end the edit"},
        {4, 1, "        ", "1-2<Enter>", "1-2     ", 13, -1, 1, 1.0f, "\"-\" is written where it is allowed"},
        {4, 0, "        ", " +.5<Enter>", " +.5    ", 13, -1, u, 0.5f, "space, \"+\" and \".\" are written"},
        {4, 0, "        ", "1e3<Enter>", "1e3     ", 13, -1, 1, 1000.0f, "\"e\" is written: 1 and 1000.0"},
        {4, 0, "        ", "1E", "1       ", 69, -1, 1, 1.0f, "\"E\" ends the edit and is returned"},
        {2, 0, "12  Word", "<Esc>", "12  Word", 27, -1, 12, 12.0f, "Esc ends the edit, after the parse"},
        {2, 0, "    Word", "<Tab>", "    Word", 9, -1, u, r, "Tab ends the edit"},
        {2, 0, "    Word", "<Ctrl+A>", "    Word", 1, -1, u, r, "a control character ends the edit"},
        {2, 0, "    Word", "7x", "7   Word", 'x', -1, 7, 7.0f, "a letter ends the edit and is returned"},
        {2, 0, "    Word", "1<Left>", "1   Word", 0, 75, 1, 1.0f, "Left without Ctrl ends with 0 and leaves 75"},
        {2, 0, "    Word", "<Home>", "    Word", 0, 71, u, r, "Home without Ctrl leaves the field"},
        {2, 0, "    Word", "<^Up>", "    Word", 0, 72, u, r, "Ctrl with a key other than the six moves ends"},
        {4, 0, "        ", "12<^Left>9<Enter>", "19      ", 13, -1, 19, 19.0f, "Left with Ctrl held moves the cursor"},
        {4, 0, "        ", "12<Ctrl+Left>9<Enter>", "19      ", 13, -1, 19, 19.0f, "Ctrl+Left moves the cursor"},
        {4, 0, "        ", "<Ctrl+Left>9<Enter>", "9       ", 13, -1, 9, 9.0f, "Ctrl+Left on the first cell stays"},
        {2, 0, "    Word", "1<^Right><Ctrl+Right>9<Enter>", "19  Word", 13, -1, 19, 19.0f,
         "Ctrl+Right on the last cell stays inside the field"},
        {4, 0, "1234    ", "<Ctrl+End>9<Enter>", "1239    ", 13, -1, 1239, 1239.0f, "Ctrl+End goes to the last cell"},
        {4, 0, "1234    ", "12<Ctrl+Home>9<Enter>", "9234    ", 13, -1, 9234, 9234.0f, "Ctrl+Home goes to the first cell"},
        {4, 0, "        ", "12<^mouse-left>9<Enter>", "19      ", 13, -1, 19, 19.0f,
         "the mouse moved left with Ctrl held moves the cursor"},
        {4, 0, "        ", "12<mouse-left>", "12      ", 0, 75, 12, 12.0f, "the mouse moved left without Ctrl ends like Left"},
        // Widths outside 1 to 12 are taken as the nearest of the two.
        {0, 0, "        ", "12<Enter>", "2       ", 13, -1, 2, 2.0f, "width 0 edits one cell"},
        {13, 0, "             ", "<Ctrl+End>9<Enter>", "           9 ", 13, -1, 9, 9.0f, "width 13 edits 12 cells"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        script_reset(true);
        lay_out(c.cells_before);
        // Taken after the row is laid out, so that only movement by the editor itself would show.
        const PcCursor cursor_before = pc_cursor();
        script_keys(c.steps);
        std::int16_t integer = integer_before;
        float real = real_before;
        const int key = edit_number(0, field_row, field_column, c.width, highlight_attribute, field_attribute,
                                    edit_cursor_attribute, c.allow_minus, &integer, &real);
        EXPECT_EQ(key, c.key);
        // The pending check comes first because an unconditional read would ask for a key from a
        // script that has already been used up.
        EXPECT_EQ(pc_push_back_pending() ? console_read_key() : -1, c.scan_left);
        EXPECT_EQ(cell_bytes(field_row, field_column, static_cast<int>(c.cells_after.size())), c.cells_after);
        EXPECT_EQ(integer, c.integer);
        EXPECT_FLOAT_EQ(real, c.real);
        // Had "-" wrongly ended "1-2<Enter>", the 2 and the Enter would still be queued here.
        EXPECT_EQ(script_remaining(), 0u) << "the edit ended before its last key";
        // The whole field ends in the done attribute, nothing after it changes.
        const int width = c.width < 1 ? 1 : c.width > 12 ? 12 : c.width;
        // Fourteen cells reach two past the widest field. Width 13 counts as 12, so cells 0 to 11
        // take the done colour while 12 and 13 keep the surround.
        for (int index = 0; index < 14; ++index)
            EXPECT_EQ(cell_attribute(field_row, field_column + index),
                      index < width ? highlight_attribute : surround_attribute)
                << "cell " << index;
        EXPECT_EQ(pc_cursor().row, cursor_before.row) << "the hardware cursor is not the editor's";
        EXPECT_EQ(pc_cursor().column, cursor_before.column);
    }
}

// Enter is the only key, so the outputs come purely from the cells laid out beforehand. The width
// limits editing, not reading: "1234" in a field of width 2 still gives 1234.
TEST_F(NumberFieldTest, TheTwelveCellsFromTheFieldAreParsedWhateverTheWidth) {
    struct Case {
        std::int16_t width;
        std::string cells;  // from the field's first cell
        std::int16_t integer;
        float real;
        const char* fault;
    };
    const std::int16_t u = integer_before;
    const float r = real_before;
    const std::vector<Case> cases = {
        {2, "12  Word", 12, 12.0f, "a full field"},
        {2, " 7  Word", 7, 7.0f, "leading spaces are skipped"},
        {2, "7   Word", 7, 7.0f, "a number ends at a space"},
        {2, "1.  Word", 1, 1.0f, "a point ends the integer"},
        {2, "    Word", u, r, "a blank field followed by a word leaves both values"},
        {4, "1e3   Word", 1, 1000.0f, "an exponent counts for the real only"},
        {2, "1234", 1234, 1234.0f, "digits right after a narrow field continue its number"},
        {2, "     7", 7, 7.0f, "after a blank field the scan reads a number that follows"},
        {2, "           7", 7, 7.0f, "the twelfth cell is read"},
        {2, "            7", u, r, "the thirteenth cell is not"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        script_reset(true);
        lay_out(c.cells);
        script_keys("<Enter>");
        std::int16_t integer = integer_before;
        float real = real_before;
        edit_number(0, field_row, field_column, c.width, highlight_attribute, field_attribute, edit_cursor_attribute, 0,
                    &integer, &real);
        EXPECT_EQ(integer, c.integer);
        EXPECT_FLOAT_EQ(real, c.real);
        EXPECT_EQ(cell_bytes(field_row, field_column, static_cast<int>(c.cells.size())), c.cells)
            << "Enter changes no cell";
    }
}

TEST_F(NumberFieldTest, WhileAKeyIsAwaitedTheFieldIsInTheEditColourAndTheCursorCellInItsOwn) {
    struct Case {
        std::string steps;  // then the script runs out while the editor waits
        // Counted from the field's first cell. In width 4, "12345" moves it to 1, 2 and 3, where
        // it stays while 4 and 5 are typed.
        int cursor;
        const char* fault;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"", 0, "the cursor starts on the first cell"},
        {"1", 1, "a typed character moves it right"},
        {"12345", 3, "it stops on the last cell"},
        {"12<^Left>", 1, "Ctrl with Left moves it back"},
        {"12<BS>", 1, "Backspace moves it back"},
        {"12<Del>", 2, "Del keeps it"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        script_reset(true);
        lay_out("        Word");
        script_keys(c.steps);
        std::int16_t integer = integer_before;
        float real = real_before;
        // This also fails if the edit returns normally, so a key that wrongly ends it is caught.
        // The outputs are passed but not checked.
        EXPECT_THROW(edit_number(0, field_row, field_column, 4, highlight_attribute, field_attribute,
                                 edit_cursor_attribute, 0, &integer, &real),
                     ScriptExhausted);
        // Four field cells and two beyond. The cursor is tested first because its cell also lies
        // inside the field and would otherwise be expected in the field colour.
        for (int index = 0; index < 6; ++index)
            EXPECT_EQ(cell_attribute(field_row, field_column + index), index == c.cursor ? edit_cursor_attribute
                                                                       : index < 4       ? field_attribute
                                                                                         : surround_attribute)
                << "cell " << index;
    }
}

}  // namespace
