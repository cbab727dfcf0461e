// The golden files of tests/golden/: the one comparison of bytes with a
// golden file, and a golden screen read back for the end-to-end tests (25
// rows of characters, then 25 rows of attribute letters with a legend).
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/tmux.h"  // TerminalScreen

// Compares bytes with tests/golden/<name>; on a difference the failure shows
// shown (the bytes as a reader would read them). With GOR_UPDATE_GOLDEN=1 in
// the environment it writes the file instead.
::testing::AssertionResult matches_golden_file(const std::string& name, const std::string& actual,
                                               const std::string& shown);

struct GoldenScreen {
    std::vector<std::vector<std::string>> characters;  // UTF-8 per cell
    std::vector<std::vector<int>> attributes;
};

// The UTF-8 characters of a line, one string each.
std::vector<std::string> utf8_cells(const std::string& line);

// Reads tests/golden/<name>.
GoldenScreen read_golden(const std::string& name);

// The cell a terminal with that many colours (256, 16, or 8) shows for a PC
// attribute: the nearest 256-colour entries; the ANSI colours, bright ones
// as 8-15; or the ANSI colours with bright foregrounds in bold.
TerminalCell golden_terminal_cell(int attribute, int colours);

// Compares a terminal's top-left 80x25 cells (tmux's capture) with a golden
// screen in the colours of a terminal with that many colours. A blank shows
// no foreground, so only its background counts; where the terminal erases
// to the end of a row in the current colour (bce), tmux's capture leaves the
// cells out, and they can only be blanks.
::testing::AssertionResult terminal_shows_golden(const TerminalScreen& screen, const GoldenScreen& golden,
                                                 int colours = 256);
