// Signals and the terminal, on the real gor on a pseudo-terminal of the
// test's own: every signal that ends the run ends it by itself, whatever gor
// waits on (a terminal that stopped reading, a storm of other signals); a
// stop gives the terminal back and a continue draws it all again; output
// reaches a terminal left non-blocking whole; a huge window costs nothing; a
// file-size limit is a failed write, not a death.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "platform/pc_keys.h"
#include "tests/support/pty.h"
#include "tests/support/scripted_pc.h"

namespace {

using namespace std::chrono_literals;

const std::string title_marker = "Нажмите";
const std::string form_marker = "Главная";
// xterm-256color's sequences, as gor sends them there.
const std::string mouse_off = "\x1b[?1003l";
const std::string alternate_screen_on = "\x1b[?1049h";
const std::string alternate_screen_off = "\x1b[?1049l";
const std::string cursor_shown = "\x1b[?25h";
const std::string keypad_normal = "\x1b[?1l\x1b>";

// The screen the emulated PC shows after the title is left and the name typed.
std::vector<std::string> form_with_name(const std::string& name) {
    ScratchDirectory directory;
    script_reset(true);
    script_key(key_enter);
    if (!name.empty()) script_text(name);
    run_until_script_ends();
    return screen_rows(screen_text());
}

// Starts gor, leaves the title and types the name.
void reach_form(PtyProcess& gor, const std::string& name) {
    ASSERT_TRUE(gor.read_until(title_marker, 5s)) << gor.output();
    gor.type("<Enter>");
    ASSERT_TRUE(gor.read_until(form_marker, 5s)) << gor.output();
    gor.write(name);
    gor.read_until_quiet(150ms, 5s);
}

// The next letter of letters from next on (one UTF-8 character), moving next
// past it; "" once all are taken.
std::string take_letter(const std::string& letters, std::size_t& next) {
    if (next >= letters.size()) return "";
    const std::size_t length = static_cast<unsigned char>(letters[next]) >= 0xC0 ? 2 : 1;
    const std::string letter = letters.substr(next, length);
    next += length;
    return letter;
}

// Esc on the form ends the run well: exit status 0, the terminal's modes back.
void leave_with_esc(PtyProcess& gor) {
    gor.type("<Esc>");
    const int status = gor.wait(3s);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << wait_status_text(status);
    EXPECT_TRUE(gor.modes_restored());
}

// Full redraws, one after the other, that a terminal not reading cannot take:
// the output buffer of the pseudo-terminal fills and gor's writes meet it.
void fill_the_terminal(PtyProcess& gor) {
    for (int round = 0; round < 60; ++round) {
        gor.resize(round % 2 == 0 ? 100 : 80, round % 2 == 0 ? 30 : 25);
        std::this_thread::sleep_for(5ms);
    }
    std::this_thread::sleep_for(300ms);
}

// The terminal filled and from then on not read, the signal sent: within
// bound gor ends by it, the terminal's modes given back all the same.
void expect_the_signal_ends_it_unread(PtyProcess& gor, int signal_number, std::chrono::milliseconds bound,
                                      const char* when) {
    fill_the_terminal(gor);
    ASSERT_EQ(gor.wait(0ms, false), -1) << "gor ended before the signal";
    ASSERT_EQ(kill(gor.pid(), signal_number), 0);
    const int status = gor.wait(bound, false);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
        << wait_status_text(status) << when << ", its terminal not reading";
    EXPECT_TRUE(gor.modes_restored()) << "the terminal's modes are given back without waiting for it";
}

// The signals whose default ends the process: gor ends by each, after giving
// the terminal back, in order (from the input loop) or from the handler (a
// crash), so that the end is the signal's still.
std::vector<int> signals_that_end() {
    std::vector<int> all = {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2,
                            SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR,  SIGABRT};
#ifndef __SANITIZE_ADDRESS__
    // Under AddressSanitizer its own handler reports these.
    all.insert(all.end(), {SIGSEGV, SIGBUS, SIGILL, SIGFPE});
#endif
    return all;
}

// ---- Signals that end the run ----------------------------------------------

TEST(SignalsEndTheRun, EachEndsItByItselfWithTheTerminalGivenBack) {
    for (const int signal_number : signals_that_end()) {
        SCOPED_TRACE(strsignal(signal_number));
        ScratchDirectory directory;
        PtyProcess gor(directory.path(), 80, 25);
        reach_form(gor, "Иван");
        gor.clear_output();
        ASSERT_EQ(kill(gor.pid(), signal_number), 0);
        const int status = gor.wait(2s);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << wait_status_text(status);
        EXPECT_TRUE(gor.modes_restored()) << "the terminal left in gor's modes";
        for (const std::string& sequence : {mouse_off, keypad_normal, cursor_shown, alternate_screen_off})
            EXPECT_NE(gor.output().find(sequence), std::string::npos) << "not sent at the end: " << sequence.substr(1);
    }
}

TEST(SignalsEndTheRun, ATerminalThatStoppedReadingHoldsNoSignalOff) {
    for (const int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGUSR1}) {
        SCOPED_TRACE(strsignal(signal_number));
        ScratchDirectory directory;
        PtyProcess gor(directory.path(), 80, 25);
        reach_form(gor, "Иван");
        expect_the_signal_ends_it_unread(gor, signal_number, 1s, " a second after the signal");
    }
}

// The flags of gor's standard output (its open file description), as
// /proc shows them; -1 when they cannot be read.
long output_flags(pid_t process) {
    std::ifstream fdinfo("/proc/" + std::to_string(process) + "/fdinfo/1");
    for (std::string line; std::getline(fdinfo, line);)
        if (line.rfind("flags:", 0) == 0) return std::stol(line.substr(6), nullptr, 8);
    return -1;
}

// gor run as another user than the terminal's owner cannot open the terminal
// again by its name (mode 620, as a pane's pty of another user's tmux is) and
// writes to its standard output, which blocks: a terminal that stops reading
// must still not hold off a signal, nor a crash's own restoring write; and
// the standard output keeps the flags it was found with.
TEST(SignalsEndTheRun, ATerminalThatCouldNotBeOpenedAgainHoldsNoSignalOff) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run gor as another user";
    constexpr int nobody = 65534;
    for (const int signal_number : {SIGTERM, SIGHUP, SIGABRT}) {
        SCOPED_TRACE(strsignal(signal_number));
        ScratchDirectory directory;
        PtyOptions options;
        options.user = nobody;
        PtyProcess gor(directory.path(), 80, 25, options);
        reach_form(gor, "Иван");
        const long flags = output_flags(gor.pid());
        ASSERT_NE(flags, -1);
        EXPECT_EQ(flags & O_NONBLOCK, 0) << "the standard output left non-blocking while gor waits for a key";
        expect_the_signal_ends_it_unread(gor, signal_number, 1500ms, " after the signal");
    }
}

// A parent may start gor with signals blocked; every signal gor answers is
// unblocked, the real-time ones too.
TEST(SignalsEndTheRun, SignalsBlockedByTheParentAreAnsweredAllTheSame) {
    for (const int signal_number : {SIGRTMIN, SIGRTMIN + 3, SIGRTMAX, SIGTERM, SIGUSR1}) {
        SCOPED_TRACE("signal " + std::to_string(signal_number));
        ScratchDirectory directory;
        PtyOptions options;
        options.blocked_signals = {SIGRTMIN, SIGRTMIN + 3, SIGRTMAX, SIGTERM, SIGUSR1, SIGWINCH};
        PtyProcess gor(directory.path(), 80, 25, options);
        reach_form(gor, "Иван");
        gor.clear_output();
        ASSERT_EQ(kill(gor.pid(), signal_number), 0);
        const int status = gor.wait(2s);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << wait_status_text(status);
        EXPECT_TRUE(gor.modes_restored());
    }
}

TEST(SignalsEndTheRun, AStormOfResizesLosesNoSignal) {
    ScratchDirectory directory;
    PtyProcess gor(directory.path(), 80, 25);
    reach_form(gor, "Иван");
    const auto end = std::chrono::steady_clock::now() + 1s;
    long sent = 0;
    while (std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < 2000; ++i, ++sent) kill(gor.pid(), SIGWINCH);
        gor.read_for(0ms);
    }
    ASSERT_EQ(kill(gor.pid(), SIGTERM), 0);
    const int status = gor.wait(2s);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
        << wait_status_text(status) << " after " << sent << " SIGWINCH and a SIGTERM";
    EXPECT_TRUE(gor.modes_restored());
}

// ---- Output ----------------------------------------------------------------

TEST(TerminalOutputReachesIt, ANonBlockingTerminalGetsEveryCell) {
    ScratchDirectory directory;
    PtyOptions options;
    options.non_blocking = true;
    PtyProcess gor(directory.path(), 80, 25, options);
    reach_form(gor, "");
    // Full redraws and letters typed while nothing is read: gor's writes
    // meet a full terminal again and again.
    const std::string letters = "ИванПетpович";
    std::size_t next = 0;
    for (int round = 0; round < 60; ++round) {
        gor.resize(round % 2 == 0 ? 81 : 80, 25);
        if (round % 5 == 0)
            gor.write(take_letter(letters, next));  // a few letters: the input side never fills, nothing is read
        std::this_thread::sleep_for(5ms);
    }
    gor.write(letters.substr(next));
    gor.resize(80, 25);
    std::this_thread::sleep_for(300ms);
    gor.read_until_quiet(300ms, 20s);
    EXPECT_TRUE(same_screen(screen_after(gor.output(), 80, 25), form_with_name(letters)));
}

TEST(TerminalOutputReachesIt, AHugeWindowCostsNoMemory) {
    ScratchDirectory directory;
    PtyProcess gor(directory.path(), 80, 25);
    ASSERT_TRUE(gor.read_until(title_marker, 5s));
    const long baseline_kb = gor.peak_memory_kb();
    gor.clear_output();
    gor.resize(5000, 5000);
    ASSERT_TRUE(gor.read_until(title_marker, 5s)) << "drawn again at the new size";
    gor.read_until_quiet(200ms, 5s);
    EXPECT_LT(gor.peak_memory_kb() - baseline_kb, 4096) << "kilobytes more for a 5000x5000 window";

    PtyProcess huge(directory.path(), 5000, 5000);
    ASSERT_TRUE(huge.read_until(title_marker, 5s));
    EXPECT_LT(huge.peak_memory_kb() - baseline_kb, 4096) << "kilobytes more when started at 5000x5000";
}

// ---- Stops -----------------------------------------------------------------

bool wait_for_state(PtyProcess& gor, bool stopped) {
    for (int round = 0; round < 200; ++round) {
        if ((gor.process_state() == 'T') == stopped) return true;
        gor.read_for(10ms);
    }
    return false;
}

// A stop sent from outside (a shell's kill -TSTP), or Ctrl+Z typed, as in
// every full-screen program: the key itself never reaches the form.
TEST(Stops, AStopGivesTheTerminalBackAndAContinueDrawsItAllAgain) {
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "Ctrl+Z typed" : "SIGTSTP sent");
        ScratchDirectory directory;
        PtyOptions options;
        options.job_control = true;
        PtyProcess gor(directory.path(), 80, 25, options);
        reach_form(gor, "Иван");
        gor.clear_output();
        if (typed) gor.write("\x1a");
        else ASSERT_EQ(kill(gor.pid(), SIGTSTP), 0);
        ASSERT_TRUE(wait_for_state(gor, true)) << "not stopped";
        gor.read_until_quiet(100ms, 2s);
        EXPECT_TRUE(gor.modes_restored()) << "the shell gets its modes back while gor is stopped";
        for (const std::string& sequence : {mouse_off, keypad_normal, cursor_shown, alternate_screen_off})
            EXPECT_NE(gor.output().find(sequence), std::string::npos)
                << "not sent before the stop: " << sequence.substr(1);

        gor.resize(100, 30);
        gor.resize(80, 25);
        const std::size_t before_continue = gor.output().size();
        ASSERT_EQ(kill(gor.pid(), SIGCONT), 0);
        ASSERT_TRUE(wait_for_state(gor, false));
        gor.read_until_quiet(200ms, 5s);
        EXPECT_NE(gor.output().find(alternate_screen_on, before_continue), std::string::npos)
            << "the screen taken again";
        EXPECT_FALSE(gor.modes_restored()) << "gor's modes again";
        EXPECT_TRUE(same_screen(screen_after(gor.output().substr(before_continue), 80, 25), form_with_name("Иван")))
            << "the whole screen drawn again";
        leave_with_esc(gor);
    }
}

TEST(Stops, AStopTheKernelRefusesLeavesTheScreenDrawn) {
    // gor as the session leader: its process group is orphaned and the
    // kernel does not stop it; it gives the terminal back and takes it again.
    ScratchDirectory directory;
    PtyProcess gor(directory.path(), 80, 25);
    reach_form(gor, "Иван");
    ASSERT_EQ(kill(gor.pid(), SIGTSTP), 0);
    std::this_thread::sleep_for(200ms);
    gor.read_until_quiet(200ms, 5s);
    EXPECT_NE(gor.process_state(), 'T');
    EXPECT_TRUE(same_screen(screen_after(gor.output(), 80, 25), form_with_name("Иван")));
    gor.write("ов");
    gor.read_until_quiet(200ms, 5s);
    EXPECT_TRUE(same_screen(screen_after(gor.output(), 80, 25), form_with_name("Иванов"))) << "keys still reach it";
}

TEST(Stops, StopsResizesAndKeysForTwoSecondsCrashNothingAndLoseNoKey) {
    const std::string letters = "ИванПетpович";
    const std::pair<int, int> sizes[] = {{80, 25}, {100, 30}, {60, 20}, {81, 26}, {200, 60}, {79, 25}};
    for (unsigned run = 1; run <= 4; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        ScratchDirectory directory;
        PtyOptions options;
        options.job_control = true;
        PtyProcess gor(directory.path(), 80, 25, options);
        reach_form(gor, "");
        std::mt19937 random(run);
        std::size_t next = 0;
        const auto end = std::chrono::steady_clock::now() + 2s;
        while (std::chrono::steady_clock::now() < end) {
            switch (random() % 4) {
                case 0: kill(gor.pid(), SIGTSTP); break;
                case 1: kill(gor.pid(), SIGCONT); break;
                case 2: {
                    const auto& [columns, rows] = sizes[random() % std::size(sizes)];
                    gor.resize(columns, rows);
                    break;
                }
                default: gor.write(take_letter(letters, next));
            }
            gor.read_for(std::chrono::milliseconds(random() % 8));
        }
        gor.write(letters.substr(next));
        gor.resize(80, 25);
        kill(gor.pid(), SIGCONT);
        ASSERT_TRUE(wait_for_state(gor, false));
        gor.read_until_quiet(300ms, 10s);
        const int status = gor.wait(0ms);
        ASSERT_EQ(status, -1) << wait_status_text(status);
        EXPECT_TRUE(same_screen(screen_after(gor.output(), 80, 25), form_with_name(letters)));
        leave_with_esc(gor);
    }
}

// ---- A file-size limit -----------------------------------------------------

TEST(FileSizeLimit, IsAFailedWriteWithItsWarningAndExitStatus) {
    ScratchDirectory directory;
    PtyOptions options;
    options.file_size_limit = 4096;  // ulimit -f 4: one report fits, two do not
    PtyProcess gor(directory.path(), 80, 25, options);
    reach_form(gor, "Иван");
    gor.type("<Right>");  // into the planet's text
    ASSERT_TRUE(gor.read_until("F10", 5s));
    gor.type("<F10>");
    gor.read_until_quiet(200ms, 5s);
    gor.type("<F10>");
    gor.read_until_quiet(300ms, 5s);
    ASSERT_EQ(gor.wait(0ms), -1) << wait_status_text(gor.wait(0ms));
    const std::vector<std::string> screen = screen_after(gor.output(), 80, 25);
    EXPECT_NE(screen.at(24).find("Файл gor.rep не удалось записать !"), std::string::npos) << screen.at(24);
    gor.type("<Down>");
    gor.read_until_quiet(200ms, 5s);
    gor.type("<Esc>");
    const int status = gor.wait(3s);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << wait_status_text(status);
    EXPECT_TRUE(gor.modes_restored());
}

}  // namespace
