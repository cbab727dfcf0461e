// The characteristics viewer: the window's ten rows, scrolling by line and by
// ten lines with their limits, the keys that leave at once, those that only
// redraw, and a box with no planet.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/layout.h"
#include "app/report.h"
#include "app/viewer.h"
#include "numerology/texts.h"
#include "platform/emulated/emulated_pc.h"
#include "screen/vid.h"
#include "tests/support/keys.h"
#include "tests/support/scripted_pc.h"

namespace {

constexpr PlanetNumber moon = 2;     // 31 lines
constexpr PlanetNumber vulcan = 11;  // 14 lines

// What the viewer must not write over: the frame's columns, the rows above
// and below the window, and every attribute (a canary's attribute is no
// colour of the form's window, so that any attribute written shows).
constexpr char canary = '#';
constexpr std::uint8_t canary_attribute = 31;
static_assert(canary_attribute != text_window_attribute);
constexpr std::uint8_t status_attribute = status_hint_attribute;
// The window's single frame around its rows and columns.
constexpr int frame_top = text_window_first_row - 1;
constexpr int frame_bottom = text_window_first_row + text_window_rows;
constexpr int frame_left = text_window_column - 1;
constexpr int frame_right = text_window_column + text_window_width;
constexpr int frame_width = frame_right - frame_left + 1;
constexpr int line_width = text_window_column + text_window_width - text_line_column;

const char* const heading = "heading";

// The keys written count times over.
std::string repeated(const std::string& keys, int count) {
    std::string all;
    for (int time = 0; time < count; ++time) all += keys;
    return all;
}

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        script_reset(true);
        // Canaries around and inside the window, as the form's frame would
        // stand there; the status line in the form's hint colour.
        vid_fill(0, frame_top, frame_left, frame_bottom - frame_top + 1, frame_width, canary_attribute, canary);
        vid_fill(0, 24, 0, 1, 80, status_attribute, ' ');
    }

    // Runs the viewer on the scripted keys; every key must be read, no more.
    std::uint8_t view(PlanetNumber number, const std::string& keys) {
        script_keys(keys);
        std::uint8_t result = 0;
        EXPECT_NO_THROW(result = show_planet(header_printed, number, heading));
        EXPECT_EQ(script_remaining(), 0u) << "keys left unread";
        EXPECT_EQ(pc_keyboard_queued(), 0u);
        EXPECT_FALSE(pc_push_back_pending());
        return result;
    }

    std::int16_t header_printed = header_not_out;
};

// The window shows the text from offset on: each line from column 5, the
// margin column 4 only ever cleared by a blank row, the rows below the text
// blank from column 4 to 75; nothing outside rows 13 to 22 and columns 4 to
// 75, no attribute.
::testing::AssertionResult window_shows(PlanetNumber number, int offset) {
    const PlanetIndex planet = planet_index(number);
    const int count = text_count[planet];
    const std::string canaries(frame_width, canary);
    if (cell_bytes(frame_top, frame_left, frame_width) != canaries ||
        cell_bytes(frame_bottom, frame_left, frame_width) != canaries)
        return ::testing::AssertionFailure() << "a row outside the window was written";
    for (int i = 0; i < text_window_rows; ++i) {
        const int row = text_window_first_row + i;
        if (cell_character(row, frame_left) != canary || cell_character(row, frame_right) != canary)
            return ::testing::AssertionFailure() << "the frame's column was written in row " << row;
        for (int column = frame_left; column <= frame_right; ++column)
            if (cell_attribute(row, column) != canary_attribute)
                return ::testing::AssertionFailure() << "attribute changed at row " << row << ", column " << column;
        if (offset + i < count) {
            const std::string line = text_lines[text_first[planet] + offset + i].c_str();
            if (cell_character(row, text_window_column) != canary && cell_character(row, text_window_column) != ' ')
                return ::testing::AssertionFailure() << "the margin of row " << row << " was written";
            if (cell_bytes(row, text_line_column, line_width) != line)
                return ::testing::AssertionFailure() << "row " << row << " is not line " << offset + i << ":\n"
                                                     << screen_row_text(row);
        } else if (cell_bytes(row, text_window_column, text_window_width) != std::string(text_window_width, ' ')) {
            return ::testing::AssertionFailure() << "row " << row << " is not blank:\n" << screen_row_text(row);
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(ViewerTest, OpensAtTheTitleWithTheHint) {
    EXPECT_EQ(view(vulcan, "<Esc>"), key_escape);
    EXPECT_TRUE(window_shows(vulcan, 0));
    EXPECT_EQ(cell_bytes(status_row, status_column, status_width),
              cp866_bytes(" Стpелки-пpосмотp текста, F9-печать на пpинтеp, F10-печать в файл "));
    for (int column = 0; column < 80; ++column) EXPECT_EQ(cell_attribute(24, column), status_attribute) << column;
}

TEST_F(ViewerTest, ScrollingRules) {
    struct Case {
        const char* fault;
        PlanetNumber number;
        std::string keys;
        std::uint8_t result;
        int offset;  // what the window shows at the end
    };
    const Case cases[] = {
        {"PgDn moves ten lines; the rows past the end are blanked", vulcan, "<PgDn><Esc>", key_escape, 10},
        {"PgDn that would pass the last line moves partly", vulcan, "<PgDn><PgDn><Esc>", key_escape, 10},
        {"PgUp back to the title", vulcan, "<PgDn><PgUp><Esc>", key_escape, 0},
        {"PgDn onto exactly the last line refused", vulcan, repeated("<Down>", 3) + "<PgDn><Esc>", key_escape, 13},
        {"PgDn one past the last line allowed", vulcan, repeated("<Down>", 4) + "<PgDn><Esc>", key_escape, 4},
        {"PgUp at the title goes below 0", vulcan, "<PgUp><Esc>", key_escape, 0},
        {"Down stops before the last line alone in row 13", moon, repeated("<Down>", 30) + "<Esc>", key_escape, 30},
        {"Down at the last line does not leave", moon, repeated("<Down>", 31), scan_down, 30},
        {"Up at the title does not leave", vulcan, "<Up>", scan_up, 0},
        {"Up does not scroll back", vulcan, "<Down><Down><Up><Esc>", key_escape, 1},
        {"Up leaves only at the title", vulcan, "<Down><Up><Up>", scan_up, 0},
        {"Left does not leave at once", vulcan, "<Down><Left>", scan_left, 1},
        {"Right does not leave at once", vulcan, "<Down><Right>", scan_right, 1},
        {"extended 13 does not leave", vulcan, "<Down><scan 13>", 13, 1},
        {"an extended key with second byte 27 (Alt+]) ended the viewing as Esc", vulcan, "<Down><scan 27><Down><Esc>",
         key_escape, 2},
        {"Enter ends the viewing", vulcan, "<Enter><Down><Esc>", key_escape, 1},
        {"a letter ends the viewing", vulcan, "a<code 160><Down><Esc>", key_escape, 1},
        {"an unknown extended key does something", vulcan, "<F1><Del><Down><Esc>", key_escape, 1},
        {"F9/F10 scan codes confused with keys the viewer leaves on", moon, "<Down><scan 74><scan 76><End><Home><Esc>",
         key_escape, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        SetUp();
        EXPECT_EQ(view(c.number, c.keys), c.result);
        EXPECT_TRUE(window_shows(c.number, c.offset));
    }
}

TEST_F(ViewerTest, PageUpStopsAtTheTitle) {
    struct Case {
        int from;
        int to;
    };
    // From 1 to 10 the offset would go below 0; 11 and 15 go back ten.
    const Case cases[] = {{1, 0}, {5, 0}, {9, 0}, {10, 0}, {11, 1}, {15, 5}, {30, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE("from offset " + std::to_string(c.from));
        SetUp();
        EXPECT_EQ(view(moon, repeated("<Down>", c.from) + "<PgUp><Esc>"), key_escape);
        EXPECT_TRUE(window_shows(moon, c.to));
    }
}

TEST_F(ViewerTest, EveryViewingStartsAtTheTitle) {
    EXPECT_EQ(view(moon, repeated("<Down>", 25) + "<Esc>"), key_escape);
    EXPECT_TRUE(window_shows(moon, 25));
    EXPECT_EQ(view(moon, "<Esc>"), key_escape);
    EXPECT_TRUE(window_shows(moon, 0));
    // A short text after a long one: the rows below it are blanked.
    EXPECT_EQ(view(vulcan, "<PgDn><Esc>"), key_escape);
    EXPECT_TRUE(window_shows(vulcan, 10));
}

TEST_F(ViewerTest, TheMouseScrollsByLineAndItsButtonDoesNotLeave) {
    // 41 mickeys down give a Down; a press gives Enter, which only redraws.
    script_keys("<mouse-down><click><mouse-down><Esc>");
    EXPECT_NO_THROW(EXPECT_EQ(show_planet(header_printed, moon, heading), key_escape));
    EXPECT_TRUE(window_shows(moon, 2));
    // Horizontal motion leaves.
    SetUp();
    script_keys("<mouse-right>");
    EXPECT_NO_THROW(EXPECT_EQ(show_planet(header_printed, moon, heading), scan_right));
}

TEST_F(ViewerTest, ABoxWithoutPlanetReturnsAtOnce) {
    for (const PlanetNumber number : {PlanetNumber{0}, PlanetNumber{-3}}) {
        SetUp();
        script_key('x');
        const std::string screen_before = screen_golden_form();
        std::uint8_t result = 99;
        EXPECT_NO_THROW(result = show_planet(header_printed, number, heading));
        EXPECT_EQ(result, 0) << "the form reads the next key itself";
        EXPECT_EQ(script_remaining(), 1u) << "no key may be read";
        EXPECT_EQ(screen_golden_form(), screen_before) << "nothing may be drawn";
    }
}

// Scribbles on the window each time the viewer waits for a key, so that a
// redraw after the key shows as the scribble gone.
std::deque<ScriptEvent> scribbled_keys;

void scribble_and_feed() {
    vid_puts(0, 13, 20, "@@@");
    vid_puts(0, 22, 4, "@@@");
    if (scribbled_keys.empty()) throw ScriptExhausted{screen_text()};
    const ScriptEvent key = scribbled_keys.front();
    scribbled_keys.pop_front();
    if (key.kind == ScriptEvent::Kind::extended_key) pc_queue_extended_key(key.code);
    else pc_queue_key(key.code);
}

TEST_F(ViewerTest, RedrawsAfterEveryKeyButNotWhenLeavingAtOnce) {
    struct Case {
        const char* fault;
        std::string keys;
        std::uint8_t result;
        bool redrawn;  // after the last key
    };
    const Case cases[] = {
        {"Esc must redraw before it returns", "<Esc>", key_escape, true},
        {"extended 27 must redraw and go on", "<scan 27><Esc>", key_escape, true},
        {"Enter must redraw and go on", "<Enter><Esc>", key_escape, true},
        {"a letter must redraw and go on", "z<Esc>", key_escape, true},
        {"Up at the title returns without a redraw", "<Up>", scan_up, false},
        {"Left returns without a redraw", "<Left>", scan_left, false},
        {"Right returns without a redraw", "<Right>", scan_right, false},
        {"Down at the end returns without a redraw", repeated("<Down>", 14), scan_down, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        SetUp();
        const std::vector<ScriptEvent> keys = script_events(c.keys);
        scribbled_keys.assign(keys.begin(), keys.end());
        pc_set_input_wait(scribble_and_feed);
        std::uint8_t result = 0;
        EXPECT_NO_THROW(result = show_planet(header_printed, vulcan, heading));
        EXPECT_EQ(result, c.result);
        EXPECT_TRUE(scribbled_keys.empty());
        EXPECT_EQ(cell_bytes(13, 20, 3) == "@@@", !c.redrawn) << screen_row_text(13);
        EXPECT_EQ(cell_bytes(22, 4, 3) == "@@@", !c.redrawn) << screen_row_text(22);
    }
}

}  // namespace
