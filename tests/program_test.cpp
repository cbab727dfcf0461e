// The program's start and end on the emulated PC: the report file (and the
// one of the last run, kept), the title screen, the key that leaves it, the
// exit status; and the options the real gor answers before anything else.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

#include "app/layout.h"
#include "platform/emulated/emulated_pc.h"
#include "platform/pc_keys.h"
#include "tests/support/scripted_pc.h"
#include "tests/support/tmux.h"

namespace {

// Runs the whole program in process on the emulated PC, then reads what it left: screen cells,
// cursor, keyboard queue and report file. Keys are queued before the run, and a script without
// keys halts the program at its first wait. Names such as gor.rep resolve in the scratch
// directory, for the program and the tests alike. The options are tried on the built binary
// instead, as a child process with its own output and exit status.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { script_reset(true); }
    ScratchDirectory directory;
};

TEST_F(ProgramTest, TitleScreenMatchesItsGoldenPicture) {
    // No key is scripted, so the run stops where the program first waits for one, with the title
    // still on the screen.
    run_until_script_ends();
    EXPECT_TRUE(screen_matches_golden("title.screen"));
    EXPECT_FALSE(pc_cursor().visible) << "the cursor is hidden (shape 9,0) at the title";
    EXPECT_EQ(pc_cursor().first_line, 9);
    EXPECT_EQ(pc_cursor().last_line, 0);
}

TEST_F(ProgramTest, AReportFileLeftByAnEarlierRunIsKeptAsBakAndEmptiedBeforeTheTitle) {
    std::ofstream("gor.rep") << "old report\r\n";
    std::ofstream("gor.bak") << "older report\r\n";
    run_until_script_ends();
    EXPECT_TRUE(std::filesystem::exists("gor.rep"));
    EXPECT_EQ(directory.read("gor.rep"), "");
    EXPECT_EQ(directory.read("gor.bak"), "old report\r\n") << "the reports of the last run are kept, the older ones go";
}

// --help and --version answer at once and touch nothing: not the report
// file (the program never got to it), not the terminal (they need none).
TEST_F(ProgramTest, HelpAndVersionTouchNothing) {
    struct Case {
        const char* arguments;
        const char* first_line;
    };
    // In the third case the unknown word is skipped and --version, standing before --help, decides
    // the answer.
    const Case cases[] = {
        {"--help", "Usage: gor\n"},
        {"--version", "gor 0.1\n"},
        {"ignored --version --help", "gor 0.1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // Written anew for each case: a run that got as far as the report file would empty this
        // text or move it to gor.bak.
        std::ofstream("gor.rep") << "reports of the last run\r\n";
        // Standard input is no terminal here, so an option that went on to the terminal would fail
        // with the message expected at the end of this test.
        const std::string command = std::string(GOR_BINARY) + " " + c.arguments + " < /dev/null 2> errors";
        FILE* out = popen(command.c_str(), "r");
        ASSERT_NE(out, nullptr);
        std::string printed;
        char buffer[512];
        // Reading until fread gives 0 drains the pipe before pclose waits, so a long text cannot
        // block the child.
        for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, out)) > 0;) printed.append(buffer, got);
        const int status = pclose(out);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(printed.starts_with(c.first_line)) << printed;
        EXPECT_EQ(directory.read("errors"), "");
        EXPECT_EQ(directory.read("gor.rep"), "reports of the last run\r\n");
        EXPECT_FALSE(std::filesystem::exists("gor.bak"));
    }
    // Any other argument is ignored: the program still wants its terminal.
    const int status = std::system((std::string(GOR_BINARY) + " -x < /dev/null > /dev/null 2> errors").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_EQ(directory.read("errors"), "gor: standard input is not a terminal\n");
    EXPECT_EQ(directory.read("gor.rep"), "reports of the last run\r\n");
}

// In a terminal too: its modes stay as they were, and the text is shown.
TEST(ProgramTerminalTest, HelpInATerminalLeavesItsModesAlone) {
    // The second sh is the shell's $0, and the path of gor, put after the launcher, is its $1.
    // Through exec gor replaces the shell, so the exit status is its own.
    TmuxTerminal terminal(
        80, 25, {},
        [](const std::filesystem::path& work) { std::ofstream(work / "gor.rep") << "reports of the last run\r\n"; },
        {"sh", "-c", "exec \"$1\" --help", "sh"});
    ASSERT_TRUE(terminal.wait_for_exit());
    EXPECT_EQ(terminal.exit_status(), 0);
    EXPECT_TRUE(terminal.terminal_modes_restored());
    EXPECT_NE(terminal.capture_text().find("Usage: gor"), std::string::npos) << terminal.capture_text();
    EXPECT_EQ(terminal.read_file("gor.rep"), "reports of the last run\r\n");
}

TEST_F(ProgramTest, AnyKeyLeavesTheTitleWithNothingOfItLeftBehind) {
    struct Case {
        const char* key;
        const char* fault;
    };
    const Case cases[] = {
        {"a", "a letter"},
        {"<Enter>", "Enter"},
        {"<Ctrl+C>", "Ctrl+C, a key like any other"},
        {"<Up>", "Up: 0 and its scan code, both read"},
        {"<F10>", "F10"},
        {"<Ctrl+Left>", "Ctrl+Left"},
    };
    for (const Case& c : cases) {
        script_reset(true);
        script_keys(std::string(c.key) + "<Esc>");  // Esc in the first-name field ends the run
        EXPECT_EQ(run_scripted_program(), 0) << c.fault;
        EXPECT_EQ(cell_character(first_name_row, name_field_column), ' ')
            << c.fault << ": nothing of the key reached the first-name field";
        // An extended key takes two reads, 0 and then the scan code; a title that read just the 0
        // could leave the code queued or pushed back.
        EXPECT_EQ(pc_keyboard_queued(), 0u) << c.fault;
        EXPECT_FALSE(pc_push_back_pending()) << c.fault;
    }
}

TEST_F(ProgramTest, TheEndClearsTheScreenAndGivesTheCursorShape7And0) {
    script_key(' ');
    script_key(key_escape);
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
    // A directory of this name makes the creation of the file fail even for root, whom file
    // permissions would not stop.
    std::filesystem::create_directory("gor.rep");
    script_key(' ');
    script_key(key_escape);
    // The real program shows this -1 as exit status 255, since only the low 8 bits reach the
    // parent.
    EXPECT_EQ(run_scripted_program(), -1) << "the close of a file never opened fails";
}

}  // namespace
