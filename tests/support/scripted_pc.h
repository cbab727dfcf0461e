// The emulated PC driven by a script instead of a terminal: a test lists the
// keys and mouse events a user would make, runs the system on them, and then
// reads video memory, the cursor, the BIOS data area and the report file.
//
// Each time the system waits for input, the next scripted event is fed, one
// at a time, as a user would type. A script that runs out while the system
// still waits fails the test at once with the screen shown; it never hangs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/scratch_directory.h"
#include "tests/support/text.h"  // cp866_bytes, utf8_text

struct ScriptEvent {
    enum class Kind { key, extended_key, mouse_move, mouse_press };
    Kind kind = Kind::key;
    std::uint8_t code = 0;  // key: the byte; extended_key: the scan code
    bool ctrl = false;
    std::int16_t horizontal = 0;  // mouse_move: mickeys
    std::int16_t vertical = 0;
};

// Powers the PC on, with or without a mouse driver, and installs an empty script.
void script_reset(bool mouse_installed = false);

// Appends to the script the keys and mouse events written in the tests' one
// notation ("12<Ctrl+Left>9<Enter>", tests/support/keys.h).
void script_keys(const std::string& keys);
// The same keys as the script's events, for a test that feeds them itself.
std::vector<ScriptEvent> script_events(const std::string& keys);

// Appends to the script. Text is UTF-8 and typed as code page 866 bytes.
void script_text(const std::string& utf8);
void script_key(std::uint8_t code, bool ctrl = false);
void script_extended(std::uint8_t scan, bool ctrl = false);
void script_mouse_move(std::int16_t horizontal, std::int16_t vertical, bool ctrl = false);
void script_mouse_press(bool ctrl = false);
std::size_t script_remaining();

// Thrown from the input wait when the script is exhausted.
struct ScriptExhausted {
    std::string screen;
};

// Runs the whole program on the script; returns its exit status, or
// fails the test (and returns -1000) when the script ran out.
int run_scripted_program();

// Runs the program until the script runs out while it waits for input, and
// leaves everything as it stands then. Fails the test if the program ended
// before that.
void run_until_script_ends();

// What the screen holds: the character and the attribute of a cell; the
// characters of count cells of a row from first on, as code page 866 bytes
// and as UTF-8 text; whole rows and the whole screen as UTF-8.
std::uint8_t cell_character(int row, int column, int page = 0);
std::uint8_t cell_attribute(int row, int column, int page = 0);
std::string cell_bytes(int row, int first, int count, int page = 0);
std::string cell_text(int row, int first, int count, int page = 0);
std::string screen_row_text(int row, int page = 0);
std::string screen_text(int page = 0);

// A terminal's screen (rows of text, as screen_after or screen_rows give
// them) against the emulated PC's, both shown whole when they differ.
::testing::AssertionResult same_screen(const std::vector<std::string>& shown, const std::vector<std::string>& expected);
// The status line (row 24, columns 8 to 73): its code page 866 bytes, and
// whether every cell of it has an attribute.
std::string status_bytes();
bool status_attribute_is(std::uint8_t attribute);

// The screen as a golden fixture: 25 rows of characters, then 25 rows of
// attributes, one letter per cell, with a legend. Compares page 0 with the
// file; with GOR_UPDATE_GOLDEN=1 in the environment it writes the file instead.
std::string screen_golden_form(int page = 0);
::testing::AssertionResult screen_matches_golden(const std::string& name);

// A disk that is full past a size: while the object lives, no file of this
// process grows beyond the given bytes (a write past them fails with EFBIG,
// SIGXFSZ ignored, as gor has it). room() lifts the limit again, as freeing
// space on the disk would.
class FullDisk {
public:
    explicit FullDisk(std::size_t bytes = 0);
    ~FullDisk();
    void room();

private:
    unsigned long previous_ = 0;
    void (*previous_handler_)(int) = nullptr;
};
