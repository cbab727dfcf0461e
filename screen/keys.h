// The key reader: the one place where the system waits for the user. Mouse
// motion comes as the arrow keys and the left button as Enter.
#pragma once

#include <cstdint>

// The next key: a character code, or 0 for an extended key whose scan code
// the caller reads next with the console's plain key read.
std::uint8_t get_key();

// The key reader as the program starts: the mouse not yet set up.
void key_reader_start();
