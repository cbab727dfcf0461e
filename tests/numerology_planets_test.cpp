// Reduction of sums to planet numbers, planet names in display slots, and
// planet indexes.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "numerology/planets.h"
#include "platform/cp866.h"

namespace {

// For a non-negative input a pass adds n / 100, the tens digit and the units digit, and passes
// repeat until the result is a single digit, 10, 11, 22 or 33. So 1975 gives 19 + 7 + 5 = 31 and
// then 4, not the plain digit sum 22. A negative input gets one pass: -199 gives -1 - 9 - 9 = -19.
struct ReduceCase {
    std::int16_t input;
    PlanetNumber expected;
    const char* fault;
};

// clang-format off
const ReduceCase reduce_cases[] = {
    {0, 0, "0 not giving no planet"},
    {7, 7, "a single digit changed"},
    {9, 9, "the largest digit changed"},
    {10, 10, "kept 10 reduced on input"},
    {11, 11, "kept 11 reduced on input"},
    {22, 22, "kept 22 reduced on input"},
    {33, 33, "kept 33 reduced on input"},
    {12, 3, "a plain two-digit sum wrong"},
    {19, 10, "kept 10 from a pass reduced further to 1"},
    {28, 10, "kept 10 from a pass reduced further"},
    {29, 11, "kept 11 from a pass reduced further to 2"},
    {38, 11, "kept 11 from a pass reduced further"},
    {39, 3, "a second pass missing (39 gives 12)"},
    {44, 8, "44 wrong"},
    {55, 10, "55 passing 10 by"},
    {99, 9, "a second pass missing (99 gives 18)"},
    {100, 1, "hundreds not counted"},
    {199, 10, "kept number after a second pass missed"},
    {299, 2, "299 gives 20 and then 2"},
    {1000, 10, "the quotient n / 100 split into digits"},
    {1100, 11, "1100: 11 + 0 + 0 not kept"},
    {1964, 11, "1964: 19 + 6 + 4 = 29, then 11"},
    {1975, 4, "1975 reduced as a plain digit sum (22)"},
    {1994, 5, "1994: 19 + 9 + 4 = 32, then 5"},
    {10066, 4, "10066: 100 + 6 + 6 = 112, then 4"},
    {32767, 7, "the largest input: 327 + 6 + 7 = 340, then 7"},
    {-25, -7, "a negative input not returned after one pass"},
    {-199, -19, "a negative input passed more than once"},
    {-32768, -341, "the smallest input overflowing"},
};
// clang-format on

// The planet of every number that names one, by the name table.
struct NameCase {
    // Up to 11 the index is one less than the number, but 22 and 33 follow as 11 and 12, so a
    // number cannot be used to index the name table directly.
    PlanetNumber number;
    Cp866Text<11> name;
    PlanetIndex index;
};

// clang-format off
const NameCase name_cases[] = {
    { 1, cp866<11>(" Солнце    "),  0},
    { 2, cp866<11>(" Луна      "),  1},
    { 3, cp866<11>(" Маpс      "),  2},
    { 4, cp866<11>(" Меpкуpий  "),  3},
    { 5, cp866<11>(" Юпитеp    "),  4},
    { 6, cp866<11>(" Венеpа    "),  5},
    { 7, cp866<11>(" Сатуpн    "),  6},
    { 8, cp866<11>(" Уpан      "),  7},
    { 9, cp866<11>(" Нептун    "),  8},
    {10, cp866<11>(" Плутон    "),  9},
    {11, cp866<11>(" Вулкан    "), 10},
    {22, cp866<11>(" Пpозеpпина"), 11},
    {33, cp866<11>(" Хиpон     "), 12},
};
// clang-format on

// A slot between canary bytes, with a canary in place of its terminator, so a
// write past the 11 characters shows.
class PlanetSlotTest : public ::testing::Test {
protected:
    void SetUp() override { guarded.slot.text[11] = terminator_canary; }

    // Called after a test's loop, so a stray byte written for one of the numbers still shows at
    // the end.
    void expect_intact() const {
        EXPECT_EQ(guarded.before, '<');
        EXPECT_EQ(guarded.slot.text[11], terminator_canary) << "the terminator was written";
        EXPECT_EQ(guarded.after, '>');
    }
    // The length is given because the canary has replaced the terminator, and a plain string read
    // would run past the slot's text.
    std::string slot_text() const { return std::string(guarded.slot.text, 11); }

    static constexpr char terminator_canary = '#';
    // Members lie in declaration order, so before sits below the slot in memory and after sits
    // above it.
    struct {
        char before = '<';
        PlanetSlot slot;
        char after = '>';
    } guarded;
};

}  // namespace

TEST(ReduceNumber, ExamplesAndKeptNumbers) {
    for (const ReduceCase& c : reduce_cases)
        EXPECT_EQ(reduce_number(c.input), c.expected) << "input " << c.input << ": " << c.fault;
}

TEST(ReduceNumber, EveryDigitUnchanged) {
    for (std::int16_t n = 0; n <= 9; ++n) EXPECT_EQ(reduce_number(n), n);
}

// The check works in both directions: no input leads outside the set, and each member of the set
// is reached by some input.
TEST(ReduceNumber, EveryNonNegativeInputGivesAPlanetNumber) {
    const std::set<int> planet_numbers = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 22, 33};
    std::set<int> seen;
    // The counter is an int because a 16-bit one could never exceed 32767 to end the loop.
    for (int n = 0; n <= 32767; ++n) {
        const PlanetNumber result = reduce_number(static_cast<std::int16_t>(n));
        ASSERT_TRUE(planet_numbers.count(result)) << "input " << n << " gave " << result;
        seen.insert(result);
    }
    EXPECT_EQ(seen, planet_numbers);
}

// Zero stands for no planet, so a positive sum must not lose its planet on the way down.
TEST(ReduceNumber, ZeroOnlyForZero) {
    for (int n = 1; n <= 32767; ++n) ASSERT_NE(reduce_number(static_cast<std::int16_t>(n)), 0) << "input " << n;
}

TEST(PlanetSlot, StartsAsElevenSpacesAndTerminator) {
    const PlanetSlot slot;
    EXPECT_EQ(std::string(slot.text), std::string(11, ' '));
    EXPECT_EQ(slot.text[11], '\0');
}

TEST_F(PlanetSlotTest, NamesEveryPlanet) {
    for (const NameCase& c : name_cases) {
        planet_name(c.number, guarded.slot);
        EXPECT_EQ(slot_text(), std::string(c.name.bytes, 11)) << "number " << c.number;
        // Ties the two lookups together: for 22, planet_index gives 11, and entry 11 of
        // planet_names must hold the same bytes that planet_name wrote.
        EXPECT_EQ(std::string(planet_names[planet_index(c.number)].bytes, 11), slot_text())
            << "name table and planet_index disagree for " << c.number;
    }
    expect_intact();
}

TEST_F(PlanetSlotTest, BlanksNumbersThatNameNoPlanet) {
    // 12, 21, 23, 32 and 34 sit right beside the kept numbers 11, 22 and 33, where a bound off by
    // one would give them a name.
    const PlanetNumber no_planet[] = {0, -1, -7, -19, 12, 21, 23, 32, 34, 44, 100, 32767, -32768};
    for (PlanetNumber number : no_planet) {
        planet_name(1, guarded.slot);  // a name to overwrite
        planet_name(number, guarded.slot);
        EXPECT_EQ(slot_text(), std::string(11, ' ')) << "number " << number;
    }
    expect_intact();
}

TEST(PlanetName, KeepsTheSlotTerminatedAtElevenCharacters) {
    PlanetSlot slot;
    // Full-length names, padded names and blanks follow each other in one slot, so a terminator
    // moved by any of these writes would show as a length other than 11.
    const PlanetNumber sequence[] = {22, 0, 4, 33, 12, 1, 22};
    for (PlanetNumber number : sequence) {
        planet_name(number, slot);
        EXPECT_EQ(std::strlen(slot.text), 11u) << "after number " << number;
    }
    // " Пpозеpпина" fills the slot to its last character: а (A0h), no padding.
    EXPECT_EQ(static_cast<unsigned char>(slot.text[10]), 0xA0);
}

TEST(PlanetIndex, MapsEveryPlanetNumber) {
    for (const NameCase& c : name_cases) EXPECT_EQ(planet_index(c.number), c.index) << "number " << c.number;
}
