// The screen writer against a small model of an xterm: whatever it sends,
// the terminal must end up showing exactly the wanted cells in the wanted
// colours, with the cursor where the PC has it, and what it sends for a
// letter or a scrolled line must be about as little as a terminal can take.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <curses.h>
#include <term.h>
#undef columns        // term.h names every capability; this file means a count
#undef key_backspace  // and the PC's keys
#undef key_enter

#include "app/program.h"
#include "platform/cp866.h"
#include "platform/emulated/emulated_pc.h"
#include "platform/pc_keys.h"
#include "platform/terminal/palette.h"
#include "platform/terminal/screen_writer.h"
#include "tests/support/scripted_pc.h"

namespace {

// The terminal's colour of each CGA colour: the nearest entry of xterm's
// 6x6x6 cube or grey ramp to the VGA's text-mode colour (170 nearest the
// cube's 175, 85 its 95; greys nearest the ramp), and the ANSI hue.
TEST(TerminalColours, EachCgaColourHasItsNearestXtermEntryAndAnsiHue) {
    struct Case {
        int cga, xterm, ansi;
        const char* colour;
    };
    const Case cases[] = {
        {0, 16, 0, "black"},
        {1, 19, 4, "blue"},
        {2, 34, 2, "green"},
        {3, 37, 6, "cyan"},
        {4, 124, 1, "red"},
        {5, 127, 5, "magenta"},
        {6, 130, 3, "brown, not dark yellow"},
        {7, 248, 7, "light grey: the ramp's 168 beats the cube's 175"},
        {8, 240, 0, "dark grey: the ramp's 88"},
        {9, 63, 4, "light blue"},
        {10, 83, 2, "light green"},
        {11, 87, 6, "light cyan"},
        {12, 203, 1, "light red"},
        {13, 207, 5, "light magenta"},
        {14, 227, 3, "yellow"},
        {15, 231, 7, "white"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cga_to_xterm256(c.cga), c.xterm) << c.colour;
        EXPECT_EQ(cga_to_ansi(c.cga), c.ansi) << c.colour;
    }
}

// What an xterm shows: glyphs (as UTF-8) with their 256-palette colours,
// -1 for the terminal's default; the cursor; a scrolling region; bce.
class XtermModel {
public:
    struct Cell {
        std::string glyph = " ";
        int foreground = -1;
        int background = -1;
    };

    XtermModel(int rows, int columns) : rows_(rows), columns_(columns), cells_(rows, std::vector<Cell>(columns)) {
        bottom_ = rows - 1;
    }

    void feed(const std::string& bytes) {
        for (std::size_t at = 0; at < bytes.size();) {
            const auto byte = static_cast<unsigned char>(bytes[at]);
            if (byte == 0x1b) {
                at = escape(bytes, at + 1);
            } else if (byte == '\r') {
                column_ = 0, wrap_pending_ = false, ++at;
            } else if (byte == '\n') {
                line_feed(), ++at;
            } else if (byte < 0x20) {
                ADD_FAILURE() << "control byte " << int(byte) << " sent to the terminal";
                ++at;
            } else {
                const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
                put(bytes.substr(at, length));
                at += length;
            }
        }
    }

    const Cell& cell(int row, int column) const { return cells_[row][column]; }
    int cursor_row() const { return row_; }
    int cursor_column() const { return column_; }
    bool cursor_shown() const { return cursor_shown_; }

private:
    Cell blank() const { return Cell{" ", -1, background_}; }  // bce

    void put(const std::string& glyph) {
        if (wrap_pending_) {
            column_ = 0;
            line_feed();
            wrap_pending_ = false;
        }
        cells_[row_][column_] = Cell{glyph, foreground_, background_};
        if (column_ == columns_ - 1) wrap_pending_ = true;
        else ++column_;
    }

    void line_feed() {
        if (row_ == bottom_) scroll_up(1);
        else if (row_ < rows_ - 1) ++row_;
    }

    void scroll_up(int count) {
        for (int n = 0; n < count; ++n) {
            for (int row = top_; row < bottom_; ++row) cells_[row] = cells_[row + 1];
            cells_[bottom_].assign(columns_, blank());
        }
    }

    void scroll_down(int count) {
        for (int n = 0; n < count; ++n) {
            for (int row = bottom_; row > top_; --row) cells_[row] = cells_[row - 1];
            cells_[top_].assign(columns_, blank());
        }
    }

    std::size_t escape(const std::string& bytes, std::size_t at) {
        if (at >= bytes.size()) return at;
        if (bytes[at] == '(') return at + 2;  // character set: ours is always the default
        if (bytes[at] != '[') {
            ADD_FAILURE() << "unexpected escape " << bytes[at];
            return at + 1;
        }
        ++at;
        const bool is_private = at < bytes.size() && bytes[at] == '?';
        if (is_private) ++at;
        std::vector<int> parameters;
        int value = -1;
        for (; at < bytes.size(); ++at) {
            const char c = bytes[at];
            if (c >= '0' && c <= '9') {
                value = (value < 0 ? 0 : value * 10) + (c - '0');
            } else if (c == ';') {
                parameters.push_back(value);
                value = -1;
            } else {
                parameters.push_back(value);
                control(c, is_private, parameters);
                return at + 1;
            }
        }
        return at;
    }

    static int parameter(const std::vector<int>& parameters, std::size_t index, int otherwise) {
        return index < parameters.size() && parameters[index] >= 0 ? parameters[index] : otherwise;
    }

    void control(char final, bool is_private, const std::vector<int>& p) {
        if (is_private) {
            if (parameter(p, 0, 0) == 25 && final == 'h') cursor_shown_ = true;
            else if (parameter(p, 0, 0) == 25 && final == 'l') cursor_shown_ = false;
            return;  // other modes do not change what is shown
        }
        switch (final) {
            case 'H': row_ = parameter(p, 0, 1) - 1, column_ = parameter(p, 1, 1) - 1, wrap_pending_ = false; break;
            case 'G': column_ = parameter(p, 0, 1) - 1, wrap_pending_ = false; break;
            case 'd': row_ = parameter(p, 0, 1) - 1, wrap_pending_ = false; break;
            case 'X':
                for (int n = 0; n < parameter(p, 0, 1) && column_ + n < columns_; ++n)
                    cells_[row_][column_ + n] = blank();
                break;
            case 'J':
                for (auto& row : cells_) row.assign(columns_, blank());
                break;
            case 'r':
                top_ = parameter(p, 0, 1) - 1, bottom_ = parameter(p, 1, rows_) - 1;
                row_ = 0, column_ = 0, wrap_pending_ = false;
                break;
            case 'S': scroll_up(parameter(p, 0, 1)); break;
            case 'T': scroll_down(parameter(p, 0, 1)); break;
            case 'm':
                for (std::size_t i = 0; i < p.size(); ++i) {
                    const int code = parameter(p, i, 0);
                    if (code == 0) foreground_ = -1, background_ = -1;
                    else if (code == 39) foreground_ = -1;
                    else if (code == 49) background_ = -1;
                    else if ((code == 38 || code == 48) && parameter(p, i + 1, 0) == 5) {
                        (code == 38 ? foreground_ : background_) = parameter(p, i + 2, 0);
                        i += 2;
                    } else {
                        ADD_FAILURE() << "SGR " << code << " is not expected in 256 colours";
                    }
                }
                break;
            default: ADD_FAILURE() << "unexpected control " << final;
        }
    }

    int rows_, columns_;
    std::vector<std::vector<Cell>> cells_;
    int row_ = 0, column_ = 0;
    bool wrap_pending_ = false;
    int top_ = 0, bottom_ = 0;
    int foreground_ = -1, background_ = -1;
    bool cursor_shown_ = true;
};

std::string utf8_glyph(std::uint8_t character) {
    return utf8_text(std::string(1, static_cast<char>(character)));
}

// The writer on a terminal of the given size, and the model it writes to.
struct Bench {
    ScreenWriterTerminal terminal;
    ScreenWriter writer{terminal};
    XtermModel model;
    std::string last;  // what the latest update sent

    Bench(int rows, int columns) : model(rows, columns) {
        int error = 0;
        static bool loaded = setupterm(const_cast<char*>("xterm-256color"), fileno(stderr), &error) == OK;
        EXPECT_TRUE(loaded) << "no terminfo entry for xterm-256color";
        screen_writer_setup(terminal, rows, columns, 256, utf8_glyph, cga_to_xterm256);
    }

    // Writes what the emulated PC shows and checks the model shows it too.
    void draw() {
        ScreenWriterScreen wanted;
        for (int row = 0; row < 25; ++row)
            for (int column = 0; column < 80; ++column)
                wanted.cells[row][column] = ScreenWriterCell{cell_character(row, column), cell_attribute(row, column)};
        const PcCursor cursor = pc_cursor();
        wanted.cursor_shown = cursor.visible;
        wanted.cursor_row = cursor.row;
        wanted.cursor_column = cursor.column;
        last.clear();
        writer.update(wanted, last);
        model.feed(last);
        for (int row = 0; row < 25; ++row) {
            for (int column = 0; column < 80; ++column) {
                const XtermModel::Cell& shown = model.cell(row, column);
                const std::uint8_t attribute = cell_attribute(row, column);
                ASSERT_EQ(shown.glyph, utf8_glyph(cell_character(row, column))) << "at " << row << "," << column;
                if (shown.glyph != " ") {  // a blank shows no foreground
                    ASSERT_EQ(shown.foreground, cga_to_xterm256(attribute & 15)) << "at " << row << "," << column;
                }
                ASSERT_EQ(shown.background, cga_to_xterm256((attribute >> 4) & 7)) << "at " << row << "," << column;
            }
        }
        ASSERT_EQ(model.cursor_shown(), cursor.visible);
        if (cursor.visible) {
            ASSERT_EQ(model.cursor_row(), cursor.row);
            ASSERT_EQ(model.cursor_column(), cursor.column);
        }
    }
};

struct Key {
    bool extended = false;
    std::uint8_t code = 0;
};

Bench* bench = nullptr;
std::vector<Key> keys;
std::size_t next_key = 0;
std::vector<std::size_t> bytes_of_key;  // what the drawing after each key sent

// The front end's input wait: draw what the PC shows, then the next key.
void draw_then_feed() {
    bench->draw();
    if (next_key > 0) bytes_of_key.push_back(bench->last.size());
    if (::testing::Test::HasFatalFailure() || next_key == keys.size()) throw ScriptExhausted{screen_text()};
    const Key key = keys[next_key++];
    if (key.extended) pc_queue_extended_key(key.code);
    else pc_queue_key(key.code);
}

void type(const std::string& utf8) {
    for (const char byte : cp866_bytes(utf8)) keys.push_back({false, static_cast<std::uint8_t>(byte)});
}
void press(std::uint8_t code) {
    keys.push_back({false, code});
}
void press_extended(std::uint8_t scan) {
    keys.push_back({true, scan});
}

// The session of the terminal benchmark and a little more, drawn after
// every key; the indexes of some keys are kept for the byte checks.
class ScreenWriterTest : public ::testing::Test {
protected:
    std::size_t first_letter = 0, latin_letter = 0, first_down = 0, first_up = 0;

    void SetUp() override {
        keys.clear();
        next_key = 0;
        bytes_of_key.clear();
        press(13);
        first_letter = keys.size();
        type("Иван");
        press(13);
        type("Пет");
        latin_letter = keys.size();
        type("pович");
        press(13);
        type("Сидоpов");
        press(13);
        type("15\r6\r1990\r12");
        press_extended(scan_right);  // into the birth-time box: Saturn's text opens
        first_down = keys.size();
        for (int i = 0; i < 20; ++i) press_extended(scan_down);
        first_up = keys.size();
        for (int i = 0; i < 3; ++i) press_extended(scan_up);
        press_extended(scan_page_down);
        press_extended(scan_page_up);
        press(27);
    }

    void run_session(int rows, int columns) {
        ScratchDirectory directory;
        pc_power_on();
        Bench local(rows, columns);
        bench = &local;
        pc_set_input_wait(draw_then_feed);
        try {
            EXPECT_EQ(run_program(), 0);
        } catch (const ScriptExhausted& exhausted) {
            ADD_FAILURE() << "stopped with the screen:\n" << exhausted.screen;
        }
        bench = nullptr;
    }
};

TEST_F(ScreenWriterTest, TheTerminalShowsExactlyTheScreenAfterEveryKey) {
    // One row of 80 is the size where wrapping and the last column matter;
    // a larger terminal keeps the screen at its top-left.
    for (const auto& [rows, columns] : {std::pair{25, 80}, std::pair{30, 100}}) {
        SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
        SetUp();
        run_session(rows, columns);
        EXPECT_EQ(next_key, keys.size()) << "the session did not run to its end";
    }
}

TEST_F(ScreenWriterTest, ALetterCostsItsOwnBytesAndALineScrolledAboutOneLine) {
    run_session(25, 80);
    ASSERT_EQ(next_key, keys.size());
    // The drawing after key i is bytes_of_key[i].
    for (std::size_t i = first_letter; i < first_letter + 4; ++i)
        EXPECT_EQ(bytes_of_key[i], 2u) << "Cyrillic letter " << i;
    EXPECT_EQ(bytes_of_key[latin_letter], 1u) << "the Latin p";
    for (std::size_t i = first_down; i < first_down + 10; ++i)
        EXPECT_LE(bytes_of_key[i], 250u) << "Down " << i - first_down;
    for (std::size_t i = first_up; i < first_up + 3; ++i) EXPECT_LE(bytes_of_key[i], 250u) << "Up " << i - first_up;
}

}  // namespace
