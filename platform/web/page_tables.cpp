// Writes the page's tables, tables.js, from the C++ ones as the page is
// built: the PC's named keys (platform/pc_keys.h), the mouse driver's ratios
// (platform/pc_mouse.h), the CGA palette (platform/cga_palette.h), the glyph
// of every code page 866 byte (platform/cp866.h) and what the page must know
// of the form (app/layout.h, and the width of a text's line). page.js takes
// them from there and writes none of them again.
//
//     page_tables OUTPUT.js
#include <cstdio>
#include <string>

#include "app/layout.h"
#include "numerology/texts.h"
#include "platform/cga_palette.h"
#include "platform/cp866.h"
#include "platform/pc_keys.h"
#include "platform/pc_mouse.h"
#include "platform/pc_screen.h"

namespace {

std::string number(int value) {
    return std::to_string(value);
}

// A JavaScript string of code points, every one outside ASCII's printable
// characters (and the quote and backslash) as \uXXXX.
std::string js_string(const char32_t* code_points, int count) {
    std::string text = "'";
    for (int at = 0; at < count; ++at) {
        const char32_t code_point = code_points[at];
        if (code_point >= 0x20 && code_point < 0x7F && code_point != '\'' && code_point != '\\') {
            text += static_cast<char>(code_point);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(code_point));
            text += escaped;
        }
    }
    return text + "'";
}

// The keys the page takes, by the browser's name: [code alone, code with
// Ctrl], the scan codes of the extended keys apart from the characters'.
std::string keys(bool extended) {
    std::string text = "{";
    for (const PcNamedKey& key : pc_named_keys) {
        if (key.browser == nullptr || key.extended != extended) continue;
        if (text.size() > 1) text += ", ";
        text += std::string(key.browser) + ": [" + number(key.code) + ", " + number(key.ctrl_code) + "]";
    }
    return text + "}";
}

// The browser's name of each named key the page takes, by the tests'
// notation's name of it (<Up>: ArrowUp).
std::string browser_names() {
    std::string text = "{";
    for (const PcNamedKey& key : pc_named_keys) {
        if (key.browser == nullptr) continue;
        if (text.size() > 1) text += ", ";
        text += std::string(key.name) + ": '" + key.browser + "'";
    }
    return text + "}";
}

std::string palette() {
    std::string text = "[";
    for (const CgaColour& colour : cga_palette) {
        if (text.size() > 1) text += ", ";
        text += "[" + number(colour.red) + ", " + number(colour.green) + ", " + number(colour.blue) + "]";
    }
    return text + "]";
}

// What a screen reader is told of each element the focus stands on: its
// kind and where the highlight starts (its width comes from the program's
// focus).
std::string focus_stop_list() {
    std::string text = "[";
    for (const FocusStop& stop : focus_stops) {
        const char* kind = stop.row == date_row ? "number" : stop.column == name_field_column ? "text" : "planet";
        if (text.size() > 1) text += ",\n    ";
        text += "{row: " + number(stop.row) + ", column: " + number(stop.column) + ", kind: '" + kind + "'}";
    }
    return text + "]";
}

// One property of the tables: "  name: value,".
std::string property(const char* name, const std::string& value) {
    return std::string("  ") + name + ": " + value + ",\n";
}

std::string tables() {
    const int text_window_last_column = text_window_column + text_window_width - 1;
    return std::string("// The page's tables, made from the C++ ones when the page is built\n") +
           "// (platform/web/page_tables.cpp); edit those, not this file.\n" + "'use strict';\n\n" +
           "const GOR_PC = Object.freeze({\n" + property("columns", number(pc_text_columns)) +
           property("rows", number(pc_text_rows)) + property("mickeysPerColumn", number(mickeys_per_column)) +
           property("mickeysPerRow", number(mickeys_per_row)) +
           property("wheelNotchMickeys", number(wheel_notch_mickeys)) + property("extendedKeys", keys(true)) +
           property("characterKeys", keys(false)) + property("browserNames", browser_names()) +
           property("palette", palette()) + property("glyphs", js_string(cp866_to_unicode, 256)) +
           property("focusAttribute", number(highlight_attribute)) + property("statusRow", number(status_row)) +
           property("statusFirst", number(status_column)) +
           property("statusLast", number(status_column + status_width - 1)) +
           property("textWindow",
                    "{row: " + number(text_window_first_row) + ", rows: " + number(text_window_rows) +
                        ", first: " + number(text_window_column) + ", last: " + number(text_window_last_column) +
                        ", lineColumn: " + number(text_line_column) + ", lineWidth: " + number(text_line_width) + "}") +
           property("focusStops", focus_stop_list()) + "});\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: page_tables OUTPUT.js\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const std::string text = tables();
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (std::fclose(out) != 0 || !written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
