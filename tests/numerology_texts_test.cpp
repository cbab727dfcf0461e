// The planet characteristics catalogue: its tables and the shape of every
// line that the viewer shows and the report prints.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "numerology/texts.h"
#include "platform/cp866.h"

namespace {

// Unsigned because 224 does not fit a signed char; the search further down casts it to char before
// comparing.
constexpr unsigned char small_er = 224;  // Cyrillic р, which the texts write as Latin p

// Each planet's title and place, by PlanetIndex.
struct TextRow {
    // Used only to name the planet in failure messages, not compared with the catalogue.
    const char* planet;
    // UTF-32 has one element per character, so title_of can turn each letter and each gap between
    // letters into one code page 866 byte.
    std::u32string title_letters;
    // Leading spaces, letters and trailing spaces fill the 71 columns: for the Sun 27 + 11 + 33.
    int spaces_before;
    int spaces_after;
    // Position of the title in text_lines; the body starts one line later.
    int first;
    // Counts the title too: the Moon's 31 lines take positions 0 to 30, which puts the Sun's title
    // at 31.
    int count;
};

// clang-format off
const TextRow text_rows[planet_count] = {
    {"Sun",        U"С О Л Н Ц Е",         27, 33,  31, 29},
    {"Moon",       U"Л У Н А",             30, 34,   0, 31},
    {"Mars",       U"М А Р С",             31, 33, 236, 25},
    {"Mercury",    U"М Е Р К У Р И Й",     27, 29, 185, 22},
    {"Jupiter",    U"Ю П И Т Е Р",         30, 30, 135, 29},
    {"Venus",      U"В Е Н Е Р А",         27, 33, 207, 29},
    {"Saturn",     U"С А Т У Р Н",         30, 30, 164, 21},
    {"Uranus",     U"У Р А Н",             29, 35, 261, 28},
    {"Neptune",    U"Н Е П Т У Н",         28, 32,  60, 26},
    {"Pluto",      U"П Л У Т О Н",         28, 32,  86, 19},
    {"Vulcan",     U"В У Л К А Н",         28, 32, 121, 14},
    {"Proserpina", U"П Р О З Е Р П И Н А", 25, 27, 105, 16},
    {"Chiron",     U"Х И Р О Н",           29, 33, 289, 24},
};
// clang-format on

// The texts as they follow one another in text_lines, by PlanetIndex.
constexpr PlanetIndex storage_order[planet_count] = {1, 0, 8, 9, 11, 10, 4, 6, 3, 5, 2, 7, 12};

// Builds the title with its padding to the full width, so that a title shifted by a single column
// no longer compares equal.
std::string title_of(const TextRow& row) {
    std::string title(static_cast<std::size_t>(row.spaces_before), ' ');
    for (char32_t c : row.title_letters) title.push_back(static_cast<char>(cp866_from_unicode(c)));
    title.append(static_cast<std::size_t>(row.spaces_after), ' ');
    return title;
}

// Takes the full width by length and does not stop at a zero byte, so trailing spaces survive for
// the paragraph checks.
std::string line_at(int position) {
    return std::string(text_lines[position].bytes, text_line_width);
}

// Compares with the titles of all the planets, so a title that strayed into another planet's text
// is found too.
bool is_title(int position) {
    for (const TextRow& row : text_rows)
        if (line_at(position) == title_of(row)) return true;
    return false;
}

// Every body line with the planet it belongs to and its place in the text.
struct BodyLine {
    PlanetIndex planet;
    int line;
    int position;
};

std::vector<BodyLine> body_lines() {
    std::vector<BodyLine> lines;
    for (PlanetIndex k = 0; k < planet_count; ++k)
        for (int i = 1; i < text_count[k]; ++i) lines.push_back({k, i, text_first[k] + i});
    return lines;
}

std::string where(const BodyLine& body) {
    return std::string(text_rows[body.planet].planet) + " line " + std::to_string(body.line) + ": \"" +
           line_at(body.position) + "\"";
}

}  // namespace

TEST(TextCatalogue, EveryLineIsSeventyOneCharactersTerminated) {
    for (int position = 0; position < text_line_total; ++position) {
        const TextLine& line = text_lines[position];
        EXPECT_EQ(line.bytes[text_line_width], '\0') << "line " << position;
        for (int i = 0; i < text_line_width; ++i) {
            // Where char is signed, a Cyrillic byte such as 224 would read as -32 and be taken for
            // a control code.
            const auto byte = static_cast<unsigned char>(line.bytes[i]);
            ASSERT_GE(byte, 32) << "line " << position << " column " << i << " holds a control code";
        }
    }
}

TEST(TextCatalogue, TablesAsGiven) {
    for (PlanetIndex k = 0; k < planet_count; ++k) {
        EXPECT_EQ(text_first[k], text_rows[k].first) << text_rows[k].planet;
        EXPECT_EQ(text_count[k], text_rows[k].count) << text_rows[k].planet;
        // Vulcan's text is the shortest and has exactly 14 lines, title included.
        EXPECT_GE(text_count[k], 14) << text_rows[k].planet << " does not outlast the 10-row window";
    }
}

TEST(TextCatalogue, TextsCoverEveryLineOnceInStorageOrder) {
    // -1 marks a line that no text has claimed; 0 could not, since it is the Sun's index.
    std::vector<int> owner(text_line_total, -1);
    for (PlanetIndex k = 0; k < planet_count; ++k) {
        for (int i = 0; i < text_count[k]; ++i) {
            const int position = text_first[k] + i;
            // Both bounds are asserted, not just expected, because position indexes owner right
            // after.
            ASSERT_GE(position, 0);
            ASSERT_LT(position, text_line_total) << text_rows[k].planet << " runs past the end";
            EXPECT_EQ(owner[position], -1) << "line " << position << " belongs to two texts";
            owner[position] = k;
        }
    }
    EXPECT_EQ(std::count(owner.begin(), owner.end(), -1), 0) << "a gap between texts";
    EXPECT_EQ(std::accumulate(text_count, text_count + planet_count, 0), text_line_total);
    int next = 0;
    for (PlanetIndex k : storage_order) {
        // A text must begin where the one before it ended: the Moon ends at 31, the Sun at 60,
        // Neptune at 86.
        EXPECT_EQ(text_first[k], next) << text_rows[k].planet << " out of storage order";
        next = text_first[k] + text_count[k];
    }
    EXPECT_EQ(next, text_line_total);
}

TEST(TextCatalogue, EveryTextStartsWithItsTitle) {
    for (PlanetIndex k = 0; k < planet_count; ++k) {
        // Equality alone would pass if a Latin P had been typed into both the table and the
        // catalogue, so the letter is also searched for by itself.
        EXPECT_EQ(line_at(text_first[k]), title_of(text_rows[k])) << text_rows[k].planet;
        // The titles keep the Cyrillic capital Р (90h), never a Latin P.
        EXPECT_EQ(line_at(text_first[k]).find('P'), std::string::npos) << text_rows[k].planet;
    }
}

TEST(TextCatalogue, NextTextFollowsTheLastLineOfEach) {
    for (int order = 0; order < planet_count; ++order) {
        const PlanetIndex k = storage_order[order];
        const int last = text_first[k] + text_count[k] - 1;
        EXPECT_FALSE(is_title(last)) << text_rows[k].planet << " ends in a title";
        // The last text in storage order has no successor to look up; its end is compared with the
        // size of the catalogue instead.
        if (order + 1 < planet_count)
            EXPECT_EQ(line_at(last + 1), title_of(text_rows[storage_order[order + 1]]))
                << "after " << text_rows[k].planet;
        else EXPECT_EQ(last + 1, text_line_total) << "the last text does not end the catalogue";
    }
}

TEST(TextCatalogue, NoBodyLineIsATitleOrBlank) {
    for (const BodyLine& body : body_lines()) {
        EXPECT_FALSE(is_title(body.position)) << where(body);
        EXPECT_NE(line_at(body.position).find_first_not_of(' '), std::string::npos) << where(body) << " is all spaces";
    }
}

// A body line that appears twice is a paragraph copied from one text into another.
TEST(TextCatalogue, NoBodyLineRepeated) {
    std::vector<BodyLine> seen;
    for (const BodyLine& body : body_lines()) {
        for (const BodyLine& earlier : seen)
            EXPECT_NE(line_at(body.position), line_at(earlier.position))
                << where(body) << " repeats " << where(earlier);
        // Added only after the comparisons, so a line never meets itself and each pair is compared
        // once.
        seen.push_back(body);
    }
}

TEST(TextCatalogue, NoCyrillicSmallErInTheBody) {
    for (const BodyLine& body : body_lines())
        EXPECT_EQ(line_at(body.position).find(static_cast<char>(small_er)), std::string::npos) << where(body);
}

// The trailing space is what marks the end of a paragraph, so a text without one would stop in
// mid-paragraph.
TEST(TextCatalogue, LastLineOfEveryTextEndsInASpace) {
    for (PlanetIndex k = 0; k < planet_count; ++k)
        EXPECT_EQ(line_at(text_first[k] + text_count[k] - 1).back(), ' ') << text_rows[k].planet;
}

// A line that ends in a space ends a paragraph; the next line starts one
// with 1 to 3 spaces. Every other line is set flush to both edges: no
// leading space, a letter or sign in the last column, and gaps of one or two
// spaces.
TEST(TextCatalogue, ParagraphsIndentedAndLinesJustified) {
    for (const BodyLine& body : body_lines()) {
        const std::string line = line_at(body.position);
        const bool starts_paragraph = body.line == 1 || line_at(body.position - 1).back() == ' ';
        const std::size_t indent = line.find_first_not_of(' ');
        if (starts_paragraph) {
            EXPECT_GE(indent, 1u) << where(body) << " starts a paragraph without indent";
            EXPECT_LE(indent, 3u) << where(body) << " is indented too far";
        } else {
            EXPECT_EQ(indent, 0u) << where(body) << " is indented inside a paragraph";
        }
        const bool ends_paragraph = line.back() == ' ';
        // One past the last character that is not a space; in a full line this is 71.
        const std::size_t text_end = line.find_last_not_of(' ') + 1;
        // The indent and the trailing padding are cut off first, or an indent of three spaces
        // would count as a gap.
        const std::string text = line.substr(indent, text_end - indent);
        // Justifying widens gaps to two spaces at most, so three are an error there; the last line
        // of a paragraph is not stretched, so two already are.
        if (!ends_paragraph)
            EXPECT_EQ(text.find("   "), std::string::npos) << where(body) << " has a gap wider than two spaces";
        else EXPECT_EQ(text.find("  "), std::string::npos) << where(body) << " ends a paragraph but is stretched";
    }
}

namespace {

// A letter of a body line: Cyrillic, or the Latin p that stands for р.
bool is_letter(char byte) {
    const char32_t c = cp866_to_unicode[static_cast<unsigned char>(byte)];
    return (c >= U'\u0410' && c <= U'\u044F') || c == U'\u0401' || c == U'\u0451' || c == U'p';
}

// A line that ends in a word broken at the edge (a dash standing alone is no
// broken word).
bool ends_broken(const std::string& line) {
    return line.size() >= 2 && line.back() == '-' && line[line.size() - 2] != ' ';
}

}  // namespace

// What the reader sees at every broken line end: at least three letters left
// and three carried, so that no word of five letters or fewer is ever broken,
// and never three broken line ends in a row.
TEST(TextCatalogue, BrokenWordsKeepThreeLettersEitherSideAndNeverThreeInARow) {
    for (const BodyLine& body : body_lines()) {
        const std::string line = line_at(body.position);
        if (!ends_broken(line)) continue;
        ASSERT_LT(body.line + 1, text_count[body.planet]) << where(body) << " breaks a word on the text's last line";
        // The letters before the break back to the word's start or its own hyphen.
        std::size_t left = 0;
        for (std::size_t at = line.size() - 1; at > 0 && line[at - 1] != ' ' && line[at - 1] != '-'; --at)
            left += is_letter(line[at - 1]) ? 1 : 0;
        const std::string next = line_at(body.position + 1);
        std::size_t right = 0;
        for (std::size_t at = 0; at < next.size() && next[at] != ' ' && next[at] != '-'; ++at)
            right += is_letter(next[at]) ? 1 : 0;
        EXPECT_GE(left, 3u) << where(body) << " leaves fewer than three letters before the break";
        EXPECT_GE(right, 3u) << where(body) << " carries fewer than three letters to the next line";
        if (body.line >= 3) {
            EXPECT_FALSE(ends_broken(line_at(body.position - 1)) && ends_broken(line_at(body.position - 2)))
                << where(body) << " is the third broken line end in a row";
        }
    }
}
