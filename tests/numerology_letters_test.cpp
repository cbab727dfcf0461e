// Letter values: the whole 256-code table and the running-sum step.

#include <gtest/gtest.h>

#include <cstdint>

#include "numerology/letters.h"
#include "platform/cp866.h"

namespace {

// One row per letter of the alphabet as the value table gives it: its
// capital and small code, -1 where the code carries no value.
struct LetterRow {
    int capital;
    int small;
    std::int16_t value;
};

// clang-format off
constexpr LetterRow alphabet[] = {
    {128, 160,  1},  // А а
    {129, 161,  2},  // Б б
    {130, 162,  3},  // В в
    {131, 163,  4},  // Г г
    {132, 164,  5},  // Д д
    {133, 165,  6},  // Е е
    { 47,  -1,  7},  // Ё ё are worth nothing: "/" carries their 7
    {134, 166,  8},  // Ж ж
    {135, 167,  9},  // З з
    {136, 168, 10},  // И и
    {137, 169, 11},  // Й й
    {138, 170, 22},  // К к
    {139, 171,  1},  // Л л
    {140, 172,  2},  // М м
    {141, 173,  3},  // Н н
    {142, 174,  4},  // О о
    {143, 175,  5},  // П п
    {144,  -1,  6},  // Р; the small р (224) is worth nothing
    { 80, 112,  6},  // Latin P and p, which the texts write for р, carry its 6
    {145, 225,  7},  // С с: small letters resume at E1h after р
    {146, 226,  8},  // Т т
    {147, 227,  9},  // У у
    {148, 228, 10},  // Ф ф
    {149, 229, 11},  // Х х
    {150, 230, 22},  // Ц ц
    {151, 231,  1},  // Ч ч
    {152, 232,  2},  // Ш ш
    {153, 233,  3},  // Щ щ
    {154, 234,  4},  // Ъ ъ
    {155, 235,  5},  // Ы ы
    {156, 236,  6},  // Ь ь
    {157, 237,  7},  // Э э
    {158, 238,  8},  // Ю ю
    {159, 239,  9},  // Я я
};
// clang-format on

// Sums a code page 866 text the way the name editor does, letter by letter.
template <std::size_t Length>
std::int16_t name_sum(const Cp866Text<Length>& name) {
    std::int16_t sum = 0;
    for (std::size_t i = 0; i < Length; ++i) sum = apply_letter(1, sum, static_cast<std::uint8_t>(name.bytes[i]));
    return sum;
}

}  // namespace

TEST(LetterValue, EveryCodeAsTheTableGivesIt) {
    std::int16_t expected[256] = {};
    for (const LetterRow& row : alphabet) {
        expected[row.capital] = row.value;
        if (row.small >= 0) expected[row.small] = row.value;
    }
    int valued = 0;
    for (int code = 0; code < 256; ++code) {
        EXPECT_EQ(letter_value(static_cast<std::uint8_t>(code)), expected[code]) << "code " << code;
        if (expected[code] != 0) ++valued;
    }
    // 32 capitals, 31 small letters (р excluded), "/", "P" and "p".
    EXPECT_EQ(valued, 66);
}

TEST(LetterValue, CodesOutsideTheCycle) {
    struct Case {
        int code;
        std::int16_t value;
        const char* fault;
    };
    const Case cases[] = {
        {224, 0, "small Cyrillic р given 6 like its capital"},
        {240, 0, "Ё given its place in the cycle"},
        {241, 0, "ё given its place in the cycle"},
        {47, 7, "\"/\" not standing in for Ё"},
        {80, 6, "Latin P not standing in for Р"},
        {112, 6, "Latin p not standing in for р"},
        {111, 0, "Latin o mistaken for Cyrillic о"},
        {32, 0, "space counted as a letter"},
        {176, 0, "pseudographics next to п counted"},
        {223, 0, "pseudographics next to р counted"},
        {255, 0, "the last code counted"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(letter_value(static_cast<std::uint8_t>(c.code)), c.value) << "code " << c.code << ": " << c.fault;
}

TEST(LetterValue, NamesSumLetterByLetter) {
    EXPECT_EQ(name_sum(cp866<4>("Иван")), 17);
    EXPECT_EQ(name_sum(cp866<4>("Петp")), 25);  // with the Latin p
    EXPECT_EQ(name_sum(cp866<4>("Петр")), 19);  // with the Cyrillic р, worth 0
    // Capital and small forms are worth the same.
    EXPECT_EQ(name_sum(cp866<4>("ИВАН")), name_sum(cp866<4>("иван")));
}

TEST(ApplyLetter, AddsInModeOneAndSubtractsInAnyOther) {
    struct Case {
        std::int16_t mode;
        std::int16_t sum;
        std::uint8_t character;
        std::int16_t expected;
        const char* fault;
    };
    const Case cases[] = {
        {1, 14, 173, 17, "mode 1 not adding (н is 3)"},
        {2, 17, 173, 14, "mode 2 not subtracting"},
        {1, 5, ' ', 5, "a space changing the sum when added"},
        {2, 5, ' ', 5, "a space changing the sum when taken away"},
        {7, 10, 128, 9, "a mode other than 1 and 2 not subtracting"},
        {0, 10, 128, 9, "mode 0 taken as adding"},
        {-1, 10, 128, 9, "a negative mode taken as adding"},
        {1, 0, 170, 22, "к not worth 22"},
        {2, 0, 150, -22, "subtracting below zero clamped"},
        {1, 32000, 138, 32022, "a large sum mishandled"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(apply_letter(c.mode, c.sum, c.character), c.expected)
            << "mode " << c.mode << ", sum " << c.sum << ", code " << int{c.character} << ": " << c.fault;
}

TEST(ApplyLetter, TakingAwayUndoesAdding) {
    for (int code = 0; code < 256; ++code) {
        const auto character = static_cast<std::uint8_t>(code);
        const std::int16_t added = apply_letter(1, 100, character);
        EXPECT_EQ(added, 100 + letter_value(character)) << "code " << code;
        EXPECT_EQ(apply_letter(2, added, character), 100) << "code " << code;
    }
}
