// Reports from the real gor in tmux: F10 appends to gor.rep at once, with
// the bytes the program makes of the same session on the emulated PC; a
// directory where gor.rep cannot be written gives the warning.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/support/scripted_pc.h"
#include "tests/support/tmux.h"

namespace {

const std::string f10_warning = "Файл gor.rep не удалось записать !";

// The session: the title key, a first name, up into the first-name field
// again, right into its planet box (Uranus), F10 twice, Esc.
void type_session(TmuxTerminal& terminal) {
    ASSERT_TRUE(terminal.wait_for_text("Нажмите любую клавишу"));
    terminal.send_keys({"Enter"});
    ASSERT_TRUE(terminal.wait_for_text("Хаpактеpистика планеты"));
    terminal.send_text("Иван");
    terminal.send_keys({"Enter", "Up", "Right"});
    ASSERT_TRUE(terminal.wait_for_text("У Р А Н")) << terminal.capture_text();
    terminal.send_keys({"F10"});
}

std::string same_session_in_process() {
    ScratchDirectory directory;
    script_reset(true);
    script_key(13);
    script_text("Иван");
    script_key(13);
    script_extended(72);
    script_extended(77);
    script_extended(68);
    script_extended(68);
    script_key(27);
    EXPECT_EQ(run_scripted_program(), 0);
    return directory.read("gor.rep");
}

TEST(ReportTerminalTest, F10TwiceAppendsTwoReportsAtOnce) {
    TmuxTerminal terminal(80, 25);
    type_session(terminal);
    // The first report is in the file while the program still runs.
    ASSERT_TRUE(terminal.wait_until([&] { return !terminal.read_file("gor.rep").empty(); }));
    EXPECT_EQ(terminal.display("#{pane_dead}"), "0");
    terminal.send_keys({"F10", "Escape"});
    ASSERT_TRUE(terminal.wait_for_exit());
    EXPECT_EQ(terminal.exit_status(), 0);
    const std::string expected = same_session_in_process();
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(terminal.read_file("gor.rep"), expected);
    EXPECT_EQ(expected.find("\n\n"), std::string::npos) << "every line end is CR LF";
}

TEST(ReportTerminalTest, AReadOnlyDirectoryGivesTheWarningAndTheProgramGoesOn) {
    // Root may write anywhere: drop to nobody for the run.
    std::vector<std::string> launcher;
    if (geteuid() == 0) launcher = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    TmuxTerminal terminal(
        80, 25, {},
        [](const std::filesystem::path& work) {
            namespace fs = std::filesystem;
            fs::permissions(work.parent_path(), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
            fs::permissions(work,
                            fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
                            fs::perm_options::replace);
        },
        launcher);
    type_session(terminal);
    ASSERT_TRUE(terminal.wait_for_text(f10_warning)) << terminal.capture_text();
    // The warning stays until the next key; then the hint is back.
    terminal.send_keys({"Down"});
    ASSERT_TRUE(terminal.wait_for_text("F10-печать в файл")) << terminal.capture_text();
    terminal.send_keys({"Escape"});
    ASSERT_TRUE(terminal.wait_for_exit());
    EXPECT_EQ(terminal.exit_status(), 255) << "the report file was never there to close";
    EXPECT_FALSE(std::filesystem::exists(terminal.work_directory() / "gor.rep"));
}

}  // namespace
