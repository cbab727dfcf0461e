// The characteristics viewer: the window's ten rows, scrolling by line and by
// ten lines with their limits, the keys that leave at once, those that only
// redraw, and a box with no planet.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/viewer.h"
#include "numerology/texts.h"
#include "platform/emulated/emulated_pc.h"
#include "screen/vid.h"
#include "tests/support/scripted_pc.h"

namespace {

constexpr PlanetNumber moon = 2;     // 31 lines
constexpr PlanetNumber vulcan = 11;  // 14 lines

constexpr std::uint8_t esc = 27;
constexpr std::uint8_t up = 72;
constexpr std::uint8_t page_up = 73;
constexpr std::uint8_t left = 75;
constexpr std::uint8_t right = 77;
constexpr std::uint8_t down = 80;
constexpr std::uint8_t page_down = 81;
constexpr std::uint8_t f1 = 59;

// What the viewer must not write over: the frame's columns, the rows above
// and below the window, and every attribute.
constexpr char canary = '#';
constexpr std::uint8_t window_attribute = 31;
constexpr std::uint8_t status_attribute = 40;

const char* const heading = "heading";

// A key as the script gives it: a character, or an extended key's scan code.
struct Key {
    bool extended;
    std::uint8_t code;
};
Key chr(std::uint8_t code) {
    return {false, code};
}
Key ext(std::uint8_t scan) {
    return {true, scan};
}

std::vector<Key> repeat(Key key, int times) {
    return std::vector<Key>(static_cast<std::size_t>(times), key);
}

std::vector<Key> operator+(std::vector<Key> keys, const std::vector<Key>& more) {
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

void script_keys(const std::vector<Key>& keys) {
    for (const Key& key : keys) key.extended ? script_extended(key.code) : script_key(key.code);
}

std::string row_bytes(int row, int first_column, int columns) {
    std::string bytes;
    for (int column = first_column; column < first_column + columns; ++column)
        bytes += static_cast<char>(cell_character(row, column));
    return bytes;
}

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        script_reset(true);
        // Canaries around and inside the window, as the form's frame would
        // stand there; the status line in the form's hint colour.
        vid_fill(0, 12, 3, 12, 74, window_attribute, canary);
        vid_fill(0, 24, 0, 1, 80, status_attribute, ' ');
    }

    // Runs the viewer on the scripted keys; every key must be read, no more.
    std::uint8_t view(PlanetNumber number, const std::vector<Key>& keys) {
        script_keys(keys);
        std::uint8_t result = 0;
        EXPECT_NO_THROW(result = show_planet(header_printed, number, heading));
        EXPECT_EQ(script_remaining(), 0u) << "keys left unread";
        EXPECT_EQ(pc_keyboard_queued(), 0u);
        EXPECT_FALSE(pc_push_back_pending());
        return result;
    }

    std::int16_t header_printed = 0;
};

// The window shows the text from offset on: each line from column 5, the
// margin column 4 only ever cleared by a blank row, the rows below the text
// blank from column 4 to 75; nothing outside rows 13 to 22 and columns 4 to
// 75, no attribute.
::testing::AssertionResult window_shows(PlanetNumber number, int offset) {
    const PlanetIndex planet = planet_index(number);
    const int count = text_count[planet];
    const std::string canaries(74, canary);
    if (row_bytes(12, 3, 74) != canaries || row_bytes(23, 3, 74) != canaries)
        return ::testing::AssertionFailure() << "a row outside the window was written";
    for (int i = 0; i < 10; ++i) {
        const int row = 13 + i;
        if (cell_character(row, 3) != canary || cell_character(row, 76) != canary)
            return ::testing::AssertionFailure() << "the frame's column was written in row " << row;
        for (int column = 3; column <= 76; ++column)
            if (cell_attribute(row, column) != window_attribute)
                return ::testing::AssertionFailure() << "attribute changed at row " << row << ", column " << column;
        if (offset + i < count) {
            const std::string line = text_lines[text_first[planet] + offset + i].c_str();
            if (cell_character(row, 4) != canary && cell_character(row, 4) != ' ')
                return ::testing::AssertionFailure() << "the margin of row " << row << " was written";
            if (row_bytes(row, 5, 71) != line)
                return ::testing::AssertionFailure() << "row " << row << " is not line " << offset + i << ":\n"
                                                     << screen_row_text(row);
        } else if (row_bytes(row, 4, 72) != std::string(72, ' ')) {
            return ::testing::AssertionFailure() << "row " << row << " is not blank:\n" << screen_row_text(row);
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(ViewerTest, OpensAtTheTitleWithTheHint) {
    EXPECT_EQ(view(vulcan, {chr(esc)}), esc);
    EXPECT_TRUE(window_shows(vulcan, 0));
    EXPECT_EQ(row_bytes(24, 8, 66), cp866_bytes(" Стpелки-пpосмотp текста, F9-печать на пpинтеp, F10-печать в файл "));
    for (int column = 0; column < 80; ++column) EXPECT_EQ(cell_attribute(24, column), status_attribute) << column;
}

TEST_F(ViewerTest, ScrollingRules) {
    struct Case {
        const char* fault;
        PlanetNumber number;
        std::vector<Key> keys;
        std::uint8_t result;
        int offset;  // what the window shows at the end
    };
    // clang-format off
    const Case cases[] = {
        {"PgDn moves ten lines; the rows past the end are blanked", vulcan, {ext(page_down), chr(esc)}, esc, 10},
        {"PgDn that would pass the last line moves partly", vulcan,
         {ext(page_down), ext(page_down), chr(esc)}, esc, 10},
        {"PgUp back to the title", vulcan, {ext(page_down), ext(page_up), chr(esc)}, esc, 0},
        {"PgDn onto exactly the last line refused", vulcan, repeat(ext(down), 3) + std::vector{ext(page_down), chr(esc)},
         esc, 13},
        {"PgDn one past the last line allowed", vulcan, repeat(ext(down), 4) + std::vector{ext(page_down), chr(esc)},
         esc, 4},
        {"PgUp at the title goes below 0", vulcan, {ext(page_up), chr(esc)}, esc, 0},
        {"Down stops before the last line alone in row 13", moon, repeat(ext(down), 30) + std::vector{chr(esc)}, esc,
         30},
        {"Down at the last line does not leave", moon, repeat(ext(down), 31), down, 30},
        {"Up at the title does not leave", vulcan, {ext(up)}, up, 0},
        {"Up does not scroll back", vulcan, {ext(down), ext(down), ext(up), chr(esc)}, esc, 1},
        {"Up leaves only at the title", vulcan, {ext(down), ext(up), ext(up)}, up, 0},
        {"Left does not leave at once", vulcan, {ext(down), ext(left)}, left, 1},
        {"Right does not leave at once", vulcan, {ext(down), ext(right)}, right, 1},
        {"extended 13 does not leave", vulcan, {ext(down), ext(13)}, 13, 1},
        {"an extended key with second byte 27 (Alt+]) ended the viewing as Esc", vulcan,
         {ext(down), ext(esc), ext(down), chr(esc)}, esc, 2},
        {"Enter ends the viewing", vulcan, {chr(13), ext(down), chr(esc)}, esc, 1},
        {"a letter ends the viewing", vulcan, {chr('a'), chr(0xA0), ext(down), chr(esc)}, esc, 1},
        {"an unknown extended key does something", vulcan, {ext(f1), ext(83), ext(down), chr(esc)}, esc, 1},
        {"F9/F10 scan codes confused with keys the viewer leaves on", moon,
         {ext(down), ext(74), ext(76), ext(79), ext(71), chr(esc)}, esc, 1},
    };
    // clang-format on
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
        EXPECT_EQ(view(moon, repeat(ext(down), c.from) + std::vector{ext(page_up), chr(esc)}), esc);
        EXPECT_TRUE(window_shows(moon, c.to));
    }
}

TEST_F(ViewerTest, EveryViewingStartsAtTheTitle) {
    EXPECT_EQ(view(moon, repeat(ext(down), 25) + std::vector{chr(esc)}), esc);
    EXPECT_TRUE(window_shows(moon, 25));
    EXPECT_EQ(view(moon, {chr(esc)}), esc);
    EXPECT_TRUE(window_shows(moon, 0));
    // A short text after a long one: the rows below it are blanked.
    EXPECT_EQ(view(vulcan, {ext(page_down), chr(esc)}), esc);
    EXPECT_TRUE(window_shows(vulcan, 10));
}

TEST_F(ViewerTest, TheMouseScrollsByLineAndItsButtonDoesNotLeave) {
    // 41 mickeys down give a Down; a press gives Enter, which only redraws.
    script_mouse_move(0, 41);
    script_mouse_press();
    script_mouse_move(0, 41);
    script_key(esc);
    EXPECT_NO_THROW(EXPECT_EQ(show_planet(header_printed, moon, heading), esc));
    EXPECT_TRUE(window_shows(moon, 2));
    // Horizontal motion leaves.
    SetUp();
    script_mouse_move(41, 0);
    EXPECT_NO_THROW(EXPECT_EQ(show_planet(header_printed, moon, heading), right));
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
std::deque<Key> scribbled_keys;

void scribble_and_feed() {
    vid_puts(0, 13, 20, "@@@");
    vid_puts(0, 22, 4, "@@@");
    if (scribbled_keys.empty()) throw ScriptExhausted{screen_text()};
    const Key key = scribbled_keys.front();
    scribbled_keys.pop_front();
    key.extended ? pc_queue_extended_key(key.code) : pc_queue_key(key.code);
}

TEST_F(ViewerTest, RedrawsAfterEveryKeyButNotWhenLeavingAtOnce) {
    struct Case {
        const char* fault;
        std::vector<Key> keys;
        std::uint8_t result;
        bool redrawn;  // after the last key
    };
    const Case cases[] = {
        {"Esc must redraw before it returns", {chr(esc)}, esc, true},
        {"extended 27 must redraw and go on", {ext(esc), chr(esc)}, esc, true},
        {"Enter must redraw and go on", {chr(13), chr(esc)}, esc, true},
        {"a letter must redraw and go on", {chr('z'), chr(esc)}, esc, true},
        {"Up at the title returns without a redraw", {ext(up)}, up, false},
        {"Left returns without a redraw", {ext(left)}, left, false},
        {"Right returns without a redraw", {ext(right)}, right, false},
        {"Down at the end returns without a redraw", repeat(ext(down), 13) + std::vector{ext(down)}, down, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        SetUp();
        scribbled_keys.assign(c.keys.begin(), c.keys.end());
        pc_set_input_wait(scribble_and_feed);
        std::uint8_t result = 0;
        EXPECT_NO_THROW(result = show_planet(header_printed, vulcan, heading));
        EXPECT_EQ(result, c.result);
        EXPECT_TRUE(scribbled_keys.empty());
        EXPECT_EQ(row_bytes(13, 20, 3) == "@@@", !c.redrawn) << screen_row_text(13);
        EXPECT_EQ(row_bytes(22, 4, 3) == "@@@", !c.redrawn) << screen_row_text(22);
    }
}

}  // namespace
