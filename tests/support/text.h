// Code page 866 text in the tests, to and from the UTF-8 they are written in;
// and text in a locale's character set, through iconv.
#pragma once

#include <cstddef>
#include <string>

// The code point of the UTF-8 sequence at utf8[at]; advances at past it.
char32_t next_code_point(const std::string& utf8, std::size_t& at);

// UTF-8 text to code page 866 bytes (characters the code page lacks become '?').
std::string cp866_bytes(const std::string& utf8);
// Code page 866 bytes to UTF-8.
std::string utf8_text(const std::string& cp866);
// UTF-8 text padded with spaces to width characters, or cut to them.
std::string padded_to(const std::string& utf8, std::size_t width);

// Whether the system has the locale (newlocale can make it).
bool locale_installed(const std::string& name);
// Text from one character set to another, through iconv; "" when it cannot.
std::string converted(const std::string& text, const std::string& from, const std::string& to);
