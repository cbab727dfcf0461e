// The program's start and end on the emulated PC: the report file, the title
// screen, the key that leaves it, the exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/emulated/emulated_pc.h"
#include "tests/support/scripted_pc.h"

namespace {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { script_reset(true); }
    ScratchDirectory directory;
};

TEST_F(ProgramTest, TitleScreenMatchesItsGoldenPicture) {
    run_until_script_ends();
    EXPECT_TRUE(screen_matches_golden("title.screen"));
    EXPECT_FALSE(pc_cursor().visible) << "the cursor is hidden (shape 9,0) at the title";
    EXPECT_EQ(pc_cursor().first_line, 9);
    EXPECT_EQ(pc_cursor().last_line, 0);
}

TEST_F(ProgramTest, AReportFileLeftByAnEarlierRunIsEmptiedBeforeTheTitle) {
    std::ofstream("gor.rep") << "old report\r\n";
    run_until_script_ends();
    EXPECT_TRUE(std::filesystem::exists("gor.rep"));
    EXPECT_EQ(directory.read("gor.rep"), "");
}

TEST_F(ProgramTest, AnyKeyLeavesTheTitleWithNothingOfItLeftBehind) {
    struct Case {
        bool extended;
        std::uint8_t code;
        bool ctrl;
        const char* name;
    };
    const Case cases[] = {
        {false, 'a', false, "a letter"},
        {false, 13, false, "Enter"},
        {false, 3, true, "Ctrl+C, a key like any other"},
        {true, 72, false, "Up: 0 and its scan code, both read"},
        {true, 68, false, "F10"},
        {true, 115, true, "Ctrl+Left"},
    };
    for (const Case& c : cases) {
        script_reset(true);
        if (c.extended) script_extended(c.code, c.ctrl);
        else script_key(c.code, c.ctrl);
        script_key(27);  // Esc in the first-name field ends the run
        EXPECT_EQ(run_scripted_program(), 0) << c.name;
        EXPECT_EQ(cell_character(3, 9), ' ') << c.name << ": nothing of the key reached the first-name field";
        EXPECT_EQ(pc_keyboard_queued(), 0u) << c.name;
        EXPECT_FALSE(pc_push_back_pending()) << c.name;
    }
}

TEST_F(ProgramTest, TheEndClearsTheScreenAndGivesTheCursorShape7And0) {
    script_key(' ');
    script_key(27);
    ASSERT_EQ(run_scripted_program(), 0);
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            ASSERT_EQ(cell_character(row, column), ' ') << row << "," << column;
            ASSERT_EQ(cell_attribute(row, column), 0x07) << row << "," << column;
        }
    EXPECT_EQ(pc_cursor().first_line, 7);
    EXPECT_EQ(pc_cursor().last_line, 0);
    EXPECT_EQ(pc_cursor().row, 0);
    EXPECT_EQ(pc_cursor().column, 0);
    EXPECT_EQ(pc_display_start_cells(), 0) << "page 0 displayed";
    EXPECT_TRUE(std::filesystem::exists("gor.rep"));
    EXPECT_EQ(directory.read("gor.rep"), "");
}

TEST_F(ProgramTest, AReportFileThatCannotBeCreatedStillLetsTheProgramRunAndFailsTheExit) {
    std::filesystem::create_directory("gor.rep");
    script_key(' ');
    script_key(27);
    EXPECT_EQ(run_scripted_program(), -1) << "the close of a file never opened fails";
}

}  // namespace
