// Faults injected into the real gor: signals at every phase, a terminal that
// goes away, bursts of resizes, a report file that cannot be written, a
// printer that is missing or slow, a paste flood. After each, the terminal
// is usable, no report is lost, and the exit status tells how the run ended.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "platform/pc_keys.h"
#include "tests/support/pty.h"
#include "tests/support/scripted_pc.h"
#include "tests/support/tmux.h"

namespace {

namespace fs = std::filesystem;

// The tests find these markers in captured screen text. The form title mixes Latin p into Cyrillic
// words, so retyping it in pure Cyrillic gives other bytes that no longer match the program's
// text.
const std::string title_marker = "Нажмите любую клавишу";
const std::string form_marker = "Хаpактеpистика планеты";
const std::string viewer_hint = "F10-печать в файл";

// Waits for each screen before the next key, so that no key is sent ahead of the screen it is
// meant for. An ASSERT needs a void function and returns from this helper alone, not from the
// calling test.
void leave_title(TmuxTerminal& terminal) {
    ASSERT_TRUE(terminal.wait_for_text(title_marker));
    terminal.type("<Enter>");
    ASSERT_TRUE(terminal.wait_for_text(form_marker));
}

// Meant for after the exit. The format asks tmux for four flags in one string: "0 1 0 0" means the
// normal screen, a visible cursor and no mouse reporting. Both checks are EXPECT, so one failure
// does not hide the other.
void expect_restored(TmuxTerminal& terminal) {
    EXPECT_TRUE(terminal.terminal_modes_restored()) << "stty settings differ after the run";
    EXPECT_EQ(terminal.display("#{alternate_on} #{cursor_flag} #{mouse_any_flag} #{mouse_sgr_flag}"), "0 1 0 0")
        << "alternate screen, cursor, mouse reporting";
}

// Reads the peak resident size that Linux keeps per process, so a rise that was given back still
// counts. From a line like "VmHWM:  5120 kB", substr(6) drops the label and stol skips the blanks
// and stops before kB, giving 5120. The result is -1 when the file or the line is absent.
long peak_memory_kb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// One point of a run at which a signal is sent. The reach function drives a fresh terminal there
// from the title screen, and report_made chooses what gor.rep must hold afterwards.
struct Phase {
    const char* name;
    void (*reach)(TmuxTerminal&);
    bool report_made;  // a report went to gor.rep before the signal
};

void reach_title(TmuxTerminal& terminal) {
    ASSERT_TRUE(terminal.wait_for_text(title_marker));
}

void reach_name_field(TmuxTerminal& terminal) {
    leave_title(terminal);
    terminal.type("Ив");
    ASSERT_TRUE(terminal.wait_for_text("Ив"));
}

// Three Enters pass the three name fields and land in the day field, where 32 is above the limit
// of 31 and brings up the warning.
void reach_date_validation(TmuxTerminal& terminal) {
    leave_title(terminal);
    terminal.type("<Enter><Enter><Enter>32<Enter>");
    ASSERT_TRUE(terminal.wait_for_text("В месяце не более 31 дня !")) << terminal.capture_text();
}

// The file is polled after F10, because the key returns before the program has acted on it;
// without the wait the signal could come before the report.
void reach_viewer_after_report(TmuxTerminal& terminal) {
    leave_title(terminal);
    terminal.type("Иван<Right>");
    ASSERT_TRUE(terminal.wait_for_text("У Р А Н")) << terminal.capture_text();
    terminal.type("<F10>");
    ASSERT_TRUE(terminal.wait_until([&] { return !terminal.read_file("gor.rep").empty(); }));
}

// Goes through the viewer phase first, so gor.rep is already written when F9 asks about the
// printer. That is why this phase has report_made set.
void reach_printer_prompt(TmuxTerminal& terminal) {
    reach_viewer_after_report(terminal);
    terminal.type("<F9>");
    ASSERT_TRUE(terminal.wait_for_text("Пpовеpьте готовность пpинтеpа")) << terminal.capture_text();
}

TEST(FaultTest, SignalsAtEveryPhaseEndTheRunCleanly) {
    const Phase phases[] = {
        {"title screen", reach_title, false},
        {"name field", reach_name_field, false},
        {"date field in its validation loop", reach_date_validation, false},
        {"viewer after a report", reach_viewer_after_report, true},
        {"printer prompt", reach_printer_prompt, true},
    };
    for (const Phase& phase : phases) {
        // Five phases with three signals make 15 runs, each in a terminal of its own, since a
        // signal ends the program.
        for (const int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
            SCOPED_TRACE(std::string(phase.name) + ", " + strsignal(signal_number));
            TmuxTerminal terminal(80, 25);
            phase.reach(terminal);
            // Taken before the signal, so that the comparison below shows whether ending the run
            // rewrote, cut or created the report.
            const std::string report_before = terminal.read_file("gor.rep");
            ASSERT_EQ(kill(terminal.gor_pid(), signal_number), 0);
            ASSERT_TRUE(terminal.wait_for_exit());
            // The shell's convention for an end by signal: SIGHUP gives 129, SIGINT 130 and
            // SIGTERM 143.
            EXPECT_EQ(terminal.exit_status(), 128 + signal_number);
            expect_restored(terminal);
            const std::string report = terminal.read_file("gor.rep");
            EXPECT_EQ(report, report_before) << "the report file changed after the signal";
            if (phase.report_made) {
                EXPECT_GT(report.size(), 2000u);
                EXPECT_EQ(report.substr(report.size() - 2), "\r\n") << "the report is complete";
            } else {
                EXPECT_EQ(report, "");
            }
        }
    }
}

TEST(FaultTest, ATerminalThatGoesAwayInTheFormEndsTheRunAtOnce) {
    // Uses a bare pseudo-terminal instead of tmux, because the test itself must close the terminal
    // side while the program runs.
    ScratchDirectory directory;
    PtyProcess gor(directory.path(), 80, 25);
    ASSERT_TRUE(gor.read_until("Нажмите", std::chrono::seconds(5)));
    gor.type("<Enter>");
    ASSERT_TRUE(gor.read_until("Главная", std::chrono::seconds(5)));
    gor.write("Иван");
    // Takes in the output that the typed name causes, so the program has had time to be in the
    // name field when the terminal closes.
    gor.read_for(std::chrono::milliseconds(100));
    gor.close_terminal();
    const int status = gor.wait(std::chrono::seconds(3));
    ASSERT_NE(status, -1) << "still running after its terminal went away";
    // This is the raw wait status, not an exit code: the process must have died of SIGHUP itself,
    // and an ordinary exit with 129 would fail here.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << "wait status " << status;
}

// The same keys on the emulated PC give the screen the terminal must show.
std::vector<std::string> expected_screen(const std::vector<std::string>& names_typed, int downs_in_viewer) {
    ScratchDirectory directory;
    script_reset(true);
    script_key(key_enter);
    for (const std::string& name : names_typed) script_text(name);
    // A negative count stays in the form. Zero or more presses Right first to enter the viewer and
    // then Down that many times, so 0 and -1 give different screens.
    if (downs_in_viewer >= 0) {
        script_extended(scan_right);
        for (int i = 0; i < downs_in_viewer; ++i) script_extended(scan_down);
    }
    run_until_script_ends();
    return screen_rows(screen_text());
}

TEST(FaultTest, BurstsOfResizesLoseAndInventNoKey) {
    TmuxTerminal terminal(80, 25);
    leave_title(terminal);
    // The sizes mix larger terminals with ones too small for 80x25, among them 79x25 and 80x24,
    // which miss by a single column or row.
    const std::vector<std::pair<int, int>> sizes = {{60, 20}, {100, 30}, {79, 25}, {80, 24}, {120, 40}, {40, 10}};
    const std::string letters = "ИванПетpович";
    std::size_t next = 0;
    for (int round = 0; round < 3; ++round) {
        for (const auto& [columns, rows] : sizes) {
            terminal.resize(columns, rows);
            if (next < letters.size()) {
                // The string holds a Latin p among Cyrillic letters. A UTF-8 lead byte is C0h or
                // above and starts a two-byte letter here, while p is one byte, so a letter is
                // never cut in half.
                const std::size_t length = static_cast<unsigned char>(letters[next]) >= 0xC0 ? 2 : 1;
                terminal.type(letters.substr(next, length));
                next += length;
            }
        }
    }
    // Three rounds of six sizes give 18 turns for 12 letters, so the rest is empty here; it would
    // carry the tail of a string longer than 18 letters.
    terminal.type(letters.substr(next));
    terminal.resize(60, 20);
    ASSERT_TRUE(terminal.wait_for_text("80x25")) << "the message while too small";
    terminal.resize(80, 25);
    const std::vector<std::string> expected = expected_screen({letters}, -1);
    // Polls the whole screen, since the redraw after a resize takes time. A lost, doubled or
    // invented letter would leave the screens different until the wait runs out.
    ASSERT_TRUE(terminal.wait_until([&] { return screen_rows(terminal.capture_text()) == expected; }))
        << terminal.capture_text();

    // And while viewing: into the planet box, Down between resizes.
    terminal.type("<Right>");
    ASSERT_TRUE(terminal.wait_for_text(viewer_hint));
    for (const auto& [columns, rows] : sizes) {
        terminal.resize(columns, rows);
        terminal.type("<Down>");
    }
    terminal.resize(80, 25);
    // One Down went with each of the six sizes, so the emulated run presses Down six times too.
    const std::vector<std::string> viewing = expected_screen({letters}, static_cast<int>(sizes.size()));
    ASSERT_TRUE(terminal.wait_until([&] { return screen_rows(terminal.capture_text()) == viewing; }))
        << terminal.capture_text();
    terminal.type("<Esc>");
    ASSERT_TRUE(terminal.wait_for_exit());
    EXPECT_EQ(terminal.exit_status(), 0);
}

TEST(FaultTest, AFullDiskGivesTheWarningAndTheExitStatusOfTheFailedClose) {
    // A disk with no room: gor may create gor.rep but not write a byte to
    // it. (The limit's SIGXFSZ is ignored here, so that this is a full disk
    // alone.)
    TmuxTerminal terminal(80, 25, {}, nullptr, {"sh", "-c", "trap '' XFSZ; exec prlimit --fsize=0 \"$@\"", "sh"});
    leave_title(terminal);
    terminal.type("Иван<Right>");
    ASSERT_TRUE(terminal.wait_for_text("У Р А Н"));
    terminal.type("<F10>");
    ASSERT_TRUE(terminal.wait_for_text("Файл gor.rep не удалось записать !")) << terminal.capture_text();
    terminal.type("<Down>");
    ASSERT_TRUE(terminal.wait_for_text(viewer_hint)) << "the program goes on";
    terminal.type("<Esc>");
    ASSERT_TRUE(terminal.wait_for_exit());
    // An exit status keeps eight bits, so 255 is how -1 appears. The warning alone does not end
    // the run: the viewer came back and Esc was still needed.
    EXPECT_EQ(terminal.exit_status(), 255);
}

// A stand-in print spooler in its own directory, first on PATH.
std::string spooler_path(const fs::path& directory, const std::string& script) {
    fs::create_directories(directory);
    // The temporary stream closes at the end of this statement, so the script is complete and no
    // longer open for writing when it is run. The system directories stay on PATH for the cat,
    // sleep and dirname that the scripts call.
    std::ofstream(directory / "lp") << "#!/bin/sh\n" << script << "\n";
    fs::permissions(directory / "lp", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    return "PATH=" + directory.string() + ":/usr/bin:/bin";
}

TEST(FaultTest, APrinterMissingFailingOrSlowGivesTheWarningOrWaitsOnlyForTheJob) {
    struct Case {
        const char* name;
        const char* spooler;  // nullptr: no lp on PATH
        bool warning;
    };
    const Case cases[] = {
        {"missing", nullptr, true},
        {"failing", "cat >/dev/null; exit 1", true},
        {"slow to read", "sleep 1; cat > \"$(dirname \"$0\")/job\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The process id keeps test processes running side by side out of each other's directory.
        // It is emptied before each case, so a job file left by an earlier run cannot satisfy the
        // check below.
        const fs::path bin = fs::temp_directory_path() / ("gor-lp-" + std::to_string(getpid()));
        fs::remove_all(bin);
        const std::string path = c.spooler != nullptr ? spooler_path(bin, c.spooler) : "PATH=/nonexistent";
        TmuxTerminal terminal(80, 25, {path});
        leave_title(terminal);
        terminal.type("Иван<Right>");
        ASSERT_TRUE(terminal.wait_for_text("У Р А Н"));
        terminal.type("<F9>");
        ASSERT_TRUE(terminal.wait_for_text("Пpовеpьте готовность пpинтеpа"));
        const auto start = std::chrono::steady_clock::now();
        terminal.type("<Enter>");
        if (c.warning) {
            ASSERT_TRUE(terminal.wait_for_text("Пpинтеp недоступен, отчет не напечатан !")) << terminal.capture_text();
        } else {
            ASSERT_TRUE(terminal.wait_for_text(viewer_hint, 5000)) << terminal.capture_text();
            // The spooler sleeps one second before it reads, so a limit of four leaves room for a
            // slow machine and still catches a wait that goes on after the job.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << "no hang past the job";
            // The script writes the job beside itself, and peek gives EOF for a file that is
            // absent or empty, so this needs at least one byte delivered.
            EXPECT_NE(std::ifstream(bin / "job").peek(), EOF) << "the slow spooler got the job";
        }
        terminal.type("<Down><Esc>");
        ASSERT_TRUE(terminal.wait_for_exit());
        EXPECT_EQ(terminal.exit_status(), 0) << "the report file itself was fine";
        fs::remove_all(bin);
    }
}

TEST(FaultTest, AMegabytePastedIntoANameAndADateFieldLeavesItResponsiveWithFlatMemory) {
    TmuxTerminal terminal(80, 25);
    leave_title(terminal);
    const pid_t pid = terminal.gor_pid();
    // Read once the form is up, so that memory taken at startup is not counted as growth from the
    // paste.
    const long memory_before = peak_memory_kb(pid);

    // A megabyte of Cyrillic into the first-name field: letters 1 to 31 fill
    // cells 0 to 30, every later one overwrites cell 31.
    const fs::path paste = terminal.work_directory().parent_path() / "paste";
    std::string text;
    while (text.size() < (1u << 20)) text += "Иванов";
    // The text before it has no Я, so this letter in the last cell shows that the paste was read
    // to its end. The first 31 letters are five times "Иванов" and one more И.
    text += "Я";
    std::ofstream(paste, std::ios::binary) << text;
    ASSERT_TRUE(terminal.paste_file(paste));
    const std::string name = "ИвановИвановИвановИвановИвановИЯ";
    ASSERT_TRUE(terminal.wait_for_text(name, 30000)) << terminal.capture_text();
    terminal.type("<Enter><Enter><Enter>");

    // A megabyte of digits into the day field: the last cell takes each one.
    std::ofstream(paste, std::ios::binary) << "1" << std::string((1u << 20) - 2, '9') << "5";
    // The 1 fills the first cell, and the nines overwrite the second until the final 5 arrives.
    // The day reads 19 all through the paste and 15 only after the last byte.
    ASSERT_TRUE(terminal.paste_file(paste));
    ASSERT_TRUE(
        terminal.wait_until([&] { return terminal.capture_text().find("День:15") != std::string::npos; }, 30000))
        << terminal.capture_text();
    terminal.type("<Enter>");
    ASSERT_TRUE(terminal.wait_for_text("│ Венеpа     │")) << "day 15 alone gives Venus";
    // Two megabytes were pasted in all, so keeping the input in memory would push the peak over
    // this limit of one.
    EXPECT_LT(peak_memory_kb(pid) - memory_before, 1024) << "memory grew with the paste";

    const auto start = std::chrono::steady_clock::now();
    terminal.type("<Esc>");
    ASSERT_TRUE(terminal.wait_for_exit(3000)) << "Esc still answered at once";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(terminal.exit_status(), 0);
}

}  // namespace
