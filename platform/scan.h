// The formatted scans of a text, " %d" and " %f", as far as every target
// does them alike: what a number in a text is, where it ends, and the 16-bit
// integer it gives. Header-only and freestanding (GOR.EXE has no C library);
// each target converts a real's digits to a float on its own (scan_real in
// its streams.cpp), since only Linux has a C library to round them.
#pragma once

#include <cstdint>

// The white space that " %d" and " %f" skip, as isspace in the C locale.
constexpr bool scan_is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr bool scan_is_digit(char c) {
    return c >= '0' && c <= '9';
}

// sscanf(text, " %d") into a 16-bit int: false, and value untouched, when no
// number is found; the value wraps as a 16-bit store would.
constexpr bool scan_integer(const char* text, std::int16_t& value) {
    while (scan_is_space(*text)) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    if (!scan_is_digit(*text)) return false;
    std::uint16_t magnitude = 0;
    for (; scan_is_digit(*text); ++text) magnitude = static_cast<std::uint16_t>(magnitude * 10 + (*text - '0'));
    value = static_cast<std::int16_t>(negative ? static_cast<std::uint16_t>(0 - magnitude) : magnitude);
    return true;
}

// A real number as " %f" reads it: an optional sign, digits with an optional
// point and fraction (at least one digit), an optional exponent; no "inf",
// "nan" or hexadecimal forms, and always the point as decimal separator.
struct ScannedReal {
    bool found = false;           // false: no number, the value stays untouched
    const char* start = nullptr;  // the number's text, sign included ...
    const char* end = nullptr;    // ... up to here
    bool negative = false;
    std::uint64_t mantissa = 0;  // the first 18 significant digits, exactly
    long exponent = 0;           // of ten, applied to the mantissa; within -5000 to 5000
};

// Reads the real number at the start of a text, white space skipped.
constexpr ScannedReal scan_real_text(const char* text) {
    ScannedReal real;
    while (scan_is_space(*text)) ++text;
    real.start = text;
    if (*text == '+' || *text == '-') real.negative = *text++ == '-';
    int significant = 0;
    bool fraction = false;
    for (;; ++text) {
        if (*text == '.' && !fraction) {
            fraction = true;
            continue;
        }
        if (!scan_is_digit(*text)) break;
        real.found = true;
        if (significant < 18) {
            real.mantissa = real.mantissa * 10 + static_cast<unsigned>(*text - '0');
            if (real.mantissa != 0) ++significant;
            if (fraction) --real.exponent;
        } else if (!fraction) {
            ++real.exponent;
        }
    }
    if (!real.found) return real;
    // An exponent belongs to the number only when a digit follows the e.
    if (*text == 'e' || *text == 'E') {
        const char* at = text + 1;
        bool exponent_negative = false;
        if (*at == '+' || *at == '-') exponent_negative = *at++ == '-';
        if (scan_is_digit(*at)) {
            long written = 0;
            for (; scan_is_digit(*at); ++at)
                if (written < 100000) written = written * 10 + (*at - '0');
            real.exponent += exponent_negative ? -written : written;
            text = at;
        }
    }
    if (real.exponent > 5000) real.exponent = 5000;
    if (real.exponent < -5000) real.exponent = -5000;
    real.end = text;
    return real;
}
