// The text setter that turns the planet texts' paragraphs into catalogue
// lines: reading the source, Russian hyphenation, justification, faults.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "numerology/texts.h"
#include "tools/text_setter.h"

namespace {

using text_setter::from_utf8;
using text_setter::to_utf8;

// A paragraph long enough to need several justified lines, with a compound
// word, a dash and a long word that hyphenation has to help with.
const std::string long_paragraph =
    "  Человек, рожденный под знаком этой планеты, наделен щедрым сердцем и ясным умом. "
    "Он стремится к первенству, любит быть на виду и умеет вести за собой других людей, "
    "не прибегая к принуждению - его уверенность заражает окружающих, а ответственность "
    "и восприимчивость вызывают уважение даже у соперников. Кто-нибудь скажет, что это "
    "гордыня, но северо-западный ветер переменчив, и достопримечательности остаются.";

class TextSetterTest : public ::testing::Test {
protected:
    text_setter::SetText set(const std::string& source) {
        errors.clear();
        const auto paragraphs = text_setter::read_paragraphs(source, errors);
        text_setter::SetText result = text_setter::set_paragraphs(paragraphs, hyphenator);
        errors.insert(errors.end(), result.errors.begin(), result.errors.end());
        return result;
    }
    std::string all_errors() const {
        std::string text;
        for (const auto& error : errors) text += error + "\n";
        return text;
    }

    text_setter::Hyphenator hyphenator{GOR_HYPHEN_RU_DICTIONARY};
    std::vector<std::string> errors;
};

// Letters only: what must survive setting, whatever the breaks and spaces.
std::u32string letters_of(const std::u32string& text) {
    std::u32string letters;
    for (char32_t c : text)
        if (c != U' ' && c != U'-') letters.push_back(c == U'р' ? U'p' : c);
    return letters;
}

}  // namespace

TEST_F(TextSetterTest, DictionaryLoads) { ASSERT_TRUE(hyphenator.loaded()); }

TEST_F(TextSetterTest, JustifiesEveryLineButTheLast) {
    const auto result = set(long_paragraph);
    ASSERT_TRUE(errors.empty()) << all_errors();
    ASSERT_GE(result.lines.size(), 4u);
    for (std::size_t i = 0; i < result.lines.size(); ++i) {
        const std::u32string& line = result.lines[i];
        const bool last = i + 1 == result.lines.size();
        ASSERT_EQ(line.size(), text_setter::line_width) << to_utf8(line);
        if (i == 0)
            EXPECT_EQ(line.substr(0, 3), U"  Ч") << "the indent lost: " << to_utf8(line);
        else
            EXPECT_NE(line.front(), U' ') << "an inner line indented: " << to_utf8(line);
        if (!last) {
            EXPECT_NE(line.back(), U' ') << "not flush right: " << to_utf8(line);
            EXPECT_EQ(line.find(U"   ", 2), std::u32string::npos) << "a gap over two spaces: " << to_utf8(line);
            EXPECT_NE(line.front(), U'-') << "a dash starting a line: " << to_utf8(line);
        } else {
            EXPECT_EQ(line.back(), U' ') << "the last line not filled with spaces: " << to_utf8(line);
        }
    }
}

TEST_F(TextSetterTest, KeepsEveryLetterInOrderAndWritesLatinP) {
    const auto result = set(long_paragraph);
    std::u32string joined;
    for (const auto& line : result.lines) {
        EXPECT_EQ(line.find(U'р'), std::u32string::npos) << "Cyrillic р left in " << to_utf8(line);
        joined += line;
    }
    EXPECT_EQ(letters_of(joined), letters_of(from_utf8(long_paragraph)));
}

TEST_F(TextSetterTest, BreaksWordsOnlyWhereRussianAllows) {
    const char* words[] = {"человек", "уверенность", "ответственность", "восприимчивость", "подъезд",
                           "разыграть", "война", "майский", "сестра", "взбираться", "достопримечательности"};
    for (const char* word : words) {
        const std::u32string letters = from_utf8(word);
        for (std::size_t k : hyphenator.break_points(letters)) {
            const std::u32string left = letters.substr(0, k), right = letters.substr(k);
            const std::string shown = to_utf8(left) + "-" + to_utf8(right);
            EXPECT_GE(left.size(), 2u) << shown;
            EXPECT_GE(right.size(), 2u) << shown;
            EXPECT_EQ(std::u32string(U"ьъйы").find(right.front()), std::u32string::npos) << shown;
            EXPECT_NE(left.find_first_of(U"аеёиоуыэюя"), std::u32string::npos) << shown << ": no vowel left";
            EXPECT_NE(right.find_first_of(U"аеёиоуыэюя"), std::u32string::npos) << shown << ": no vowel right";
        }
    }
    EXPECT_FALSE(hyphenator.break_points(from_utf8("ответственность")).empty()) << "the patterns do nothing";
    EXPECT_TRUE(hyphenator.break_points(from_utf8("мир")).empty()) << "a three-letter word broken";
}

TEST_F(TextSetterTest, ReadsParagraphsAcrossSourceLines) {
    const std::string source =
        "# a comment, not text\n"
        "   Первый абзац\n"
        "продолжается здесь.\n"
        "\n"
        "# another comment\n"
        " Второй.\n";
    std::vector<std::string> read_errors;
    const auto paragraphs = text_setter::read_paragraphs(source, read_errors);
    ASSERT_TRUE(read_errors.empty());
    ASSERT_EQ(paragraphs.size(), 2u);
    EXPECT_EQ(paragraphs[0].indent, 3);
    EXPECT_EQ(paragraphs[0].words.size(), 4u);
    EXPECT_EQ(paragraphs[1].indent, 1);
    const auto result = set(source);
    ASSERT_EQ(result.lines.size(), 2u);
    EXPECT_EQ(to_utf8(result.lines[0]), "   Пеpвый абзац пpодолжается здесь." + std::string(36, ' '));
    EXPECT_EQ(to_utf8(result.lines[1]), " Втоpой." + std::string(63, ' '));
}

TEST_F(TextSetterTest, RefusesFaultySources) {
    struct Case {
        std::string source;
        const char* fault;
    };
    const Case cases[] = {
        {"Без отступа.\n", "a paragraph without indent"},
        {"    Четыре пробела.\n", "an indent of four spaces"},
        {" Тире \u2014 длинное.\n", "a long dash that code page 866 lacks"},
        {" \u00ABКавычки\u00BB.\n", "typographic quotes"},
        {" Слово с латинской pукой.\n", "a Latin p inside a Cyrillic word"},
        {" Достопримечательностидостопримечательностидостопримечательности и еще.\n",
         "a word too long for a line"},
        {" " + std::string(60, '1') + " " + std::string(15, '2') + "\n",
         "a line that cannot be justified with double spaces"},
        {" " + std::string(70, '3') + "\n", "a paragraph's last line without a space to end it"},
    };
    for (const Case& c : cases) {
        set(c.source);
        EXPECT_FALSE(errors.empty()) << c.fault;
    }
}

// The setter's line counts must agree with the catalogue's, title aside.
TEST(TextSetter, WantedLinesAgreeWithTheCatalogue) {
    const char* stems[planet_count] = {"sun",    "moon",   "mars",  "mercury", "jupiter",    "venus", "saturn",
                                       "uranus", "neptune", "pluto", "vulcan",  "proserpina", "chiron"};
    for (PlanetIndex k = 0; k < planet_count; ++k)
        EXPECT_EQ(text_setter::wanted_body_lines(stems[k]) + 1, text_count[k]) << stems[k];
    EXPECT_EQ(text_setter::wanted_body_lines("earth"), -1);
}
