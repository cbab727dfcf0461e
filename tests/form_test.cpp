// The main form as drawn: the whole 80x25 screen against its golden file, the
// colours cell by cell against the form's colour scheme, and the places that
// the editors write into, as they stand before the focus loop starts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/form.h"
#include "app/layout.h"
#include "platform/emulated/emulated_pc.h"
#include "tests/support/scripted_pc.h"

namespace {

std::string repeated(const std::string& utf8, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += utf8;
    return out;
}

// The attribute every cell of the finished form must have: the title bar in
// yellow on red, the ё hint in bright white on red, the name and date fields
// in bright white on blue, the text window's inside in yellow on black, and
// bright white on green everywhere else.
int scheme_attribute(int row, int column) {
    if (row == 0 && column >= 22 && column <= 56) return 78;
    if ((row == 1 || row == 2) && column >= 1 && column <= 12) return 79;
    if ((row == 3 || row == 5 || row == 7) && column >= 9 && column <= 40) return 31;
    if (row == 10 && ((column >= 12 && column <= 14) || (column >= 22 && column <= 24) ||
                      (column >= 32 && column <= 35) || (column >= 42 && column <= 44)))
        return 31;
    if (row >= 13 && row <= 22 && column >= 4 && column <= 75) return 14;
    return 47;
}

class FormTest : public ::testing::Test {
protected:
    void SetUp() override {
        script_reset();
        draw_form();
    }
};

TEST_F(FormTest, MatchesTheGoldenScreen) {
    EXPECT_TRUE(screen_matches_golden("form.screen"));
}

TEST_F(FormTest, EveryCellHasTheAttributeOfTheColourScheme) {
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column)
            EXPECT_EQ(cell_attribute(row, column), scheme_attribute(row, column))
                << "row " << row << ", column " << column;
}

TEST_F(FormTest, TitlesInterruptTheFrameLines) {
    struct Case {
        int row, first, count;
        std::string text;
        const char* fault;
    };
    // clang-format off
    const Case cases[] = {
        {0, 0, 1, "╔", "the outer frame is double-lined from the top-left corner"},
        {0, 1, 21, repeated("═", 21), "the double line runs up to the title bar"},
        {0, 22, 35, " Ч И С Л О В И Д Е Ц   Л А М О Н Ы ", "the title bar stands over columns 22 to 56"},
        {0, 57, 22, repeated("═", 22), "the double line resumes right after the title bar"},
        {0, 79, 1, "╗", "the top-right corner is in the last column"},
        {12, 3, 1, "┌", "the window's frame is single-lined"},
        {12, 4, 23, repeated("─", 23), "the window's top line runs up to its title"},
        {12, 27, 24, " Хаpактеpистика планеты ", "the window's title stands over columns 27 to 50"},
        {12, 51, 25, repeated("─", 25), "the window's top line resumes after the title"},
        {12, 76, 1, "┐", "the window's right edge is column 76"},
        {23, 3, 74, "└" + repeated("─", 72) + "┘", "the window's bottom line is row 23"},
        {24, 0, 80, "╚" + repeated("═", 78) + "╝", "row 24 shows the frame's bottom line until a status text is written"},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(cell_text(c.row, c.first, c.count), c.text) << c.fault;
}

TEST_F(FormTest, ThePlacesOfTheEditorsHoldOnlySpaces) {
    struct Case {
        int row, first, count;
        const char* place;
    };
    const Case cases[] = {
        {3, 9, 32, "first-name field"},
        {5, 9, 32, "patronymic field"},
        {7, 9, 32, "surname field"},
        {3, 44, 12, "first-name planet box"},
        {5, 44, 12, "patronymic planet box"},
        {7, 44, 12, "surname planet box"},
        {5, 63, 12, "main-planet box"},
        {9, 63, 12, "birth-time box"},
        {10, 12, 3, "day field"},
        {10, 22, 3, "month field"},
        {10, 32, 4, "year field"},
        {10, 42, 3, "hour field"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cell_text(c.row, c.first, c.count), std::string(static_cast<std::size_t>(c.count), ' ')) << c.place;
    for (int row = 13; row <= 22; ++row) EXPECT_EQ(cell_text(row, 4, 72), std::string(72, ' ')) << "window row " << row;
}

TEST_F(FormTest, NameFieldsEndDirectlyLeftOfTheirPlanetBoxLinks) {
    for (int row : {3, 5, 7}) {
        EXPECT_EQ(cell_text(row, 41, 3), "──┤") << "row " << row;
        EXPECT_EQ(cell_attribute(row, 40), field_attribute) << "row " << row << ": the field's last cell";
        EXPECT_EQ(cell_attribute(row, 41), ground_attribute) << "row " << row << ": the link is not part of the field";
        EXPECT_EQ(cell_attribute(row, 8), ground_attribute) << "row " << row << ": the field starts at column 9";
    }
}

TEST_F(FormTest, TheDateUnderlineMeetsTheBirthBoxJunction) {
    EXPECT_EQ(cell_text(10, 62, 14), "└──────┬─────┘");
    EXPECT_EQ(cell_text(11, 69, 1), "┘");
    EXPECT_EQ(cell_text(11, 13, 1), "└");
    EXPECT_EQ(cell_text(10, 7, 5), "День:");
    EXPECT_EQ(cell_text(10, 38, 4), "Час:");
}

TEST_F(FormTest, DrawsOnPageZeroOnly) {
    constexpr std::uint8_t canary = 0xA5;
    for (std::uint32_t offset = 0; offset < 0x8000; ++offset) pc_memory[0xB8000 + offset] = canary;
    draw_form();
    // Page 0 is 80x25 cells of two bytes; nothing past its 4000 bytes is touched.
    for (std::uint32_t offset = 4000; offset < 0x8000; ++offset)
        ASSERT_EQ(pc_memory[0xB8000 + offset], canary) << "offset " << offset;
}

}  // namespace
