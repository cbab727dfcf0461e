// The report to "gor.rep": its records byte for byte, the header once per
// run, the block of every report, the file flushed after each report, and
// the warning when the file cannot take it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/form_state.h"
#include "app/report.h"
#include "app/viewer.h"
#include "numerology/texts.h"
#include "platform/emulated/emulated_pc.h"
#include "platform/terminal/lp_printer.h"
#include "screen/vid.h"
#include "tests/support/golden_screen.h"
#include "tests/support/keys.h"
#include "tests/support/scripted_pc.h"

namespace {

constexpr PlanetNumber moon = 2;     // 31 lines
constexpr PlanetNumber saturn = 7;   // 21 lines
constexpr PlanetNumber vulcan = 11;  // 14 lines

// Several letters are the Latin p in place of the Cyrillic one, and the comparison is by bytes:
// retyping the text in pure Cyrillic would break it.
const std::string viewer_hint = " Стpелки-пpосмотp текста, F9-печать на пpинтеp, F10-печать в файл ";
// The spaces bring the warning to the 66 characters of the hint (16 + 34 + 16), so either text
// fully covers the other.
const std::string file_warning = "                Файл gor.rep не удалось записать !                ";

// 32 letters (the small р typed as the Latin p, as the name field takes it).
const std::string name_of_32 = "Абвгдежзийклмнопpстуфхцчшщъыьэюя";

// CP866 takes one byte a letter, so 32 letters are 32 bytes. The converted name must be shorter
// than the field, so that a zero is left to end it.
void set_name(char (&field)[name_text_bytes], const std::string& utf8) {
    const std::string bytes = cp866_bytes(utf8);
    // Clearing the whole field first ends the name with zeros and removes the tail of a longer one
    // set before.
    std::memset(field, 0, sizeof field);
    std::memcpy(field, bytes.data(), bytes.size());
}

// Sets the number and its name slot together so that they agree; number 0 means no planet and
// shows as a blank column in the report.
void set_planet(PlanetNumber& number, PlanetSlot& slot, PlanetNumber value) {
    number = value;
    planet_name(value, slot);
}

// The planet's block as a report after the first writes it to the file.
std::string file_block(const std::string& heading_bytes, PlanetNumber number) {
    // The text tables are indexed by planet_index, not by the planet number: text_first gives the
    // planet's first line in text_lines, text_count how many follow. Vulcan's block is two empty
    // lines, the heading and 14 text lines, 17 line ends in all.
    const PlanetIndex planet = planet_index(number);
    std::string block = "\r\n\r\n     " + heading_bytes + "\r\n";
    for (int line = 0; line < text_count[planet]; ++line)
        block += "     " + std::string(text_lines[text_first[planet] + line].c_str()) + "\r\n";
    return block;
}

// Splits at CR LF only, so a lone LF stays inside its line. What follows the last line end is an
// element too: a text of two ended lines gives three elements, the last one empty.
std::vector<std::string> file_lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    lines.push_back(bytes.substr(start));
    return lines;
}

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        script_reset(true);
        // The form is global and outlives a test, so names, planets and header_printed left by the
        // one before are cleared before the new stream is put in it.
        form_state = FormState{};
        form_state.report_file = stream_create("gor.rep");
        ASSERT_NE(form_state.report_file, nullptr);
        vid_fill(0, 24, 0, 1, 80, 40, ' ');  // the status line as the form leaves it
    }
    void TearDown() override {
        // The stream is null here when a test closed it or could not create it.
        if (form_state.report_file != nullptr) stream_close(form_state.report_file);
        form_state.report_file = nullptr;
    }

    // The report file as it stands at the end of the run.
    std::string closed_report() {
        EXPECT_EQ(stream_close(form_state.report_file), 0);
        // Cleared so that TearDown does not close the stream a second time; no report can go to
        // the file after this.
        form_state.report_file = nullptr;
        return directory.read("gor.rep");
    }

    // One viewing: F10 the given number of times, then Esc.
    void view_and_file(PlanetNumber number, const char* heading, int reports = 1) {
        for (int i = 0; i < reports; ++i) script_extended(scan_f10);
        script_keys("<Esc>");
        // The script throws when the viewer asks for more keys than it holds, so the absence of a
        // throw shows that Esc ended the viewing; the check below catches the opposite, keys left
        // unread.
        EXPECT_NO_THROW(EXPECT_EQ(show_planet(form_state.header_printed, number, heading), key_escape));
        EXPECT_EQ(script_remaining(), 0u);
    }

    // A member, so it is there before SetUp creates gor.rep and goes only after TearDown has
    // closed it.
    ScratchDirectory directory;
};

// A form with a name of 32 letters, one of 1 and an empty one; the surname
// planet missing, the others present; a date with a three-digit year.
void fill_form() {
    // Only names, planets and date are set from here on: report_file and header_printed stay as
    // they are, so a test may arrange those before or after this call.
    set_name(form_state.first_name, name_of_32);
    set_name(form_state.patronymic, "Я");
    set_name(form_state.surname, "");
    set_planet(form_state.first_name_planet, form_state.slot_first_name, saturn);
    set_planet(form_state.patronymic_planet, form_state.slot_patronymic, vulcan);
    set_planet(form_state.surname_planet, form_state.slot_surname, 0);
    set_planet(form_state.main_planet, form_state.slot_main, 9);
    set_planet(form_state.birth_planet, form_state.slot_birth, moon);
    form_state.day = 7;
    form_state.month = 12;
    form_state.year = 987;
    form_state.hour = 0;
}

TEST_F(ReportTest, AWholeRunOfReportsToTheFile) {
    fill_form();
    view_and_file(form_state.main_planet, main_heading, 2);  // header and block, then the block again
    view_and_file(form_state.first_name_planet, form_state.first_name);
    view_and_file(form_state.birth_planet, birth_heading);
    EXPECT_EQ(form_state.header_printed, header_reached);
    const std::string report = closed_report();
    EXPECT_TRUE(matches_golden_file("report.rep", report, utf8_text(report)));
}

TEST_F(ReportTest, TheHeaderGoesOutOnceAndEveryLaterReportIsItsBlock) {
    fill_form();
    view_and_file(vulcan, form_state.patronymic);
    // Read while the stream is still open, which works because each report is flushed when it is
    // written.
    const std::string first = directory.read("gor.rep");
    ASSERT_TRUE(first.starts_with("\r\n" + std::string(30, ' ') + cp866_bytes("Ш К О Л А  М И Д А Н") + "\r\n"));
    ASSERT_TRUE(first.ends_with(file_block(cp866_bytes("Я"), vulcan))) << "the first report ends with its block";
    view_and_file(moon, main_heading);
    view_and_file(moon, birth_heading);
    EXPECT_EQ(closed_report(), first + file_block(cp866_bytes("Главная планета"), moon) +
                                   file_block(cp866_bytes("Вpемя pождения"), moon));
}

TEST_F(ReportTest, TheHeadingIsWhatTheBoxPassesOn) {
    fill_form();
    // With the header marked as out already, the first report is a bare block too, and the file is
    // simply the sum of the blocks.
    form_state.header_printed = header_reached;
    struct Case {
        const char* fault;
        const char* heading;
        std::string expected;
    };
    const Case cases[] = {
        {"a name planet is headed by the name", form_state.first_name, cp866_bytes(name_of_32)},
        {"a one-letter name", form_state.patronymic, cp866_bytes("Я")},
        {"an empty name gives an empty heading", form_state.surname, ""},
        {"the main planet", main_heading, cp866_bytes("Главная планета")},
        {"the birth-time planet, with the Latin p", birth_heading, cp866_bytes("Вpемя pождения")},
    };
    std::string expected;
    for (const Case& c : cases) {
        view_and_file(saturn, c.heading);
        expected += file_block(c.expected, saturn);
        EXPECT_EQ(directory.read("gor.rep"), expected) << c.fault;
    }
}

TEST_F(ReportTest, SummaryColumnsAndDateFormats) {
    struct Case {
        const char* fault;
        std::string name;
        PlanetNumber planet;
        // Day, month and hour are printed 2 wide and the year 4 wide, filled with spaces on the
        // left: month 2 takes two columns, while 100 takes three and pushes the rest of the line
        // to the right.
        std::int16_t day, month, year, hour;
        std::string name_line;  // H20
        std::string date_line;  // H26
    };
    // clang-format off
    const Case cases[] = {
        {"an empty name is 34 spaces; nothing entered prints as 0", "", 0, 0, 0, 0, 0,
         "       " + std::string(34, ' ') + " │             ├──┐",
         " День  0    Месяц  0     Год    0      Час  0"},
        {"a name of 1 letter is padded to 34", "Я", 1, 1, 2, 5, 1,
         "       Я" + std::string(33, ' ') + " │  Солнце     ├──┐",
         " День  1    Месяц  2     Год    5      Час  1"},
        {"a name of 32 letters keeps two spaces of fill", name_of_32, 33, 31, 12, 1994, 24,
         "       " + name_of_32 + "   │  Хиpон      ├──┐",
         " День 31    Месяц 12     Год 1994      Час 24"},
        {"a wider or negative value widens its field", "Ёж", 22, -5, 100, -999, 12345,
         "       Ёж" + std::string(32, ' ') + " │  Пpозеpпина ├──┐",
         " День -5    Месяц 100     Год -999      Час 12345"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // Each case needs an empty form and a gor.rep of its own; creating the stream empties what
        // the last case wrote, so the line numbers below count from this report's start.
        SetUp();
        set_name(form_state.first_name, c.name);
        set_planet(form_state.first_name_planet, form_state.slot_first_name, c.planet);
        form_state.day = c.day;
        form_state.month = c.month;
        form_state.year = c.year;
        form_state.hour = c.hour;
        // Called directly, without the viewer: true asks for the header, which holds the two
        // summary lines under test.
        write_report(form_state.report_file, true, planet_index(vulcan), main_heading);
        const std::vector<std::string> lines = file_lines(closed_report());
        // ASSERT rather than EXPECT, since a shorter report would be indexed past its end below.
        ASSERT_GT(lines.size(), 27u);
        EXPECT_EQ(utf8_text(lines[20]), c.name_line);
        EXPECT_EQ(utf8_text(lines[26]), c.date_line);
    }
}

TEST_F(ReportTest, EachReportIsInTheFileAtOnce) {
    fill_form();
    script_keys("<F10>");  // and the viewer waits for the next key
    EXPECT_THROW(show_planet(form_state.header_printed, saturn, form_state.first_name), ScriptExhausted);
    const std::string while_running = directory.read("gor.rep");
    EXPECT_TRUE(while_running.ends_with(file_block(cp866_bytes(name_of_32), saturn)));
    // Closing adds no bytes, so nothing of the report was still waiting in the stream.
    EXPECT_EQ(closed_report(), while_running);
}

TEST_F(ReportTest, TwoReportsInOneViewingLeaveTheWindowAndTheHint) {
    fill_form();
    view_and_file(saturn, main_heading);
    const std::string screen_after_one = screen_golden_form();
    // Puts form and header back to the start, so that the second viewing differs from the first in
    // the number of reports alone.
    SetUp();
    view_and_file(saturn, main_heading, 2);
    EXPECT_EQ(screen_golden_form(), screen_after_one);
    EXPECT_EQ(status_bytes(), cp866_bytes(viewer_hint));
    EXPECT_TRUE(status_attribute_is(40));
}

// What the user sees when the report could not go to the file: the warning
// while the viewer waits for the next key, the hint back after that key, the
// viewer still running.
class ReportFailureTest : public ReportTest {
protected:
    void expect_warning_until_next_key() {
        // The script ends right after F10, so the throw freezes the viewer at its next wait with
        // the warning still on the status line.
        script_keys("<F10>");
        EXPECT_THROW(show_planet(form_state.header_printed, saturn, main_heading), ScriptExhausted);
        EXPECT_EQ(status_bytes(), cp866_bytes(file_warning));
        EXPECT_TRUE(status_attribute_is(78));

        script_reset(true);
        script_keys("<F10>x");
        EXPECT_THROW(show_planet(form_state.header_printed, saturn, main_heading), ScriptExhausted);
        EXPECT_EQ(status_bytes(), cp866_bytes(viewer_hint)) << "the hint comes back after the next key";
        EXPECT_TRUE(status_attribute_is(40)) << "in the form's colour";

        script_reset(true);
        // The second F10 clears the first warning and raises its own, Down clears that one, and
        // Esc must still leave the viewer normally.
        script_keys("<F10><F10><Down><Esc>");
        EXPECT_NO_THROW(EXPECT_EQ(show_planet(form_state.header_printed, saturn, main_heading), key_escape));
        EXPECT_EQ(status_bytes(), cp866_bytes(viewer_hint));
        EXPECT_EQ(script_remaining(), 0u);
        // Still true although the hint is back: it tells how the last report went, not what the
        // status line shows now.
        EXPECT_TRUE(report_warning_shown());
    }
};

TEST_F(ReportFailureTest, AReportFileThatWasNotCreated) {
    // SetUp has already created gor.rep, so it is closed and removed before a directory can take
    // its name and make the next creation fail.
    stream_close(form_state.report_file);
    std::filesystem::remove("gor.rep");
    std::filesystem::create_directory("gor.rep");
    form_state.report_file = stream_create("gor.rep");
    ASSERT_EQ(form_state.report_file, nullptr);
    fill_form();
    expect_warning_until_next_key();
    EXPECT_EQ(form_state.header_printed, header_not_out) << "no header went anywhere";
}

TEST_F(ReportFailureTest, AFullDisk) {
    FullDisk disk;
    fill_form();
    expect_warning_until_next_key();
    // The reports that found no room are still waiting in the stream; the close tries them once
    // more on the full disk and fails.
    EXPECT_EQ(stream_close(form_state.report_file), -1);
    form_state.report_file = nullptr;
}

TEST_F(ReportFailureTest, ThePrinterPromptAfterAWarningIsInTheFormsColour) {
    stream_close(form_state.report_file);
    form_state.report_file = nullptr;
    // F9 does two things here: as the next key it ends the warning, and then it puts up the
    // prompt, which must not inherit the warning's attribute 78.
    script_keys("<F10><F9>");  // and the prompt waits for its answer
    EXPECT_THROW(show_planet(form_state.header_printed, saturn, main_heading), ScriptExhausted);
    EXPECT_EQ(status_bytes(), cp866_bytes("      Пpовеpьте готовность пpинтеpа и нажмите любую клавишу       "));
    EXPECT_TRUE(status_attribute_is(40)) << "the warning's colour went with the next key";
}

TEST_F(ReportFailureTest, AGoodReportShowsNoWarning) {
    fill_form();
    view_and_file(saturn, main_heading);
    EXPECT_FALSE(report_warning_shown());
    EXPECT_EQ(status_bytes(), cp866_bytes(viewer_hint));
    EXPECT_TRUE(status_attribute_is(40));
}

// A stand-in print spooler that takes every job and keeps nothing.
class ReportWithPrinterTest : public ReportTest {
protected:
    void SetUp() override {
        ReportTest::SetUp();
        pc_set_printer(lp_printer());
        // Writing to an lp that has already ended raises SIGPIPE, which would kill the test
        // process; ignored, it becomes a failed write.
        signal(SIGPIPE, SIG_IGN);
        const std::filesystem::path bin = directory.path() / "bin";
        std::filesystem::create_directory(bin);
        std::ofstream(bin / "lp") << "#!/bin/sh\ncat > /dev/null\n";
        std::filesystem::permissions(bin / "lp", std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        saved_path_ = path != nullptr ? path : "";
        setenv("PATH", (bin.string() + ":" + saved_path_).c_str(), 1);
    }
    void TearDown() override {
        pc_set_printer(nullptr);
        setenv("PATH", saved_path_.c_str(), 1);
        ReportTest::TearDown();
    }
    std::string saved_path_;
};

TEST_F(ReportWithPrinterTest, AfterAPrintedReportTheFileHoldsNoHeader) {
    fill_form();
    script_keys("<F9> <F10><Esc>");  // the space answers the prompt
    EXPECT_NO_THROW(EXPECT_EQ(show_planet(form_state.header_printed, vulcan, main_heading), key_escape));
    EXPECT_FALSE(report_warning_shown());
    // One header_printed serves both destinations: the printer took the header, so the file goes
    // without it.
    EXPECT_EQ(closed_report(), file_block(cp866_bytes("Главная планета"), vulcan))
        << "the file's first report is a block, starting with two line ends";
}

// A full disk at the first F10: that report, header and all, waits in the
// stream; a report printed meanwhile still carries the header, and once the
// disk has room the file holds its first report whole, then the later one,
// with the header once.
TEST_F(ReportWithPrinterTest, AReportWaitingForRoomKeepsTheHeaderForTheFileAndThePrinter) {
    fill_form();
    const std::filesystem::path jobs = directory.path() / "jobs";
    std::filesystem::create_directory(jobs);
    // lp is a program of its own, with a disk of its own.
    std::ofstream(directory.path() / "bin" / "lp")
        << "#!/bin/sh\nulimit -f unlimited\ncat > '" << (jobs / "job").string() << "'\n";
    {
        // The disk is full only within this block; leaving it gives the room that the last report
        // needs.
        FullDisk disk;
        view_and_file(vulcan, main_heading);
        EXPECT_TRUE(report_warning_shown());
        EXPECT_EQ(directory.read("gor.rep"), "");
        script_keys("<F9> <Esc>");
        EXPECT_NO_THROW(show_planet(form_state.header_printed, vulcan, main_heading));
        EXPECT_FALSE(report_warning_shown());
        // The printed job has LF line ends and UTF-8 text, unlike the CR LF and CP866 of the file.
        EXPECT_TRUE(directory.read("jobs/job").starts_with("\n" + std::string(30, ' ') + "Ш К О Л А"))
            << "the header has reached no destination yet: the printed report carries it";
    }
    // This report brings out the waiting one ahead of it, so the file keeps the order in which F10
    // was pressed.
    view_and_file(saturn, birth_heading);
    EXPECT_FALSE(report_warning_shown()) << "there is room again";
    const std::string file = closed_report();
    const std::string header_start = "\r\n" + std::string(30, ' ') + cp866_bytes("Ш К О Л А");
    EXPECT_TRUE(file.starts_with(header_start));
    // The search starts at 1 to pass over the header at 0, which the line above has already found.
    EXPECT_EQ(file.find(header_start, 1), std::string::npos) << "one header in the file";
    EXPECT_TRUE(file.ends_with(file_block(cp866_bytes("Главная планета"), vulcan) +
                               file_block(cp866_bytes("Вpемя pождения"), saturn)));
}

}  // namespace
