// The text setter: turns the planet texts' paragraphs (plain UTF-8 prose) into
// the catalogue's 71-column body lines.
//
// A source file holds comment lines starting with "#", and paragraphs
// separated by one empty line. A paragraph may span several source lines,
// which are joined with single spaces; the leading spaces (1 to 3) of its
// first line are its indent. Every line but a paragraph's last is set flush to
// both edges: words are hyphenated at the line end by the Russian patterns,
// and single spaces are doubled (never more) where the line needs filling. A
// paragraph's last line is filled with spaces on the right, at least as many
// as the paragraph's indent. The small Cyrillic "р" comes out as the Latin "p".
//
// The rules of the setting, which no line breaks:
//   - a one-letter word (в, и, к, с, о, у, а, я) never ends a line;
//   - the gap after a one-letter word is widened only when every other gap of
//     the line already is;
//   - a paragraph's last line holds at least 15 characters besides its indent
//     and leaves at least the indent free at its end;
//   - the line before a paragraph's last does not end in a broken word;
//   - a word of five letters or fewer is never broken, and a break leaves at
//     least three letters on the line and carries at least three;
//   - no more than two lines in a row end in a broken word.
// Within these rules the breaks of a paragraph are chosen together, so that as
// few lines as can be have doubled gaps, hyphens stay rare, and gaps do not
// stack down the lines into rivers. When the wanted number of lines of the
// whole text is given, each paragraph is set as tight or as loose as it
// lawfully can to reach it, at the least cost.
//
// This is a build tool, not part of the program: it may use the whole
// standard library and libhyphen.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace text_setter {

inline constexpr std::size_t line_width = 71;
inline constexpr std::size_t shortest_last_line = 15;
// A word is broken only when it has this many letters, leaving at least
// fewest_letters_at_a_break on the line and carrying as many to the next.
inline constexpr std::size_t shortest_broken_word = 6;
inline constexpr std::size_t fewest_letters_at_a_break = 3;
// Gaps that touch (lie within a column of each other) down this many lines
// of a paragraph make a river, which the eye follows instead of the words.
inline constexpr int river_lines = 5;

// One paragraph as read from the source: its indent and its words.
struct Paragraph {
    int indent = 0;
    std::vector<std::u32string> words;
    int source_line = 0;  // 1-based line of the paragraph's first source line
};

// How one paragraph was set: its lines, the number of lines its best setting
// takes, and the fewest and most lines it can take within the rules (all
// three equal the lines taken when the paragraph breaks a rule anyway).
struct ParagraphSetting {
    int source_line = 0;
    int first_line = 0;  // 0-based body line of its first line
    int lines = 0;
    int best_lines = 0;
    int fewest_lines = 0;
    int most_lines = 0;
    bool lawful = true;  // set without breaking a rule
};

// The shape of one set line, for the report.
struct LineShape {
    bool last = false;    // a paragraph's last line, filled on the right
    int gaps = 0;         // gaps between words
    int doubled = 0;      // gaps widened to two spaces (or more, when faulty)
    bool hyphen = false;  // ends in a word broken by hyphenation
};

// A gap of a set line: the columns of its first and last space.
struct Gap {
    int first = 0, last = 0;
};

// A river: gaps touching one another down lines [first_line, first_line +
// lines) of one paragraph, its last gap starting at column (0-based).
struct River {
    int first_line = 0;
    int lines = 0;
    int column = 0;
};

// The setter's result: the set lines (code points, the Latin p already in
// place), their shapes, the paragraphs' settings and the faults found. Lines
// are set even when faults are found, as far as they can be, so the writer
// sees where the text stands.
struct SetText {
    std::vector<std::u32string> lines;
    std::vector<LineShape> shapes;
    std::vector<ParagraphSetting> paragraphs;
    std::vector<std::string> errors;
};

// How to choose the breaks. total (the default) weighs every way of breaking a
// paragraph; first_fit fills each line as far as it goes, for comparison.
enum class Fit { total, first_fit };

struct SetOptions {
    Fit fit = Fit::total;
    int wanted_lines = -1;  // the text's number of body lines, -1 for any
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
    // patterns, at least three letters on either side (so never in a word of
    // five letters or fewer), a vowel on either side, and the next line not
    // starting with ь, ъ, й or ы.
    std::vector<std::size_t> break_points(const std::u32string& letters) const;

private:
    void* dictionary_ = nullptr;  // HyphenDict*, kept opaque here
};

// Splits UTF-8 source text into paragraphs; faults of the source go to errors.
std::vector<Paragraph> read_paragraphs(const std::string& utf8_source, std::vector<std::string>& errors);

// Sets the paragraphs into lines of line_width characters.
SetText set_paragraphs(const std::vector<Paragraph>& paragraphs, const Hyphenator& hyphenator,
                       const SetOptions& options = {});

// The rivers of a set text, at least river_lines long, by their last line.
std::vector<River> rivers_of(const SetText& set);

// True for a word that is one of the one-letter words no line may end with.
bool is_one_letter_word(const std::u32string& word);

// UTF-8 helpers for the command line and the tests.
std::u32string from_utf8(const std::string& utf8);
std::string to_utf8(const std::u32string& text);

// The number of body lines each planet's text must have, by the source file's
// stem ("sun", "moon", ...); -1 for an unknown stem.
int wanted_body_lines(const std::string& stem);

}  // namespace text_setter
