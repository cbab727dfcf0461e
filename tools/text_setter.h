// The text setter: turns the planet texts' paragraphs (plain UTF-8 prose) into
// the catalogue's 71-column body lines.
//
// A source file holds comment lines starting with "#", and paragraphs
// separated by one empty line. A paragraph may span several source lines,
// which are joined with single spaces; the leading spaces (1 to 3) of its
// first line are its indent. Every line but a paragraph's last is set flush to
// both edges: words are hyphenated at the line end by the Russian patterns,
// and single spaces are doubled (never more) where the line needs filling. A
// paragraph's last line is filled with spaces on the right and always ends in
// at least one. The small Cyrillic "р" comes out as the Latin "p".
//
// This is a build tool, not part of the program: it may use the whole
// standard library and libhyphen.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace text_setter {

inline constexpr std::size_t line_width = 71;

// One paragraph as read from the source: its indent and its words.
struct Paragraph {
    int indent = 0;
    std::vector<std::u32string> words;
    int source_line = 0;  // 1-based line of the paragraph's first source line
};

// The setter's result: the set lines (code points, the Latin p already in
// place) and the faults found. Lines are set even when faults are found, as
// far as they can be, so the writer sees where the text stands.
struct SetText {
    std::vector<std::u32string> lines;
    std::vector<std::string> errors;
};

// Russian hyphenation over Debian's patterns (KOI8-R dictionary).
class Hyphenator {
public:
    explicit Hyphenator(const std::string& dictionary_path);
    ~Hyphenator();
    Hyphenator(const Hyphenator&) = delete;
    Hyphenator& operator=(const Hyphenator&) = delete;

    bool loaded() const { return dictionary_ != nullptr; }
    // Positions k (1 to size-1) at which a run of Cyrillic letters may be
    // broken as letters[0, k) + "-" / letters[k, size): allowed by the
    // patterns, at least two letters on either side, a vowel on either side,
    // and the next line not starting with ь, ъ, й or ы.
    std::vector<std::size_t> break_points(const std::u32string& letters) const;

private:
    void* dictionary_ = nullptr;  // HyphenDict*, kept opaque here
};

// Splits UTF-8 source text into paragraphs; faults of the source go to errors.
std::vector<Paragraph> read_paragraphs(const std::string& utf8_source,
                                       std::vector<std::string>& errors);

// Sets the paragraphs into lines of line_width characters.
SetText set_paragraphs(const std::vector<Paragraph>& paragraphs, const Hyphenator& hyphenator);

// UTF-8 helpers for the command line and the tests.
std::u32string from_utf8(const std::string& utf8);
std::string to_utf8(const std::u32string& text);

// The number of body lines each planet's text must have, by the source file's
// stem ("sun", "moon", ...); -1 for an unknown stem.
int wanted_body_lines(const std::string& stem);

}  // namespace text_setter
