// Reports from the real gor in tmux: F10 appends to gor.rep at once, with
// the bytes the program makes of the same session on the emulated PC; a
// directory where gor.rep cannot be written gives the warning; a full disk
// keeps the reports until there is room; what is found as gor.rep at the
// start; the printer that fails just before the end, and the one that hangs.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/pc_keys.h"
#include "tests/support/scripted_pc.h"
#include "tests/support/tmux.h"

namespace {

const std::string f10_warning = "Файл gor.rep не удалось записать !";

// The session: the title key, a first name, up into the first-name field
// again, right into its planet box (Uranus), F10 twice, Esc.
void type_session(TmuxTerminal& terminal) {
    ASSERT_TRUE(terminal.wait_for_text("Нажмите любую клавишу"));
    terminal.type("<Enter>");
    ASSERT_TRUE(terminal.wait_for_text("Хаpактеpистика планеты"));
    terminal.type("Иван<Enter><Up><Right>");
    ASSERT_TRUE(terminal.wait_for_text("У Р А Н")) << terminal.capture_text();
    terminal.type("<F10>");
}

std::string same_session_in_process(int reports = 2) {
    ScratchDirectory directory;
    script_reset(true);
    script_key(key_enter);
    script_text("Иван");
    script_key(key_enter);
    script_extended(scan_up);
    script_extended(scan_right);
    for (int i = 0; i < reports; ++i) script_extended(scan_f10);
    script_key(key_escape);
    EXPECT_EQ(run_scripted_program(), 0);
    return directory.read("gor.rep");
}

TEST(ReportTerminalTest, F10TwiceAppendsTwoReportsAtOnce) {
    TmuxTerminal terminal(80, 25);
    type_session(terminal);
    // The first report is in the file while the program still runs.
    ASSERT_TRUE(terminal.wait_until([&] { return !terminal.read_file("gor.rep").empty(); }));
    EXPECT_EQ(terminal.display("#{pane_dead}"), "0");
    terminal.type("<F10><Esc>");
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
    terminal.type("<Down>");
    ASSERT_TRUE(terminal.wait_for_text("F10-печать в файл")) << terminal.capture_text();
    terminal.type("<Esc>");
    ASSERT_TRUE(terminal.wait_for_exit());
    EXPECT_EQ(terminal.exit_status(), 255) << "the report file was never there to close";
    EXPECT_FALSE(std::filesystem::exists(terminal.work_directory() / "gor.rep"));
}

// The disk is full for the first two F10s and has room for the third: the
// first two warn, the third does not, and the file holds all three whole and
// in order, as the same session makes them on the emulated PC.
TEST(ReportTerminalTest, AFullDiskThenRoomGivesTheFileEveryReportWholeAndInOrder) {
    // No room at all: gor may create gor.rep but not write a byte to it (the
    // limit's SIGXFSZ ignored here, so that this is a full disk alone).
    TmuxTerminal terminal(80, 25, {}, nullptr,
                          {"sh", "-c", "trap '' XFSZ; exec prlimit --fsize=0:unlimited \"$@\"", "sh"});
    type_session(terminal);
    ASSERT_TRUE(terminal.wait_for_text(f10_warning)) << terminal.capture_text();
    terminal.type("<Down>");
    ASSERT_TRUE(terminal.wait_for_text("F10-печать в файл"));
    terminal.type("<F10>");
    ASSERT_TRUE(terminal.wait_for_text(f10_warning)) << terminal.capture_text();
    EXPECT_EQ(terminal.read_file("gor.rep"), "");
    const std::string room = "prlimit --pid " + std::to_string(terminal.gor_pid()) + " --fsize=unlimited:unlimited";
    ASSERT_EQ(std::system(room.c_str()), 0);
    terminal.type("<Up><F10>");
    ASSERT_TRUE(terminal.wait_until([&] { return !terminal.read_file("gor.rep").empty(); }));
    EXPECT_TRUE(terminal.wait_for_text("F10-печать в файл")) << "no warning once there is room";
    EXPECT_EQ(terminal.capture_text().find(f10_warning), std::string::npos) << terminal.capture_text();
    terminal.type("<Esc>");
    ASSERT_TRUE(terminal.wait_for_exit());
    EXPECT_EQ(terminal.exit_status(), 0) << "every report reached the file";
    EXPECT_EQ(terminal.read_file("gor.rep"), same_session_in_process(3));
}

// Six reports wait for room; then there is room for two of them: the next F10
// brings those two, whole and in order, and keeps the rest, which are lost at
// the end, and the line after the end says how many.
TEST(ReportTerminalTest, RoomForSomeOfTheWaitingReportsTakesThoseAndTheEndSaysHowManyWereLost) {
    TmuxTerminal terminal(80, 25, {}, nullptr,
                          {"sh", "-c", "trap '' XFSZ; exec prlimit --fsize=0:unlimited \"$@\"", "sh"});
    type_session(terminal);
    for (int report = 2; report <= 6; ++report) {
        ASSERT_TRUE(terminal.wait_for_text(f10_warning)) << terminal.capture_text();
        terminal.type("<Down><Up><F10>");
    }
    ASSERT_TRUE(terminal.wait_for_text(f10_warning)) << terminal.capture_text();
    EXPECT_EQ(terminal.read_file("gor.rep"), "");
    const std::string two = same_session_in_process(2);
    const std::string room =
        "prlimit --pid " + std::to_string(terminal.gor_pid()) + " --fsize=" + std::to_string(two.size()) + ":unlimited";
    ASSERT_EQ(std::system(room.c_str()), 0);
    terminal.type("<Down><Up><F10>");
    ASSERT_TRUE(terminal.wait_until([&] { return terminal.read_file("gor.rep") == two; }))
        << terminal.read_file("gor.rep").size() << " bytes in gor.rep";
    terminal.type("<Esc>");
    ASSERT_TRUE(terminal.wait_for_exit());
    EXPECT_EQ(terminal.exit_status(), 255) << "reports were lost";
    EXPECT_EQ(terminal.read_file("gor.rep"), two);
    const std::string shown = terminal.capture_text();
    EXPECT_NE(shown.find("gor: отчетов, не записанных в gor.rep: 5\n"), std::string::npos) << shown;
}

// A real disk that fills between two F10s: gor runs in a tmpfs of its own
// (a mount namespace of its own, root only) with room for two reports. The
// third F10 meets ENOSPC part way: the warning, and the file cut back to its
// two whole reports. Once room is made the next F10 brings the third and the
// fourth, whole and in order, without a warning.
TEST(ReportTerminalTest, ADiskThatFillsBetweenTwoF10sLeavesNoReportCutOff) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    constexpr std::size_t page = 4096;
    constexpr std::size_t disk = 64 * 1024;
    const std::string two = same_session_in_process(2);
    const std::string three = same_session_in_process(3);
    const std::string four = same_session_in_process(4);
    const std::size_t pages_for_two = (two.size() + page - 1) / page;
    ASSERT_GT((three.size() + page - 1) / page, pages_for_two) << "the third report must not fit";
    const std::size_t filler = disk - pages_for_two * page;
    const std::string mount_and_run = "mount -t tmpfs -o size=" + std::to_string(disk) +
                                      " gor-full \"$PWD\" && cd \"$PWD\" && head -c " + std::to_string(filler) +
                                      " /dev/zero > filler && exec \"$@\"";
    TmuxTerminal terminal(80, 25, {}, nullptr, {"unshare", "--mount", "sh", "-c", mount_and_run, "sh"});
    // The tmpfs is seen through gor's own working directory.
    const std::string cwd = "/proc/" + std::to_string(terminal.gor_pid()) + "/cwd/";
    const auto report_file = [&] { return terminal.read_file(cwd + "gor.rep"); };
    type_session(terminal);
    ASSERT_TRUE(terminal.wait_until([&] { return report_file().size() == same_session_in_process(1).size(); }))
        << terminal.capture_text();
    terminal.type("<F10>");
    ASSERT_TRUE(terminal.wait_until([&] { return report_file() == two; })) << terminal.capture_text();
    terminal.type("<F10>");
    ASSERT_TRUE(terminal.wait_for_text(f10_warning)) << terminal.capture_text();
    EXPECT_EQ(report_file(), two) << "the file holds its whole reports only";
    std::filesystem::remove(cwd + "filler");
    terminal.type("<F10>");
    ASSERT_TRUE(terminal.wait_until([&] { return report_file() == four; })) << terminal.capture_text();
    EXPECT_TRUE(terminal.wait_for_text("F10-печать в файл")) << "no warning once there is room";
    terminal.type("<Esc>");
    ASSERT_TRUE(terminal.wait_for_exit());
    EXPECT_EQ(terminal.exit_status(), 0);
}

// What the start finds as gor.rep: reports of an earlier run are kept as
// gor.bak; a symbolic link is kept as it is (its target never opened) and a
// new gor.rep made; a FIFO is no report file (the warning), and nothing waits on it.
TEST(ReportTerminalTest, TheStartKeepsWhatItFindsAsGorRep) {
    namespace fs = std::filesystem;
    {
        TmuxTerminal terminal(80, 25, {}, [](const fs::path& work) {
            std::ofstream(work / "gor.rep") << "reports of the last run\r\n";
            std::ofstream(work / "gor.bak") << "reports of the run before\r\n";
        });
        ASSERT_TRUE(terminal.wait_for_text("Нажмите любую клавишу"));
        EXPECT_EQ(terminal.read_file("gor.rep"), "");
        EXPECT_EQ(terminal.read_file("gor.bak"), "reports of the last run\r\n");
        terminal.type("<Enter><Esc>");
        ASSERT_TRUE(terminal.wait_for_exit());
        EXPECT_EQ(terminal.exit_status(), 0);
    }
    {
        TmuxTerminal terminal(80, 25, {}, [](const fs::path& work) {
            std::ofstream(work / "target") << "not a report\n";
            fs::create_symlink("target", work / "gor.rep");
        });
        type_session(terminal);
        ASSERT_TRUE(terminal.wait_until([&] { return !terminal.read_file("gor.rep").empty(); }));
        terminal.type("<Esc>");
        ASSERT_TRUE(terminal.wait_for_exit());
        EXPECT_EQ(terminal.exit_status(), 0);
        EXPECT_EQ(terminal.read_file("target"), "not a report\n") << "the link's target is left alone";
        EXPECT_TRUE(fs::is_symlink(terminal.work_directory() / "gor.bak"));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(terminal.work_directory() / "gor.rep")));
    }
    {
        TmuxTerminal terminal(80, 25, {}, [](const fs::path& work) { mkfifo((work / "gor.rep").c_str(), 0600); });
        type_session(terminal);
        ASSERT_TRUE(terminal.wait_for_text(f10_warning)) << terminal.capture_text();
        terminal.type("<Esc>");
        ASSERT_TRUE(terminal.wait_for_exit());
        EXPECT_EQ(terminal.exit_status(), 255) << "there was no report file to close";
        EXPECT_TRUE(fs::is_fifo(terminal.work_directory() / "gor.rep"));
    }
}

// A stand-in lp, alone on PATH with the tools it uses.
std::vector<std::string> lp_on_path(const std::filesystem::path& bin, const std::string& script) {
    std::filesystem::create_directories(bin);
    std::ofstream(bin / "lp") << "#!/bin/sh\n" << script << "\n";
    std::filesystem::permissions(bin / "lp", std::filesystem::perms::owner_all | std::filesystem::perms::others_exec |
                                                 std::filesystem::perms::others_read);
    return {"PATH=" + bin.string() + ":/usr/bin:/bin"};
}

// F9 answered with Esc ends the run at once; when the print failed, the
// warning was never seen: it is said on standard error after the terminal is
// restored, in one line.
TEST(ReportTerminalTest, APrintThatFailedJustBeforeTheEndIsSaidAfterIt) {
    struct Case {
        const char* name;
        const char* lp;  // nullptr: no lp at all
        const char* line;
    };
    const Case cases[] = {
        {"no lp", nullptr, "gor: последний отчет не напечатан: lp не удалось запустить"},
        {"lp refusing", "cat > /dev/null; exit 1", "gor: последний отчет не напечатан: lp отказался от задания"},
        {"lp taking it", "cat > /dev/null", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory place;
        const std::vector<std::string> path =
            c.lp != nullptr ? lp_on_path(place.path() / "bin", c.lp) : std::vector<std::string>{"PATH=/nonexistent"};
        TmuxTerminal terminal(80, 25, path);
        type_session(terminal);  // ends with F10: the file's report
        ASSERT_TRUE(terminal.wait_until([&] { return !terminal.read_file("gor.rep").empty(); }));
        terminal.type("<F9>");
        ASSERT_TRUE(terminal.wait_for_text("Пpовеpьте готовность пpинтеpа")) << terminal.capture_text();
        terminal.type("<Esc>");
        ASSERT_TRUE(terminal.wait_for_exit());
        EXPECT_EQ(terminal.exit_status(), 0) << "the report file was fine";
        EXPECT_TRUE(terminal.terminal_modes_restored());
        const std::string shown = terminal.capture_text();
        if (c.line != nullptr) EXPECT_NE(shown.find(std::string(c.line) + "\n"), std::string::npos) << shown;
        else EXPECT_EQ(shown.find("gor:"), std::string::npos) << shown;
    }
}

// An lp that never takes the job: a signal that ends the run (a SIGTERM, or
// the SIGHUP of a terminal that went away) ends gor within a second, by that
// signal, with lp ended too.
TEST(ReportTerminalTest, AHangingLpEndsWithGor) {
    for (const int signal_number : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        ScratchDirectory place;
        const std::filesystem::path pid_file = place.path() / "lp.pid";
        TmuxTerminal terminal(
            80, 25, lp_on_path(place.path() / "bin", "echo $$ > '" + pid_file.string() + "'; exec sleep 1000"));
        type_session(terminal);
        terminal.type("<F9>");
        ASSERT_TRUE(terminal.wait_for_text("Пpовеpьте готовность пpинтеpа"));
        terminal.type("<Enter>");
        ASSERT_TRUE(terminal.wait_until(
            [&] { return std::filesystem::exists(pid_file) && std::filesystem::file_size(pid_file) > 0; }));
        pid_t spooler = 0;
        std::ifstream(pid_file) >> spooler;
        ASSERT_GT(spooler, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // gor is waiting for lp
        ASSERT_EQ(kill(terminal.gor_pid(), signal_number), 0);
        ASSERT_TRUE(terminal.wait_for_exit(1000)) << "gor ended within a second";
        EXPECT_EQ(terminal.exit_status(), 128 + signal_number);
        EXPECT_TRUE(terminal.wait_until([&] { return kill(spooler, 0) != 0; }, 1000)) << "lp ended with gor";
        EXPECT_FALSE(terminal.read_file("gor.rep").empty()) << "the report file was written out";
    }
}

}  // namespace
