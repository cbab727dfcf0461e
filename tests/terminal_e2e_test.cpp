// The real gor in a real terminal (tmux): what a user sees, what the
// terminal is left as, and how the run ends.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/terminal/palette.h"
#include "tests/support/golden_screen.h"
#include "tests/support/pty.h"
#include "tests/support/scripted_pc.h"
#include "tests/support/tmux.h"

#include <sys/wait.h>

namespace {

// Runs the built gor and checks its screen, the state it leaves the terminal in and how it ends.
// The TerminalTest cases work through tmux and run once for each TERM listed at the end; the
// TerminalOnAPty cases that need exact bytes, timing, sizes or environments hold a pty themselves.
// A run waits for the title before it sends a key and for the form before it sends the next, since
// a key sent too early would race with the drawing. The modes and the exit status are read after
// the exit.
const std::string title_marker = "Нажмите любую клавишу";

// Call it after wait_for_exit, as the modes after the run are recorded only then. tmux can still
// answer, because the wrapper sleeps on in the pane once gor has ended.
void expect_terminal_restored(TmuxTerminal& terminal) {
    EXPECT_TRUE(terminal.terminal_modes_restored()) << "stty settings differ after the run";
    EXPECT_EQ(terminal.display("#{alternate_on}"), "0") << "still on the alternate screen";
    EXPECT_EQ(terminal.display("#{cursor_flag}"), "1") << "cursor left hidden";
    EXPECT_EQ(terminal.display("#{mouse_any_flag}"), "0") << "mouse motion reporting left on";
    EXPECT_EQ(terminal.display("#{mouse_sgr_flag}"), "0") << "SGR mouse encoding left on";
    EXPECT_EQ(terminal.capture_text().find("Ч И С Л О"), std::string::npos) << "the title is left on the screen";
}

// The terminal tests run under tmux's own TERM and under st's, whose keypad
// sends other sequences until it is put in the mode its terminfo describes.
class TerminalTest : public ::testing::TestWithParam<std::string> {
protected:
    std::vector<std::string> environment() const {
        // With no TERM given gor gets the one tmux sets, tmux-256color from the server's
        // configuration.
        if (GetParam().empty()) return {};
        return {"TERM=" + GetParam()};
    }
    // A skip in SetUp keeps the test's body from running. A system without infocmp is skipped too,
    // as the "yes" is then missing.
    void SetUp() override {
        if (!GetParam().empty() &&
            run_command("infocmp -1 '" + GetParam() + "' >/dev/null 2>&1 && echo yes") != "yes\n")
            GTEST_SKIP() << "no terminfo entry for " << GetParam() << " (Debian: ncurses-term)";
    }
};

TEST_P(TerminalTest, TitleScreenShowsItsCharactersAndColours) {
    const GoldenScreen golden = read_golden("title.screen");
    // At 80x25 there is nothing outside the screen to look at; 100x30 adds columns 80-99 and rows
    // 25-29, where anything gor paints shows as a background other than the default.
    for (const auto& [columns, rows] : {std::pair{80, 25}, std::pair{100, 30}}) {
        TmuxTerminal terminal(columns, rows, environment());
        ASSERT_TRUE(terminal.wait_for_text(title_marker)) << terminal.capture_text();
        const TerminalScreen screen = terminal.capture_screen();
        EXPECT_TRUE(terminal_shows_golden(screen, golden)) << columns << "x" << rows;
        // Outside the 80x25 cells the terminal keeps its default colours.
        for (std::size_t row = 0; row < screen.size(); ++row)
            for (std::size_t column = row < 25 ? 80 : 0; column < screen[row].size(); ++column)
                ASSERT_EQ(screen[row][column].background, -1) << "drawn outside the screen at " << row << "," << column;
        EXPECT_EQ(terminal.display("#{cursor_flag}"), "0") << "the cursor is hidden at the title";
    }
}

TEST_P(TerminalTest, AnArrowKeyLeavesTheTitleAndTheRunEndsCleanly) {
    TmuxTerminal terminal(80, 25, environment());
    ASSERT_TRUE(terminal.wait_for_text(title_marker));
    EXPECT_EQ(terminal.display("#{mouse_any_flag}"), "1") << "mouse motion reporting on while running";
    EXPECT_TRUE(std::filesystem::exists(terminal.work_directory() / "gor.rep")) << "created before the title";
    terminal.type("<Up>");
    // The p in "Хаpактеpистика" is the Latin letter, as in gor's own text. The search compares
    // bytes, so with the Cyrillic one it would find nothing and time out.
    ASSERT_TRUE(terminal.wait_for_text("Хаpактеpистика планеты")) << "the form follows the title";
    EXPECT_EQ(terminal.capture_text().find(title_marker), std::string::npos) << "nothing of the title is left";
    terminal.type("<Esc>");
    ASSERT_TRUE(terminal.wait_for_exit());
    EXPECT_EQ(terminal.exit_status(), 0);
    expect_terminal_restored(terminal);
    // Checked apart from the content, because read_file gives "" for a missing file as well.
    EXPECT_TRUE(std::filesystem::exists(terminal.work_directory() / "gor.rep"));
    EXPECT_EQ(terminal.read_file("gor.rep"), "");
}

TEST_P(TerminalTest, CtrlCTypedAtTheKeyboardIsAKey) {
    TmuxTerminal terminal(80, 25, environment());
    ASSERT_TRUE(terminal.wait_for_text(title_marker));
    // The key reaches gor's terminal as byte 3, which the kernel turns into SIGINT unless the
    // program has switched that off. A run ended by SIGINT would show status 130 here, not 0.
    terminal.send_keys({"C-c"});
    ASSERT_TRUE(terminal.wait_for_text("Хаpактеpистика планеты")) << "Ctrl+C leaves the title like any key";
    // The same key again, now in a field that takes letters: the warning proves that gor received
    // it as a key.
    terminal.send_keys({"C-c"});
    ASSERT_TRUE(terminal.wait_for_text("Пеpейдите на pусский шpифт"))
        << "in a name field Ctrl+C is a key that is no letter";
    terminal.type("<Esc>");
    ASSERT_TRUE(terminal.wait_for_exit());
    EXPECT_EQ(terminal.exit_status(), 0) << "Ctrl+C is no signal";
}

TEST_P(TerminalTest, SignalsFromOutsideEndTheRunWithTheTerminalRestored) {
    for (const int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
        TmuxTerminal terminal(80, 25, environment());
        ASSERT_TRUE(terminal.wait_for_text(title_marker));
        // The signal goes to gor's own pid, not to the process group, so the wrapper shell lives
        // on to record the modes and the status.
        ASSERT_EQ(kill(terminal.gor_pid(), signal_number), 0);
        ASSERT_TRUE(terminal.wait_for_exit()) << strsignal(signal_number);
        // The shell reports death by a signal as 128 plus its number: 143 for SIGTERM, 129 for
        // SIGHUP, 130 for SIGINT.
        EXPECT_EQ(terminal.exit_status(), 128 + signal_number) << "ended by the signal itself";
        expect_terminal_restored(terminal);
        EXPECT_TRUE(std::filesystem::exists(terminal.work_directory() / "gor.rep"));
    }
}

TEST_P(TerminalTest, ATerminalTooSmallShowsAMessageUntilItIsLargeEnough) {
    TmuxTerminal terminal(60, 20, environment());
    ASSERT_TRUE(terminal.wait_for_text("80x25")) << terminal.capture_text();
    EXPECT_EQ(terminal.capture_text().find(title_marker), std::string::npos);
    // No key is sent after this, so the title has to come from the change of size alone.
    terminal.resize(80, 25);
    ASSERT_TRUE(terminal.wait_for_text(title_marker)) << terminal.capture_text();
    EXPECT_TRUE(terminal_shows_golden(terminal.capture_screen(), read_golden("title.screen")));
}

TEST_P(TerminalTest, WaitingForAKeyCostsNoCpu) {
    TmuxTerminal terminal(80, 25, environment());
    ASSERT_TRUE(terminal.wait_for_text(title_marker));
    const std::string stat_path = "/proc/" + std::to_string(terminal.gor_pid()) + "/stat";
    // Fields 14 and 15 of the stat line are the user and system time in clock ticks. Splitting at
    // blanks finds them as long as the program's name, field 2, has no blank in it.
    auto cpu_ticks = [&] {
        std::ifstream in(stat_path);
        std::string field;
        long ticks = 0;
        for (int index = 1; in >> field && index <= 15; ++index)
            if (index == 14 || index == 15) ticks += std::stol(field);  // utime, stime
        return ticks;
    };
    const long before = cpu_ticks();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // At the usual 100 ticks a second, 2 ticks are 20 ms of the second slept; a busy loop would
    // use close to 100.
    EXPECT_LE(cpu_ticks() - before, 2) << "the program spins while it waits";
}

TEST_P(TerminalTest, AReportFileThatCannotBeCreatedGivesExitStatus255) {
    TmuxTerminal terminal(80, 25, environment(), [](const std::filesystem::path& work) {
        // A directory in the file's place makes creating it fail for every user, root included,
        // which taking away write permission would not.
        std::filesystem::create_directory(work / "gor.rep");
    });
    // The failure does not stop the run: title and form work as usual, and only the exit status
    // tells of it.
    ASSERT_TRUE(terminal.wait_for_text(title_marker)) << "the program runs all the same";
    terminal.type("<Enter>");
    ASSERT_TRUE(terminal.wait_for_text("Хаpактеpистика планеты"));
    terminal.type("<Esc>");
    ASSERT_TRUE(terminal.wait_for_exit());
    EXPECT_EQ(terminal.exit_status(), 255);
}

TEST(TerminalOnAPty, ATerminalThatGoesAwayEndsTheRunAtOnce) {
    ScratchDirectory directory;
    PtyProcess gor(directory.path(), 80, 25);
    ASSERT_TRUE(gor.read_until("Нажмите", std::chrono::seconds(5))) << gor.output();
    gor.close_terminal();
    const int status = gor.wait(std::chrono::seconds(3));
    // Here -1 stands for a process that has not ended within the time given.
    ASSERT_NE(status, -1) << "still running after its terminal went away";
    // The raw wait status tells a death by SIGHUP from an ordinary exit with code 129, which a
    // shell's status would show as the same number.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << "wait status " << status;
    EXPECT_TRUE(std::filesystem::exists(directory.path() / "gor.rep"));
}

// The message of a terminal too small fits its width: the words wrapped,
// none lost, no line longer than the terminal is wide.
TEST(TerminalOnAPty, TheTooSmallMessageFitsEveryWidth) {
    // Counts the bytes that do not have the form 10xxxxxx, one for each character: "окно" is 8
    // bytes and 4 characters.
    auto characters = [](const std::string& utf8) {
        std::size_t count = 0;
        for (const char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return count;
    };
    for (const int width : {79, 60, 59, 40, 24, 12}) {
        SCOPED_TRACE(std::to_string(width) + " columns");
        ScratchDirectory directory;
        PtyProcess gor(directory.path(), width, 20);
        ASSERT_TRUE(gor.read_until("x20)", std::chrono::seconds(5))) << gor.output();
        // The Russian half of the message ends in "x20)" too, so the wait above may return before
        // the English half has come; this reads on until the output pauses.
        gor.read_until_quiet(std::chrono::milliseconds(100), std::chrono::seconds(5));
        const std::vector<std::string> screen = screen_after(gor.output(), width, 20);
        std::string words;
        for (const std::string& row : screen) {
            EXPECT_LE(characters(row), static_cast<std::size_t>(width)) << row;
            // Joining the rows with single spaces undoes the wrapping, so a word lost, repeated or
            // split between rows makes the text differ from the one expected below.
            if (!row.empty()) words += (words.empty() ? "" : " ") + row;
        }
        const std::string size = std::to_string(width) + "x20";
        EXPECT_EQ(words, "gor: окно терминала мало, нужно не менее 80x25 (сейчас " + size +
                             ") gor: the terminal is too small, it needs 80x25 (now " + size + ")");
    }
}

// Starts gor on a pty and leaves the title for the first-name field.
void reach_the_form(PtyProcess& gor) {
    // A failed ASSERT leaves only this function, and the calling test goes on with its own steps.
    ASSERT_TRUE(gor.read_until("Нажмите", std::chrono::seconds(5))) << gor.output();
    gor.write("\r");
    ASSERT_TRUE(gor.read_until("Главная", std::chrono::seconds(5))) << gor.output();
    // Lets the form finish drawing, so that the bytes sent next, some with gaps of milliseconds,
    // meet a program that is waiting for keys.
    gor.read_until_quiet(std::chrono::milliseconds(50), std::chrono::seconds(2));
}

// An Esc typed while the mouse moves: the next motion report comes a few
// milliseconds later, or in the same read, and the Esc must end the run all
// the same; so must an Esc with a key right behind it.
TEST(TerminalOnAPty, EscWithAReportOrAKeyCloseBehindEndsTheRun) {
    struct Case {
        const char* after;
        int delay_ms;
        const char* fault;
    };
    // In these reports 35 is motion (32) with no button held (3), followed by the column and the
    // row.
    const Case cases[] = {
        {"\x1b[<35;40;12M", 0, "a motion report in the same read"},
        {"\x1b[<35;40;12M", 5, "a motion report 5 ms later"},
        {"\x1b[<35;41;12M", 15, "a motion report 15 ms later"},
        {"\x1b[C", 0, "Right typed fast after the Esc"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.fault);
        ScratchDirectory directory;
        PtyProcess gor(directory.path(), 80, 25);
        reach_the_form(gor);
        if (row.delay_ms == 0) {
            // One write, so that both parts can come in a single read. With Right the bytes are
            // ESC ESC [ C, and the first ESC must still count as a key of its own.
            gor.write(std::string("\x1b") + row.after);
        } else {
            gor.write("\x1b");
            std::this_thread::sleep_for(std::chrono::milliseconds(row.delay_ms));
            gor.write(row.after);
        }
        const int status = gor.wait(std::chrono::seconds(2));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << wait_status_text(status);
    }
}

// ESCDELAY, as ncurses programs read it: how long the rest of a sequence may
// take after its ESC (a slow link), in milliseconds; 25 without it.
TEST(TerminalOnAPty, EscDelayFromTheEnvironmentJoinsASlowSequence) {
    struct Case {
        const char* escdelay;  // nullptr: not set
        int gap_ms;
        bool ends;
        const char* fault;
    };
    // The gap of 80 ms lies between the default of 25 and the 300 set, so the same bytes are Left
    // in the first row and Esc in the next two. The last row's 600 ms is past even the longer
    // limit.
    const Case cases[] = {
        {"300", 80, false, "ESC [D with 80 ms between is Left under ESCDELAY=300"},
        {nullptr, 80, true, "without ESCDELAY the ESC is Esc after 25 ms, as before"},
        {"x", 80, true, "a value that is no number leaves the default"},
        {"300", 600, true, "past ESCDELAY the ESC is Esc"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.fault);
        ScratchDirectory directory;
        PtyOptions options;
        if (row.escdelay != nullptr) options.environment.push_back(std::string("ESCDELAY=") + row.escdelay);
        PtyProcess gor(directory.path(), 80, 25, options);
        reach_the_form(gor);
        gor.write("\x1b");
        std::this_thread::sleep_for(std::chrono::milliseconds(row.gap_ms));
        gor.write("[D");
        // In the row that must not end, this wait has to run out: a status of -1 is the expected
        // result there.
        const int status = gor.wait(std::chrono::milliseconds(700));
        if (row.ends) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << wait_status_text(status);
        } else {
            EXPECT_EQ(status, -1) << "the form is gone: " << wait_status_text(status);
            // Shows that gor was still reading keys and not merely hanging. With nothing behind it
            // this ESC becomes Esc after the 300 ms, well within the 2 seconds.
            gor.write("\x1b");
            EXPECT_NE(gor.wait(std::chrono::seconds(2)), -1) << "a lone Esc still ends it";
        }
    }
}

// A terminal gor cannot use is refused with what is wrong and what to do:
// TERM unset or empty, a name without a terminfo entry, too few descriptors
// for the wake-up pipes or for reading the entry.
TEST(TerminalOnAPty, ATerminalThatCannotBeUsedIsRefusedWithTheReason) {
    struct Case {
        std::vector<std::string> environment;
        long open_files;
        const char* said;
        const char* fault;
    };
    // Each text is searched for within the output, so the start of a message is enough.
    std::vector<Case> cases = {
        {{}, 0, "gor: TERM is not set, so the terminal's kind is not known: set it", "TERM unset"},
        {{"TERM="}, 0, "gor: TERM is not set", "TERM empty"},
        {{"TERM=no-such-terminal"},
         0,
         "gor: there is no terminfo entry for the terminal \"no-such-terminal\"",
         "a name terminfo does not know"},
    };
#ifndef __SANITIZE_ADDRESS__
    // Under AddressSanitizer the loader needs descriptors of its own first.
    cases.push_back({{"TERM=xterm-256color"},
                     3,
                     "gor: cannot make the pipes that signals wake it with: Too many open files",
                     "no descriptor left for the pipes"});
    // A limit of 7 allows descriptors 0 to 6: the three standard ones and four more, enough for
    // two pipes but not for a file opened after them. The limit of 3 above leaves none even for
    // the first pipe.
    cases.push_back({{"TERM=xterm-256color"},
                     7,
                     "gor: cannot read the terminfo entry of the terminal \"xterm-256color\": Too many open files",
                     "no descriptor left to read the terminfo entry"});
#endif
    for (const Case& row : cases) {
        SCOPED_TRACE(row.fault);
        ScratchDirectory directory;
        PtyOptions options;
        options.environment = row.environment;
        options.environment.push_back("PATH=/usr/bin:/bin");
        // Without this the TERM of whoever runs the tests could reach gor, and the case with TERM
        // unset would test nothing.
        options.only_given_environment = true;
        options.open_files_limit = row.open_files;
        PtyProcess gor(directory.path(), 80, 25, options);
        const int status = gor.wait(std::chrono::seconds(3));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << wait_status_text(status);
        EXPECT_NE(gor.output().find(row.said), std::string::npos) << gor.output();
        // The refusal has to come before the report file is created, so a refused run leaves the
        // directory as it was.
        EXPECT_FALSE(std::filesystem::exists(directory.path() / "gor.rep")) << "nothing started";
    }
}

// A terminal that does not know its size (a serial line: 0x0) is taken as
// LINES and COLUMNS say, else as 80x25.
TEST(TerminalOnAPty, AWindowOfNoSizeIsTakenFromTheEnvironmentOr80x25) {
    struct Case {
        std::vector<std::string> environment;
        const char* shown;
        const char* fault;
    };
    // The second row's size is too small on purpose, as the message then repeats the size gor
    // took. In the last row terminfo's 24 lines would be one short of the 25 needed, so the title
    // appears only if they are not used.
    const Case cases[] = {
        {{"TERM=xterm-256color"}, "Нажмите", "no size anywhere: 80x25, the title"},
        {{"TERM=xterm-256color", "LINES=20", "COLUMNS=60"}, "(now 60x20)", "LINES and COLUMNS are the size"},
        {{"TERM=vt100"}, "Нажмите", "not terminfo's 80x24 either"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.fault);
        ScratchDirectory directory;
        PtyProcess gor(directory.path(), 0, 0, row.environment);
        EXPECT_TRUE(gor.read_until(row.shown, std::chrono::seconds(5))) << gor.output();
        // Only ends the run; how it exits is not checked here.
        gor.write("\x1b");
        gor.wait(std::chrono::seconds(2));
    }
}

TEST(TerminalOnAPty, StandardInputThatIsNoTerminalIsRefused) {
    // run_command collects standard output alone, so the error output is joined to it. The echo
    // after the semicolon runs whatever gor's result, which puts message and status in one string.
    const std::string output = run_command(std::string("'") + GOR_BINARY + "' </dev/null 2>&1; echo status=$?");
    EXPECT_EQ(output, "gor: standard input is not a terminal\nstatus=1\n");
}

INSTANTIATE_TEST_SUITE_P(Terms, TerminalTest, ::testing::Values(std::string(), std::string("st-256color")),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // Test names may hold only letters, digits and underscores, hence no
                             // hyphens. Every TERM that is not empty gets the same name here, so a
                             // third one in the list needs a name of its own, as duplicates are
                             // refused.
                             return info.param.empty() ? std::string("tmux_256color") : std::string("st_256color");
                         });

}  // namespace
