// A whole session typed on a keyboard, given to GOR.EXE in DOSBox and to the
// Linux program: the title key, the three names in Cyrillic, the birth date,
// the planet boxes, two reports to the file and Esc. DOSBox runs in its own
// window on a virtual X display (Xvfb) and gets the keys as real keystrokes
// (xdotool), through its keyboard, the BIOS and DOS, with the Russian layout
// of keyb ru 866: Left Alt+Right Shift switches to Cyrillic, Left Alt+Left
// Shift back to Latin, as a user does for the Latin p that the names are
// written with. KEYRUN.COM (tests/dos/keyrun.S) runs GOR.EXE and keeps the
// screen at the latest key read, the one that takes the Esc. The window and
// the typing are tests/support/dosbox_window.
//
// Checked: GOR.REP byte for byte against the gor.rep of the same keys on the
// emulated PC, and the DOS screen before the Esc (characters, attributes,
// cursor) against the Linux program's video memory at the same point.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/emulated/emulated_pc.h"
#include "tests/support/dosbox_window.h"
#include "tests/support/scripted_pc.h"
#include "tests/support/typed_names.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The session, from the title's key to the two reports of the birth-time
// box's text; the system's names write р as a Latin p.
const std::string session =
    "<Enter>Иван<Enter>Петpович<Enter>Сидоpов<Enter>15<Enter>6<Enter>1990<Enter>12<Enter><Right><F10><F10>";

// The same session on the emulated PC.
void script_session(bool with_escape) {
    script_reset(true);
    script_keys(session + (with_escape ? "<Esc>" : ""));
}

std::uint16_t word_at(const std::string& bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[offset]) |
                                      (static_cast<std::uint8_t>(bytes[offset + 1]) << 8));
}

// A 4000-byte screen as the golden form (characters, then attributes).
std::string form_of(const std::string& screen) {
    pc_power_on();
    for (std::size_t i = 0; i < 4000; ++i) pc_memory[0xB8000 + i] = static_cast<std::uint8_t>(screen[i]);
    return screen_golden_form();
}

// Why GOR.EXE cannot be run in a DOSBox window here, or nothing.
std::string what_a_dosbox_window_lacks() {
    if (std::string(GOR_DOS_DIR).empty()) return "this build has no DOS programs (they need g++)";
    const std::string missing = DosboxWindow::missing_tool();
    if (!missing.empty()) return missing + " is not installed (apt-get install dosbox xvfb xdotool)";
    return "";
}

// GOR.EXE under KEYRUN.COM in a DOSBox window, waiting at its title for real
// keystrokes.
class DosSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string missing = what_a_dosbox_window_lacks();
        if (!missing.empty()) GTEST_SKIP() << missing;
    }

    ScratchDirectory directory;
    DosboxWindow dosbox;
};

TEST_F(DosSessionTest, TypedSessionGivesTheLinuxReportFileAndScreen) {
    const fs::path dir = directory.path();
    std::ofstream(dir / "GOR.REP") << "a report of an earlier run\r\n";
    const auto start = Clock::now();
    ASSERT_TRUE(dosbox.start(GOR_DOS_DIR, dir));
    const auto typing = Clock::now();

    ASSERT_TRUE(dosbox.display().type(session + "<Esc>")) << "xdotool failed";
    ASSERT_TRUE(dosbox.wait_for_the_end());
    EXPECT_TRUE(dosbox.ended_by_itself());
    const auto end = Clock::now();
    const auto milliseconds = [](Clock::duration d) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    };
    std::cout << "Xvfb and DOSBox up in " << milliseconds(typing - start) << " ms, the session typed and run in "
              << milliseconds(end - typing) << " ms\n";

    // What KEYRUN.COM recorded: seven slots while the program ran (the last
    // one the screen at the Esc's key read), and the end.
    const std::string run = directory.read("KEYRUN.OUT");
    ASSERT_EQ(run.size(), 16u + 8 * 4096) << "KEYRUN.COM's record; DOSBox's log:\n" << directory.read("dosbox.log");
    ASSERT_EQ(run.substr(0, 2), "KR");
    EXPECT_EQ(word_at(run, 2), 0) << "GOR.EXE was started";
    EXPECT_EQ(word_at(run, 4), 0) << "exit status 0, ended normally";
    const std::size_t before_escape = 16 + 6 * 4096;
    const std::string dos_screen = run.substr(before_escape, 4000);
    const std::uint16_t dos_cursor_type = word_at(run, before_escape + 4000);
    const std::uint16_t dos_cursor_position = word_at(run, before_escape + 4002);
    const std::string dos_report = directory.read("GOR.REP");

    // The Linux program on the same keys: up to the Esc, and the whole session.
    ScratchDirectory linux_directory;
    script_session(false);
    run_until_script_ends();
    const std::string linux_screen(reinterpret_cast<const char*>(pc_memory + 0xB8000), 4000);
    const PcCursor linux_cursor = pc_cursor();
    script_session(true);
    ASSERT_EQ(run_scripted_program(), 0);
    const std::string linux_report = linux_directory.read("gor.rep");

    ASSERT_NE(linux_report.find(cp866_bytes("Сидоpов")), std::string::npos) << "the Linux report names the person";
    EXPECT_TRUE(dos_report == linux_report) << "GOR.REP (" << dos_report.size() << " bytes) differs from gor.rep ("
                                            << linux_report.size() << " bytes); GOR.REP:\n"
                                            << utf8_text(dos_report);
    EXPECT_TRUE(dos_screen == linux_screen) << "GOR.EXE shows before the Esc:\n"
                                            << form_of(dos_screen) << "the Linux program shows:\n"
                                            << form_of(linux_screen);
    EXPECT_EQ(dos_cursor_type, (linux_cursor.first_line << 8) | linux_cursor.last_line);
    EXPECT_EQ(dos_cursor_position, (linux_cursor.row << 8) | linux_cursor.column);
}

// What a DOSBox user does first: a click in the window, at the title, to
// give DOSBox the mouse. DOSBox's driver reset keeps the press, which must
// not come to the form as Enter. Then Ctrl+C, Ctrl+S and Ctrl+P in the
// first-name field: in DOSBox they reach the program as the keys 3, 19 and
// 16 (DOS's key test acts on none of them), each read by its own key read,
// and the field answers each with its warning, as the Linux program does.
TEST_F(DosSessionTest, AClickAtTheTitleIsNoEnterAndCtrlKeysArriveAsKeys) {
    ASSERT_TRUE(dosbox.start(GOR_DOS_DIR, directory.path()));
    XDisplay& display = dosbox.display();
    ASSERT_TRUE(display.xdotool({"mousemove", "--window", dosbox.window(), "320", "200"}));
    ASSERT_TRUE(display.xdotool({"click", "1"}));
    std::this_thread::sleep_for(200ms);
    const std::string keys[] = {"x", "<Ctrl+C>", "<Ctrl+S>", "<Ctrl+P>"};
    ASSERT_TRUE(display.type(keys[0] + keys[1] + keys[2] + keys[3] + "<Esc>", 100ms));
    ASSERT_TRUE(dosbox.wait_for_the_end());
    EXPECT_TRUE(dosbox.ended_by_itself());

    // KEYRUN.COM's record: a snapshot at each of the five key reads, one at the end.
    const std::string run = directory.read("KEYRUN.OUT");
    ASSERT_GE(run.size(), 16u) << "KEYRUN.COM's record; DOSBox's log:\n" << directory.read("dosbox.log");
    EXPECT_EQ(word_at(run, 4), 0) << "exit status 0, ended normally";
    const std::uint16_t snapshots = word_at(run, 8);
    EXPECT_EQ(snapshots, 6) << "each of the five keys has a read of its own";
    auto screen_at_read = [&](std::size_t read) { return run.substr(16 + read * 4096, 4000); };

    // The Linux program at the same reads: after x, and after each control key.
    ScratchDirectory linux_directory;
    for (std::size_t read = 1; read < 5 && read < snapshots; ++read) {
        SCOPED_TRACE("at key read " + std::to_string(read + 1));
        script_reset(true);
        for (std::size_t key = 0; key < read; ++key) script_keys(keys[key]);
        run_until_script_ends();
        const std::string linux_screen(reinterpret_cast<const char*>(pc_memory + 0xB8000), 4000);
        const std::string dos_screen = screen_at_read(read);
        EXPECT_TRUE(dos_screen == linux_screen) << "GOR.EXE shows:\n"
                                                << form_of(dos_screen) << "the Linux program shows:\n"
                                                << form_of(linux_screen);
    }
}

// The rows of a DOS screen (4000 bytes, characters and attributes) as UTF-8
// text, as a terminal shows them.
std::vector<std::string> rows_of(const std::string& screen) {
    std::vector<std::string> rows;
    for (std::size_t row = 0; row < 25; ++row) {
        std::string characters;
        for (std::size_t column = 0; column < 80; ++column) characters += screen[(row * 80 + column) * 2];
        rows.push_back(utf8_text(characters));
    }
    return rows;
}

// GOR.EXE in a window of its own, the keys typed, and the end awaited; what
// KEYRUN.COM recorded, or "" (with the failure added) when it did not run.
std::string run_in_window(const fs::path& directory, const std::string& keys) {
    DosboxWindow dosbox;
    const ::testing::AssertionResult started = dosbox.start(GOR_DOS_DIR, directory);
    if (!started) {
        ADD_FAILURE() << started.message();
        return "";
    }
    EXPECT_TRUE(dosbox.display().type(keys)) << "xdotool failed";
    EXPECT_TRUE(dosbox.wait_for_the_end());
    EXPECT_TRUE(dosbox.ended_by_itself());
    std::ifstream in(directory / "KEYRUN.OUT", std::ios::binary);
    std::string run((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (run.size() != 16u + 8 * 4096) {
        ADD_FAILURE() << "KEYRUN.COM's record is " << run.size() << " bytes";
        return "";
    }
    EXPECT_EQ(word_at(run, 4), 0) << "exit status 0, ended normally";
    return run;
}

// The names of tests/typed_names.txt typed through keyb ru 866 (the р on the
// H key, ё on `, as a Russian keyboard has them; the pasted name typed, as
// DOSBox pastes nothing): into the first-name field, Enter, into the
// patronymic field, Esc. The screen at the Esc's key read shows the name,
// its planet and the status line. One DOSBox run a row, each a test of its
// own.
class DosTypedNameTest : public ::testing::TestWithParam<TypedName> {
protected:
    void SetUp() override {
        const std::string missing = what_a_dosbox_window_lacks();
        if (!missing.empty()) GTEST_SKIP() << missing;
    }

    ScratchDirectory directory;
};

TEST_P(DosTypedNameTest, ShowsItsFieldPlanetAndStatusLine) {
    const TypedName& name = GetParam();
    SCOPED_TRACE(name.keys + ": " + name.guards);
    const std::string run = run_in_window(directory.path(), "<Enter>" + name.keys + "<Enter>" + name.keys + "<Esc>");
    ASSERT_FALSE(run.empty());
    const std::string at_escape = run.substr(16 + 6 * 4096, 4000);
    EXPECT_TRUE(shows_the_name(rows_of(at_escape), name));
}

INSTANTIATE_TEST_SUITE_P(TypedNames, DosTypedNameTest, ::testing::ValuesIn(typed_names()),
                         [](const ::testing::TestParamInfo<TypedName>& info) {
                             return "row" + std::to_string(info.index + 1);
                         });

// The report of a name typed with the Cyrillic р on the Russian layout is
// byte for byte that of the same name typed with the Latin p.
TEST_F(DosSessionTest, TheReportOfANameTypedWithTheCyrillicErIsThatOfTheLatinP) {
    expect_the_cyrillic_er_reports_as_the_latin_p([](const std::string& name) {
        ScratchDirectory run_directory;
        run_in_window(run_directory.path(), "<Enter>" + name + "<Enter><Up><Right><F10><Esc>");
        return run_directory.read("GOR.REP");
    });
}

}  // namespace
