// Code page 866 text in the tests, to and from the UTF-8 they are written in.
#pragma once

#include <cstddef>
#include <string>

// The code point of the UTF-8 sequence at utf8[at]; advances at past it.
char32_t next_code_point(const std::string& utf8, std::size_t& at);

// UTF-8 text to code page 866 bytes (characters the code page lacks become '?').
std::string cp866_bytes(const std::string& utf8);
// Code page 866 bytes to UTF-8.
std::string utf8_text(const std::string& cp866);
