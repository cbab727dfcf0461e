// The wait for lp, on the real gor on a pseudo-terminal of the test's own,
// with a stand-in lp first on PATH: keys typed while lp is waited for reach
// the program (none lost, none made up), Esc gives the print up at once, and
// lp never outlives gor, whichever way gor ends.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "platform/emulated/emulated_pc.h"
#include "tests/support/pty.h"
#include "tests/support/scripted_pc.h"

namespace {

using namespace std::chrono_literals;

const std::string printer_prompt = "Пpовеpьте готовность пpинтеpа";
const std::string not_printed_line = "gor: последний отчет не напечатан: печать отменена клавишей Esc";

// gor with a stand-in lp, alone on PATH with the tools it uses, which writes
// its process id to lp.pid and then does what script says.
class LpWait {
public:
    // job_control: gor under a parent that waits for it as a shell does, so
    // that a stop really stops it.
    explicit LpWait(const std::string& script, bool job_control = false) {
        const std::filesystem::path bin = directory_.path() / "bin";
        std::filesystem::create_directories(bin);
        std::ofstream(bin / "lp") << "#!/bin/sh\necho $$ > '" << pid_file().string() << "'\n" << script << "\n";
        std::filesystem::permissions(bin / "lp", std::filesystem::perms::owner_all);
        PtyOptions options;
        options.environment = {"TERM=xterm-256color", "PATH=" + bin.string() + ":/usr/bin:/bin"};
        options.job_control = job_control;
        gor_.emplace(directory_.path(), 80, 25, options);
    }

    PtyProcess& gor() { return *gor_; }
    std::filesystem::path path() const { return directory_.path(); }
    std::filesystem::path pid_file() const { return directory_.path() / "lp.pid"; }

    // The title left, a first name, up into its field and right into its
    // planet's text; F10 for the file, then F9 answered with Enter; returns
    // once lp runs, with its process id.
    pid_t start_printing() {
        PtyProcess& gor = *gor_;
        EXPECT_TRUE(gor.read_until("Нажмите", 5s)) << gor.output();
        gor.type("<Enter>");
        EXPECT_TRUE(gor.read_until("Главная", 5s)) << gor.output();
        gor.type("Иван<Enter><Up><Right>");
        EXPECT_TRUE(gor.read_until("У Р А Н", 5s)) << gor.output();
        gor.type("<F10>");
        gor.read_until_quiet(150ms, 5s);
        gor.type("<F9>");
        EXPECT_TRUE(gor.read_until(printer_prompt, 5s)) << gor.output();
        gor.type("<Enter>");
        for (int round = 0; round < 500; ++round) {
            pid_t spooler = 0;
            std::ifstream(pid_file()) >> spooler;
            if (spooler > 0) {
                gor.read_for(100ms);  // gor is waiting for lp
                return spooler;
            }
            gor.read_for(10ms);
        }
        ADD_FAILURE() << "lp was never started";
        return 0;
    }

private:
    ScratchDirectory directory_;
    std::optional<PtyProcess> gor_;
};

// Gone: no such process, or one that has ended and waits to be reaped.
bool gone(pid_t process) {
    return kill(process, 0) != 0 || process_state(process) == 'Z';
}

bool gone_within(pid_t process, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!gone(process)) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// ---- Esc and the keys typed while lp is waited for -------------------------

// An lp that never takes the job: Esc ends the print at once and, as on Esc,
// the program; the report file is whole, and the print that was not made is
// said after the terminal is given back.
TEST(PrintWait, EscDuringAnLpThatNeverEndsEndsTheRunAtOnce) {
    LpWait run("exec sleep 1000");
    const pid_t spooler = run.start_printing();
    ASSERT_GT(spooler, 0);
    PtyProcess& gor = run.gor();
    gor.clear_output();
    gor.type("<Esc>");
    const int status = gor.wait(3s);  // lp's own time limit is 10 s
    ASSERT_NE(status, -1) << "gor still waits for lp three seconds after the Esc";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << wait_status_text(status);
    EXPECT_TRUE(gone_within(spooler, 1s)) << "lp outlived gor";
    EXPECT_TRUE(gor.modes_restored());
    EXPECT_NE(gor.output().find(not_printed_line + "\r\n"), std::string::npos) << gor.output();
    std::ifstream report(run.path() / "gor.rep");
    EXPECT_TRUE(report.good() && report.peek() != std::ifstream::traits_type::eof()) << "gor.rep holds the F10 report";
}

// A slow lp that takes the job in the end: what was typed meanwhile (an arrow
// key split where a lone Esc could be read, letters) comes after the print,
// every key of it, and nothing gives the print up.
TEST(PrintWait, KeysTypedDuringASlowLpArriveAfterThePrint) {
    LpWait run("sleep 1.5; cat > \"$(dirname \"$0\")/../job\"");
    const pid_t spooler = run.start_printing();
    ASSERT_GT(spooler, 0);
    PtyProcess& gor = run.gor();
    gor.write("\x1b");  // the start of Left (ESC [ D), its rest within the escape delay
    std::this_thread::sleep_for(5ms);
    gor.write("[D");
    gor.read_for(100ms);
    gor.write("ов");
    ASSERT_TRUE(gone_within(spooler, 5s)) << "lp still runs";
    gor.read_until_quiet(300ms, 5s);
    ASSERT_EQ(gor.wait(0ms), -1) << "gor ended";
    std::ifstream job(run.path() / "job");
    EXPECT_TRUE(job.good() && job.peek() != std::ifstream::traits_type::eof()) << "lp was given the whole job";

    // The same keys on the emulated PC, with a printer that takes the job.
    static const PcPrinter taking = {[] { return true; }, [](const char*, std::size_t) { return true; },
                                     [] { return true; }};
    std::vector<std::string> expected;
    {
        ScratchDirectory directory;
        script_reset(true);
        pc_set_printer(&taking);
        script_keys("<Enter>Иван<Enter><Up><Right><F10><F9><Enter><Left>ов");
        run_until_script_ends();
        expected = screen_rows(screen_text());
        pc_set_printer(nullptr);
    }
    EXPECT_TRUE(same_screen(screen_after(gor.output(), 80, 25), expected));
    gor.type("<Esc>");
    const int status = gor.wait(3s);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << wait_status_text(status);
    EXPECT_EQ(gor.output().find("gor:"), std::string::npos) << "the print was taken";
}

// A stop and a resize while lp is waited for are answered at once, as in
// every wait: the stop gives the terminal back and stops, the continue draws
// the screen again, a window too small shows its message.
TEST(PrintWait, AStopOrAResizeDuringAnLpThatNeverEndsIsAnsweredAtOnce) {
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "Ctrl+Z typed" : "SIGTSTP sent");
        LpWait run("exec sleep 1000", true);
        const pid_t spooler = run.start_printing();
        ASSERT_GT(spooler, 0);
        PtyProcess& gor = run.gor();
        gor.clear_output();
        if (typed) gor.write("\x1a");
        else ASSERT_EQ(kill(gor.pid(), SIGTSTP), 0);
        bool stopped = false;
        for (int round = 0; round < 100 && !stopped; ++round) {
            gor.read_for(10ms);
            stopped = gor.process_state() == 'T';
        }
        ASSERT_TRUE(stopped) << "not stopped within a second: state " << gor.process_state();
        gor.read_until_quiet(100ms, 2s);
        EXPECT_TRUE(gor.modes_restored()) << "the terminal given back before the stop";
        ASSERT_EQ(kill(-gor.pid(), SIGCONT), 0);
        EXPECT_TRUE(gor.read_until("\x1b[?1049h", 1s)) << "the screen taken again";
        gor.read_until_quiet(100ms, 2s);
        gor.clear_output();
        gor.resize(60, 20);
        EXPECT_TRUE(gor.read_until("80x25", 1s)) << "the resize answered while lp runs";
        gor.resize(80, 25);
        gor.type("<Esc>");
        const int status = gor.wait(3s);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << wait_status_text(status);
        EXPECT_TRUE(gone_within(spooler, 1s)) << "lp outlived gor";
    }
}

// ---- lp ends with gor ------------------------------------------------------

// A crash (here a crash signal sent from outside) ends gor from its handler;
// lp goes with it. The stand-in lp ignores SIGHUP, so that the hang-up the
// kernel sends as gor, the session leader here, goes is not what ends it.
TEST(PrintWait, ACrashLeavesNoLpBehind) {
    std::vector<int> crashes = {SIGABRT};
#ifndef __SANITIZE_ADDRESS__
    // Under AddressSanitizer its own handler reports these.
    crashes.insert(crashes.begin(), {SIGSEGV, SIGBUS});
#endif
    for (const int signal_number : crashes) {
        SCOPED_TRACE(strsignal(signal_number));
        LpWait run("trap '' HUP; exec sleep 1000");
        const pid_t spooler = run.start_printing();
        ASSERT_GT(spooler, 0);
        ASSERT_EQ(kill(run.gor().pid(), signal_number), 0);
        const int status = run.gor().wait(2s);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << wait_status_text(status);
        EXPECT_TRUE(gone_within(spooler, 1s)) << "lp outlived gor";
        EXPECT_TRUE(run.gor().modes_restored());
    }
}

// The orderly way out held up past the watchdog's time: a SIGTERM sets gor
// ending an lp that outlives the hang-up and does not end on SIGTERM (it
// notes it in the file term); just then gor is stopped, and continued a
// second later. The watchdog ends gor, and lp too.
TEST(PrintWait, AWayOutTheWatchdogTakesOverLeavesNoLpBehind) {
    LpWait run(
        "exec perl -e '$SIG{HUP} = \"IGNORE\"; $SIG{TERM} = sub { open(my $f, \">\", $ARGV[0]) };"
        " sleep 1 while 1' \"$(dirname \"$0\")/../term\"");
    const pid_t spooler = run.start_printing();
    ASSERT_GT(spooler, 0);
    const pid_t gor = run.gor().pid();
    ASSERT_EQ(kill(gor, SIGTERM), 0);
    // gor gives lp a moment after its SIGTERM before it kills it.
    const auto asked = std::chrono::steady_clock::now();
    while (!std::filesystem::exists(run.path() / "term") && std::chrono::steady_clock::now() - asked < 2s)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(kill(gor, SIGSTOP), 0);
    ASSERT_TRUE(std::filesystem::exists(run.path() / "term")) << "gor never asked lp to end";
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(kill(gor, SIGCONT), 0);
    const int status = run.gor().wait(2s);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << wait_status_text(status);
    EXPECT_TRUE(gone_within(spooler, 1s)) << "lp outlived gor";
    EXPECT_TRUE(run.gor().modes_restored());
}

}  // namespace
