// The real gor in the terminals and locales people run it in: the colours
// of each kind of terminfo entry (256, 16 and 8 colours), GNU screen, and
// the character set of the locale (UTF-8, KOI8-R, and the C locale, where
// gor speaks UTF-8 all the same).
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "platform/emulated/emulated_pc.h"
#include "platform/pc_keys.h"
#include "platform/terminal/palette.h"
#include "tests/support/golden_screen.h"
#include "tests/support/pty.h"
#include "tests/support/scripted_pc.h"
#include "tests/support/text.h"
#include "tests/support/tmux.h"

namespace {

using namespace std::chrono_literals;

const std::string title_marker = "Нажмите любую клавишу";
const std::string form_marker = "Хаpактеpистика планеты";

bool terminfo_has(const std::string& name) {
    return run_command("infocmp -1 '" + name + "' >/dev/null 2>&1 && echo yes") == "yes\n";
}

// ---- Colours by terminfo entry ---------------------------------------------

struct TerminalKind {
    const char* term;
    int colours;  // what its terminfo entry offers
    const char* fault;
};

void PrintTo(const TerminalKind& kind, std::ostream* out) {
    *out << kind.term;
}

class TerminalKinds : public ::testing::TestWithParam<TerminalKind> {};

TEST_P(TerminalKinds, TitleScreenInTheColoursTheTerminalHas) {
    const TerminalKind& kind = GetParam();
    if (!terminfo_has(kind.term)) GTEST_SKIP() << "no terminfo entry for " << kind.term << " (Debian: ncurses-term)";
    const GoldenScreen golden = read_golden("title.screen");
    TmuxTerminal terminal(80, 25, {std::string("TERM=") + kind.term});
    ASSERT_TRUE(terminal.wait_for_text(title_marker)) << terminal.capture_text();
    EXPECT_TRUE(terminal_shows_golden(terminal.capture_screen(), golden, kind.colours))
        << kind.term << " (" << kind.fault << ")";
    // The keys of that terminfo entry reach the program too.
    terminal.type("<Enter>");
    ASSERT_TRUE(terminal.wait_for_text(form_marker));
    // The form's frame to its last cell, the bottom-right one included, and
    // nothing scrolled.
    const TerminalScreen form = terminal.capture_screen();
    const GoldenScreen form_golden = read_golden("form.screen");
    ASSERT_GE(form.size(), 25u);
    EXPECT_TRUE(form[24].size() >= 80 && form[24][79].text == form_golden.characters[24][79])
        << "the bottom-right cell is not drawn";
    EXPECT_EQ(form[0].size() >= 80 ? form[0][0].text : "", form_golden.characters[0][0]) << "the screen scrolled";
    terminal.type("<Esc>");
    ASSERT_TRUE(terminal.wait_for_exit());
    EXPECT_EQ(terminal.exit_status(), 0);
}

// A terminal without colours whose terminfo strings carry padding ("$<2>"):
// the padding is a delay, never text on the screen.
TEST(TerminalWithoutColours, ShowsTheTitleAndTheFormWithoutPaddingOnTheScreen) {
    if (!terminfo_has("vt100")) GTEST_SKIP() << "no terminfo entry for vt100 (Debian: ncurses-base)";
    TmuxTerminal terminal(80, 25, {"TERM=vt100"});
    ASSERT_TRUE(terminal.wait_for_text(title_marker)) << terminal.capture_text();
    EXPECT_EQ(terminal.capture_text().find("$<"), std::string::npos) << terminal.capture_text();
    terminal.type("<Enter>");
    ASSERT_TRUE(terminal.wait_for_text(form_marker));
    terminal.type("Иван<Enter>");
    ASSERT_TRUE(terminal.wait_for_text("┤ Уpан       ├")) << terminal.capture_text();
    const std::string screen = terminal.capture_text();
    EXPECT_EQ(screen.find("$<"), std::string::npos) << screen;
    EXPECT_NE(screen.find("╚═══════            <Enter>, Стpелки - выбоp; <Esc> - выход"), std::string::npos) << screen;
    terminal.type("<Esc>");
    ASSERT_TRUE(terminal.wait_for_exit());
    EXPECT_EQ(terminal.exit_status(), 0);
}

// The cells of a screen in reverse video, as "row,column" words.
std::vector<std::string> reverse_cells(const TerminalScreen& screen) {
    std::vector<std::string> cells;
    for (std::size_t row = 0; row < screen.size(); ++row)
        for (std::size_t column = 0; column < screen[row].size(); ++column)
            if (screen[row][column].reverse) cells.push_back(std::to_string(row) + "," + std::to_string(column));
    return cells;
}

std::vector<std::string> span_cells(int row, int column, int width) {
    std::vector<std::string> cells;
    for (int at = column; at < column + width; ++at) cells.push_back(std::to_string(row) + "," + std::to_string(at));
    return cells;
}

// Without colours the focus stands out alone: reverse video is the focused
// field's or box's, nothing else's; and where the terminal cannot hide its
// cursor, the cursor stands where the PC's is, not on
// the status line where the last cell was written (neither vt100 nor
// xterm-mono has civis).
TEST(TerminalWithoutColours, TheFocusAloneIsInReverseAndTheCursorIsThePcs) {
    for (const std::string term : {"vt100", "xterm-mono"}) {
        SCOPED_TRACE(term);
        if (!terminfo_has(term)) GTEST_SKIP() << "no terminfo entry for " << term;
        TmuxTerminal terminal(80, 25, {"TERM=" + term});
        ASSERT_TRUE(terminal.wait_for_text(title_marker)) << terminal.capture_text();
        terminal.type("<Enter>");
        ASSERT_TRUE(terminal.wait_for_text(form_marker));
        ASSERT_TRUE(terminal.wait_until([&] {
            return reverse_cells(terminal.capture_screen()) == span_cells(3, 9, 32);
        })) << "the first-name field, focused, alone in reverse";
        terminal.type("Иван<Enter><Up><Right>");
        ASSERT_TRUE(terminal.wait_for_text("У Р А Н")) << terminal.capture_text();
        ASSERT_TRUE(terminal.wait_until([&] {
            return reverse_cells(terminal.capture_screen()) == span_cells(3, 44, 11);
        })) << "the planet box, focused, alone in reverse";
        // Neither entry can hide the cursor (no civis).
        ScratchDirectory directory;
        script_reset(true);
        script_keys("<Enter>Иван<Enter><Up><Right>");
        run_until_script_ends();
        const PcCursor cursor = pc_cursor();
        EXPECT_FALSE(cursor.visible);
        EXPECT_EQ(terminal.display("#{cursor_x},#{cursor_y}"),
                  std::to_string(cursor.column) + "," + std::to_string(cursor.row))
            << "the cursor where the PC has it";
        terminal.type("<Esc>");
        ASSERT_TRUE(terminal.wait_for_exit());
        EXPECT_EQ(terminal.exit_status(), 0);
    }
}

// A terminal that cannot place its cursor cannot show the screen: gor says
// so and does not start.
TEST(TerminalWithoutCursorMoves, IsRefusedWithAReason) {
    if (!terminfo_has("dumb")) GTEST_SKIP() << "no terminfo entry for dumb";
    TmuxTerminal terminal(80, 25, {"TERM=dumb"});
    ASSERT_TRUE(terminal.wait_for_exit());
    EXPECT_EQ(terminal.exit_status(), 1);
    EXPECT_NE(terminal.capture_text().find("gor: the terminal \"dumb\" cannot move its cursor"), std::string::npos)
        << terminal.capture_text();
    EXPECT_FALSE(std::filesystem::exists(terminal.work_directory() / "gor.rep")) << "nothing started";
}

// A terminal without an alternate screen gets its screen cleared at the end,
// so the form does not stay behind in the shell.
TEST(TerminalWithoutAlternateScreen, IsLeftClearedAtTheEnd) {
    if (!terminfo_has("ansi")) GTEST_SKIP() << "no terminfo entry for ansi";
    TmuxTerminal terminal(80, 25, {"TERM=ansi"});
    ASSERT_TRUE(terminal.wait_for_text(title_marker)) << terminal.capture_text();
    terminal.type("<Enter>");
    ASSERT_TRUE(terminal.wait_for_text(form_marker));
    terminal.type("<Esc>");
    ASSERT_TRUE(terminal.wait_for_exit());
    EXPECT_EQ(terminal.exit_status(), 0);
    const std::string screen = terminal.capture_text();
    EXPECT_EQ(screen.find("Ч И С Л О"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Планета"), std::string::npos) << screen;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Terms, TerminalKinds, ::testing::Values(
    TerminalKind{"xterm-256color", 256, "the 256-colour palette's nearest colours"},
    TerminalKind{"xterm-16color",  16,  "bright colours as the terminal's own bright ones, never bold"},
    TerminalKind{"xterm",          8,   "eight colours: the bright foregrounds as bold"},
    TerminalKind{"linux",          8,   "the Linux console: eight colours, bright as bold, no 256 colours"},
    TerminalKind{"screen",         8,   "GNU screen's entry: eight colours"},
    TerminalKind{"st-256color",    256, "st: 256 colours, its keypad put in application mode"},
    TerminalKind{"ansi",           8,   "margins that wrap at once: the bottom-right cell drawn by insertion, no scroll"}),
    [](const ::testing::TestParamInfo<TerminalKind>& info) {
        std::string name = info.param.term;
        for (char& c : name) if (c == '-') c = '_';
        return name;
    });
// clang-format on

// ---- st: the keypad in the mode terminfo says ---------------------------------

// st sends other sequences for Del and Ctrl+End with its keypad in normal
// mode (CSI P, CSI J) than in application mode (CSI 3 ~, CSI 1;5F), the mode
// its terminfo entry describes: gor puts the keypad in that mode (smkx) and
// back at the end (rmkx), and a date field gets the keys st then sends.
TEST(StTerminal, TheKeypadInApplicationModeGivesDelAndCtrlEndInADateField) {
    if (!terminfo_has("st-256color")) GTEST_SKIP() << "no terminfo entry for st-256color (Debian: ncurses-term)";
    ScratchDirectory directory;
    PtyProcess gor(directory.path(), 80, 25, {"TERM=st-256color"});
    ASSERT_TRUE(gor.read_until(title_marker, 5s)) << gor.output();
    EXPECT_NE(gor.output().find("\x1b[?1h\x1b="), std::string::npos) << "st's smkx not sent";
    gor.write("\r");
    ASSERT_TRUE(gor.read_until(form_marker, 5s));
    gor.write("\r\r\r");  // through the three names to the day
    gor.read_until_quiet(100ms, 5s);
    gor.write("12");
    gor.read_until_quiet(100ms, 5s);
    for (const char* key : {"\x1b[1~", "\x1b[3~", "\x1b[1;5F"}) {  // Home, Del, Ctrl+End as st sends them now
        gor.write(key);
        gor.read_until_quiet(100ms, 5s);
    }
    gor.write("7");
    gor.read_until_quiet(150ms, 5s);

    script_reset(true);
    for (int i = 0; i < 4; ++i) script_key(key_enter);
    script_text("12");
    script_extended(scan_home);
    script_extended(scan_delete);
    script_extended(scan_ctrl_end, true);
    script_text("7");
    run_until_script_ends();
    EXPECT_EQ(screen_after(gor.output(), 80, 25), screen_rows(screen_text()));

    gor.clear_output();
    gor.write("\x1b");
    const int status = gor.wait(5s);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    EXPECT_NE(gor.output().find("\x1b[?1l\x1b>"), std::string::npos) << "st's rmkx not sent at the end";
}

// ---- GNU screen --------------------------------------------------------------

struct ScreenWindow {
    const char* encoding;  // the window's, as screen names it
    const char* locale;    // gor's
};

void PrintTo(const ScreenWindow& window, std::ostream* out) {
    *out << window.encoding << " window";
}

class GnuScreen : public ::testing::TestWithParam<ScreenWindow> {};

// gor in a GNU screen window, screen in tmux: screen converts between the
// window's character set and its UTF-8 display, in both directions.
TEST_P(GnuScreen, ShowsTheScreenReadsTheKeysAndEndsAtTheFirstEsc) {
    const ScreenWindow& window = GetParam();
    if (run_command("command -v screen").empty()) GTEST_SKIP() << "GNU screen is not installed (Debian: screen)";
    if (!locale_installed(window.locale)) GTEST_SKIP() << "locale " << window.locale << " is not installed";
    ScratchDirectory scratch;
    const std::filesystem::path rc = scratch.path() / "screenrc";
    // autodetach off: when tmux goes away screen ends gor instead of keeping it.
    std::ofstream(rc) << "startup_message off\nautodetach off\ndefencoding " << window.encoding << "\n";
    TmuxTerminal terminal(
        80, 25, {"SCREENDIR=" + (scratch.path() / "sockets").string(), std::string("LC_ALL=") + window.locale}, nullptr,
        {"screen", "-U", "-q", "-c", rc.string()});
    ASSERT_TRUE(terminal.wait_for_text(title_marker)) << terminal.capture_text();
    EXPECT_NE(terminal.capture_text().find("┌─┘║"), std::string::npos) << "the banner's frames\n"
                                                                       << terminal.capture_text();
    terminal.type("<Enter>");
    ASSERT_TRUE(terminal.wait_for_text(form_marker)) << terminal.capture_text();
    terminal.type("Иван<Enter>");
    ASSERT_TRUE(terminal.wait_for_text("Уpан")) << "Иван sums to 17, Uranus\n" << terminal.capture_text();
    // screen keeps a lone Esc to itself while the mouse is reported; gor
    // leaves the mouse off there, so one Esc ends it.
    terminal.type("<Esc>");
    EXPECT_TRUE(terminal.wait_for_exit(3000)) << "one Esc did not end gor under screen\n" << terminal.capture_text();
}

// GNU screen as Debian configures it has no alternate screen: leaving it does
// nothing there, and only a clear at the end keeps the last form from
// staying above the shell's prompt.
TEST(GnuScreenWithoutAlternateScreen, LeavesNoFormBehind) {
    if (run_command("command -v screen").empty()) GTEST_SKIP() << "GNU screen is not installed (Debian: screen)";
    ScratchDirectory scratch;
    const std::filesystem::path rc = scratch.path() / "screenrc";
    std::ofstream(rc) << "startup_message off\nautodetach off\naltscreen off\n";
    TmuxTerminal terminal(
        80, 25, {"SCREENDIR=" + (scratch.path() / "sockets").string(), "LC_ALL=C.UTF-8"}, nullptr,
        {"screen", "-U", "-q", "-c", rc.string(), "sh", "-c", "\"$0\"; echo gor-ended; exec sleep 100000"});
    ASSERT_TRUE(terminal.wait_for_text(title_marker)) << terminal.capture_text();
    terminal.type("<Enter>");
    ASSERT_TRUE(terminal.wait_for_text(form_marker)) << terminal.capture_text();
    terminal.type("<Esc>");
    ASSERT_TRUE(terminal.wait_for_text("gor-ended")) << terminal.capture_text();
    const std::string screen = terminal.capture_text();
    EXPECT_EQ(screen.find("Ч И С Л О"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Планета"), std::string::npos) << screen;
}

INSTANTIATE_TEST_SUITE_P(Windows, GnuScreen,
                         ::testing::Values(ScreenWindow{"utf8", "C.UTF-8"}, ScreenWindow{"koi8-r", "ru_RU.KOI8-R"}),
                         [](const ::testing::TestParamInfo<ScreenWindow>& info) {
                             return std::string(info.param.encoding[0] == 'u' ? "Utf8" : "Koi8r");
                         });

// ---- Locales: the bytes gor writes and reads -----------------------------------

struct LocaleCase {
    const char* locale;
    const char* charset;  // what gor must speak in it
    const char* fault;
};

void PrintTo(const LocaleCase& row, std::ostream* out) {
    *out << row.locale;
}

class Locales : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(Locales, ScreenAndKeysInTheLocalesCharacterSet) {
    const LocaleCase& row = GetParam();
    if (!locale_installed(row.locale))
        GTEST_SKIP() << "locale " << row.locale << " is not installed (Debian: locales; localedef makes it)";
    SCOPED_TRACE(std::string(row.locale) + ": " + row.fault);
    auto in_charset = [&](const std::string& utf8) {
        const std::string text = converted(utf8, "UTF-8", row.charset);
        EXPECT_FALSE(text.empty()) << "iconv cannot write " << utf8 << " in " << row.charset;
        return text;
    };
    const bool utf8 = std::string(row.charset) == "UTF-8";
    ScratchDirectory directory;
    PtyProcess gor(directory.path(), 60, 20,
                   {"TERM=xterm-256color", std::string("LC_ALL=") + row.locale, std::string("LANG=") + row.locale,
                    "PATH=/nonexistent"});

    // The message of a terminal too small, in the locale's set too.
    ASSERT_TRUE(gor.read_until(in_charset("окно терминала мало"), 5s)) << gor.output();
    gor.resize(80, 25);
    ASSERT_TRUE(gor.read_until(in_charset(title_marker), 5s)) << "title in " << row.charset << "\n" << gor.output();
    EXPECT_NE(gor.output().find(in_charset("┌─┘║")), std::string::npos) << "the frames in " << row.charset;
    EXPECT_NE(gor.output().find(in_charset("╘═╝")), std::string::npos) << "the double frames in " << row.charset;
    if (!utf8) {
        EXPECT_EQ(gor.output().find(title_marker), std::string::npos) << "written in UTF-8 all the same";
    }

    gor.write("\r");
    ASSERT_TRUE(gor.read_until(in_charset(form_marker), 5s)) << gor.output();
    gor.clear_output();
    gor.write(in_charset("Иван") + "\r");
    ASSERT_TRUE(gor.read_until(in_charset("Уpан"), 5s))
        << "the letters typed in " << row.charset << " are counted: Иван sums to 17, Uranus\n"
        << gor.output();
    // The line after the end, in the locale's set too: F9 without lp,
    // answered with Esc.
    gor.write("\x1b[A\x1b[C\x1b[20~");
    ASSERT_TRUE(gor.read_until(in_charset("готовность"), 5s)) << gor.output();
    gor.clear_output();
    gor.write("\x1b");
    const int status = gor.wait(5s);
    ASSERT_NE(status, -1) << "still running after Esc";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    EXPECT_NE(gor.output().find(in_charset("gor: последний отчет не напечатан: lp не удалось запустить\r\n")),
              std::string::npos)
        << "the line after the end in " << row.charset << "\n"
        << gor.output();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Sets, Locales, ::testing::Values(
    LocaleCase{"C.UTF-8",      "UTF-8",  "a UTF-8 locale is kept"},
    LocaleCase{"ru_RU.UTF-8",  "UTF-8",  "a Russian UTF-8 locale is kept"},
    LocaleCase{"ru_RU.KOI8-R", "KOI8-R", "KOI8-R holds every letter and frame: screen and keys in KOI8-R"},
    LocaleCase{"C",            "UTF-8",  "the C locale: UTF-8 all the same, never question marks"},
    LocaleCase{"POSIX",        "UTF-8",  "POSIX is the C locale"}),
    [](const ::testing::TestParamInfo<LocaleCase>& info) {
        std::string name;
        for (const char* c = info.param.locale; *c != 0; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });
// clang-format on

}  // namespace
