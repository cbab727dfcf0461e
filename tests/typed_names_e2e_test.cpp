// Names typed as they are spelled, in the real gor: the table of
// tests/typed_names.txt typed (or pasted) in tmux and on a pty of our own, in
// a UTF-8 locale and in KOI8-R, a single-byte one; and the report of a name
// typed with the Cyrillic р, byte for byte that of the same name typed with
// the Latin p.
//
// Each name goes into the first-name field, Enter, and into the patronymic
// field again (shows_the_name, tests/support/typed_names.h).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/keys.h"
#include "tests/support/pty.h"
#include "tests/support/scripted_pc.h"
#include "tests/support/text.h"
#include "tests/support/tmux.h"
#include "tests/support/typed_names.h"

namespace {

using namespace std::chrono_literals;

const std::string title_marker = "Нажмите любую клавишу";
const std::string form_marker = "Хаpактеpистика планеты";

std::vector<std::string> rows_of(const std::string& text) {
    return screen_rows(text, 25);
}

// ---- tmux ----------------------------------------------------------------------

// Types or pastes the table's keys into the pane.
void enter_in_tmux(TmuxTerminal& terminal, const TypedName& name) {
    if (!name.pasted) {
        terminal.type(name.keys);
        return;
    }
    const std::filesystem::path file = terminal.work_directory() / "paste.txt";
    std::ofstream(file, std::ios::binary) << name.keys;
    ASSERT_TRUE(terminal.paste_file(file));
}

TEST(TypedNamesTmux, EachNameOfTheTableShowsItsFieldPlanetAndStatusLine) {
    for (const TypedName& name : typed_names()) {
        SCOPED_TRACE(name.keys + ": " + name.guards);
        TmuxTerminal terminal(80, 25);
        ASSERT_TRUE(terminal.wait_for_text(title_marker));
        terminal.type("<Enter>");
        ASSERT_TRUE(terminal.wait_for_text(form_marker));
        enter_in_tmux(terminal, name);
        terminal.type("<Enter>");
        enter_in_tmux(terminal, name);
        terminal.wait_until([&] { return bool(shows_the_name(rows_of(terminal.capture_text()), name)); });
        EXPECT_TRUE(shows_the_name(rows_of(terminal.capture_text()), name));
        terminal.type("<Esc>");
        ASSERT_TRUE(terminal.wait_for_exit());
        EXPECT_EQ(terminal.exit_status(), 0);
    }
}

// The report of a session with a name, in gor in tmux.
std::string report_in_tmux(const std::string& name) {
    TmuxTerminal terminal(80, 25);
    EXPECT_TRUE(terminal.wait_for_text(title_marker));
    terminal.type("<Enter>");
    EXPECT_TRUE(terminal.wait_for_text(form_marker));
    terminal.type(name + "<Enter><Up><Right>");
    EXPECT_TRUE(terminal.wait_for_text("Ю П И Т Е Р")) << terminal.capture_text();
    terminal.type("<F10>");
    EXPECT_TRUE(terminal.wait_until([&] { return !terminal.read_file("gor.rep").empty(); }));
    terminal.type("<Esc>");
    EXPECT_TRUE(terminal.wait_for_exit());
    EXPECT_EQ(terminal.exit_status(), 0);
    return terminal.read_file("gor.rep");
}

TEST(TypedNamesTmux, TheReportOfANameTypedWithTheCyrillicErIsThatOfTheLatinP) {
    expect_the_cyrillic_er_reports_as_the_latin_p(report_in_tmux);
}

// ---- A pty of our own, in a locale's character set -------------------------------

struct PtyLocale {
    const char* locale;
    const char* charset;  // the set gor speaks in it
};

void PrintTo(const PtyLocale& row, std::ostream* out) {
    *out << row.locale;
}

class TypedNamesPty : public ::testing::TestWithParam<PtyLocale> {
protected:
    void SetUp() override {
        if (!locale_installed(GetParam().locale))
            GTEST_SKIP() << "locale " << GetParam().locale << " is not installed (Debian: locales)";
    }

    std::string in_charset(const std::string& utf8) const {
        const std::string text = converted(utf8, "UTF-8", GetParam().charset);
        EXPECT_FALSE(text.empty()) << "iconv cannot write " << utf8 << " in " << GetParam().charset;
        return text;
    }

    // The table's keys as the terminal sends them: a typed text one character
    // a write, a pasted one in one write; Tab and Enter as their bytes.
    void enter(PtyProcess& gor, const TypedName& name) const {
        for (const KeyStep& step : key_steps(name.keys)) {
            if (step.kind != KeyStep::Kind::text) {
                ASSERT_EQ(step.kind, KeyStep::Kind::key);
                gor.write(std::string(1, static_cast<char>(step.code)));
                continue;
            }
            if (name.pasted) {
                gor.write(in_charset(step.text));
                continue;
            }
            for (std::size_t at = 0; at < step.text.size();) {
                const std::size_t start = at;
                next_code_point(step.text, at);
                gor.write(in_charset(step.text.substr(start, at - start)));
            }
        }
    }
};

TEST_P(TypedNamesPty, EachNameOfTheTableShowsItsFieldPlanetAndStatusLine) {
    const std::string charset = GetParam().charset;
    for (const TypedName& name : typed_names()) {
        SCOPED_TRACE(name.keys + ": " + name.guards);
        ScratchDirectory directory;
        PtyProcess gor(directory.path(), 80, 25,
                       {"TERM=xterm-256color", std::string("LC_ALL=") + GetParam().locale,
                        std::string("LANG=") + GetParam().locale});
        ASSERT_TRUE(gor.read_until(in_charset(title_marker), 5s)) << gor.output();
        gor.write("\r");
        ASSERT_TRUE(gor.read_until(in_charset(form_marker), 5s)) << gor.output();
        enter(gor, name);
        gor.write("\r");
        gor.read_until(in_charset(name.planet), 5s);  // the edit has ended (the screen check tells what came)
        enter(gor, name);
        gor.read_until_quiet(300ms, 5s);
        const std::string output = converted(gor.output(), charset, "UTF-8");
        ASSERT_FALSE(output.empty()) << "what gor wrote is not " << charset;
        EXPECT_TRUE(shows_the_name(screen_after(output, 80, 25), name));
        gor.write("\x1b");
        const int status = gor.wait(5s);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << wait_status_text(status);
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, TypedNamesPty,
                         ::testing::Values(PtyLocale{"C.UTF-8", "UTF-8"}, PtyLocale{"ru_RU.KOI8-R", "KOI8-R"}),
                         [](const ::testing::TestParamInfo<PtyLocale>& info) {
                             return std::string(info.param.charset[0] == 'U' ? "Utf8" : "Koi8r");
                         });

}  // namespace
