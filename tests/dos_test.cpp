// The DOS program on a PC: DOSBox, headless, runs the DOS test program
// (tests/dos/dostest.cpp, the system's own code built for DOS) and GOR.EXE
// itself with keys in the BIOS keyboard buffer (tests/dos/keyrun.S). What
// they leave is compared with what the machine must show and with the Linux
// build of the same code: the checks made on the machine, the letter table,
// the reduction of every 16-bit number, the scans, the report file's bytes,
// the title and the form as video memory holds them, and GOR.EXE's exit
// status, screens, cursor and report file.
//
// Each test runs once on DOSBox's fast core and once on its plain core as a
// 386, which refuses the opcodes of later processors.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "numerology/letters.h"
#include "numerology/planets.h"
#include "platform/emulated/emulated_pc.h"
#include "tests/support/golden_screen.h"
#include "tests/support/scripted_pc.h"

namespace {

namespace fs = std::filesystem;

struct Machine {
    const char* name;
    const char* cpu;  // the [cpu] section of dosbox.conf
};

// clang-format off
const Machine machines[] = {
    {"fast_core", "core=dynamic\ncputype=auto\ncycles=fixed 300000\n"},
    {"i386",      "core=normal\ncputype=386\ncycles=fixed 100000\n"},  // a 486 opcode hangs here
};
// clang-format on

// The test's name shows the machine.
void PrintTo(const Machine& machine, std::ostream* out) {
    *out << machine.name;
}

constexpr int dosbox_timeout_seconds = 30;

void copy_program(const std::string& name, const fs::path& to) {
    fs::copy_file(fs::path(GOR_DOS_DIR) / name, to / name, fs::copy_options::overwrite_existing);
}

// Runs DOS command lines in DOSBox with drive C: the directory (and A: a
// floppy disk image in it, when one is named), no display and no sound;
// true when DOSBox ended by itself within the time allowed.
bool run_in_dosbox(const fs::path& directory, const Machine& machine, const std::vector<std::string>& commands,
                   const std::string& video = "svga_s3", const std::string& floppy_image = "") {
    // clang-format off
    std::ofstream(directory / "dosbox.conf") << "[sdl]\nfullscreen=false\n"
                                             << "[dosbox]\nmachine=" << video << "\nmemsize=16\n"
                                             << "[cpu]\n" << machine.cpu
                                             << "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\ntandy=off\n"
                                             << "[sblaster]\nsbtype=none\n[gus]\ngus=false\n"
                                             << "[midi]\nmpu401=none\n[dos]\nems=false\n";
    // clang-format on
    const std::string dir = directory.string();
    std::string line = "env HOME='" + dir + "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 2 " +
                       std::to_string(dosbox_timeout_seconds) + " dosbox -conf '" + dir +
                       "/dosbox.conf' -noconsole -c 'mount c " + dir + "' " +
                       (floppy_image.empty() ? "" : "-c 'imgmount a " + dir + "/" + floppy_image + " -t floppy' ") +
                       "-c c: ";
    std::string shown;
    for (const std::string& command : commands) {
        line += "-c '" + command + "' ";
        shown += (shown.empty() ? "" : ", ") + command;
    }
    line += "-c exit > '" + dir + "/dosbox.log' 2>&1";
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(line.c_str());
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::cout << "DOSBox (" << machine.name << ") ran \"" << shown << "\" in " << elapsed.count() << " ms\n";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool run_in_dosbox(const fs::path& directory, const Machine& machine, const std::string& command,
                   const std::string& video = "svga_s3", const std::string& floppy_image = "") {
    return run_in_dosbox(directory, machine, std::vector<std::string>{command}, video, floppy_image);
}

// An empty 160 KB floppy disk with a FAT file system (2 KB clusters), made
// by mkfs.fat; false when it could not be made.
bool make_floppy_image(const fs::path& image) {
    const std::string line = "PATH=\"$PATH:/usr/sbin:/sbin\" mkfs.fat -C '" + image.string() + "' 160 > /dev/null 2>&1";
    return std::system(line.c_str()) == 0;
}

bool dosbox_installed() {
    return std::system("command -v dosbox > /dev/null 2>&1") == 0;
}

std::uint16_t word_at(const std::string& bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[offset]) |
                                      (static_cast<std::uint8_t>(bytes[offset + 1]) << 8));
}

// Puts 4000 bytes of a DOS screen into page 0 of the emulated PC, where the
// golden-screen helpers read.
void show_on_emulated_page_0(const std::string& screen) {
    pc_power_on();
    for (std::size_t i = 0; i < 4000; ++i) pc_memory[0xB8000 + i] = static_cast<std::uint8_t>(screen[i]);
}

// A DOS screen as UTF-8 rows, for a failure's message.
std::string text_of_screen(const std::string& screen) {
    show_on_emulated_page_0(screen);
    return screen_text();
}

std::string emulated_page_0() {
    return std::string(reinterpret_cast<const char*>(pc_memory + 0xB8000), 4000);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1)
        fields.push_back(line.substr(start, bar - start));
    fields.push_back(line.substr(start));
    return fields;
}

class DosTest : public ::testing::TestWithParam<Machine> {
protected:
    void SetUp() override {
        if (std::string(GOR_DOS_DIR).empty()) GTEST_SKIP() << "this build has no DOS programs (they need g++)";
        ASSERT_TRUE(dosbox_installed()) << "dosbox is not installed (apt-get install dosbox)";
    }
    ScratchDirectory directory;
};

// ---- DOSTEST.EXE -----------------------------------------------------------

class DosTestProgramTest : public DosTest {
protected:
    void SetUp() override {
        DosTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        copy_program("DOSTEST.EXE", directory.path());
        ASSERT_TRUE(make_floppy_image(directory.path() / "FLOPPY.IMG"))
            << "no floppy disk image for drive A: (mkfs.fat: apt-get install dosfstools)";
        ASSERT_TRUE(run_in_dosbox(directory.path(), GetParam(), "DOSTEST", "svga_s3", "FLOPPY.IMG"))
            << "DOSBox did not finish; DOSTEST.EXE's log up to there:\n"
            << directory.read("LOG.TXT") << "DOSBox's own:\n"
            << directory.read("dosbox.log");
        log = lines_of(directory.read("LOG.TXT"));
    }
    std::vector<std::string> log;
};

TEST_P(DosTestProgramTest, EveryCheckOnTheMachinePasses) {
    ASSERT_FALSE(log.empty()) << "DOSTEST.EXE wrote no log";
    EXPECT_EQ(log.back(), "done 0") << "the program must run to its end with no check failed";
    bool checked = false;
    for (const std::string& line : log) {
        if (!line.starts_with("check ")) continue;
        checked = true;
        EXPECT_TRUE(line.ends_with(" ok")) << line;
    }
    EXPECT_TRUE(checked);
}

TEST_P(DosTestProgramTest, NumerologyMatchesTheLinuxBuild) {
    const std::string letters = directory.read("LETTERS.BIN");
    ASSERT_EQ(letters.size(), 3u * 256 * 2);
    for (int code = 0; code < 256; ++code) {
        const auto character = static_cast<std::uint8_t>(code);
        EXPECT_EQ(static_cast<std::int16_t>(word_at(letters, 2 * code)), letter_value(character)) << "code " << code;
        EXPECT_EQ(static_cast<std::int16_t>(word_at(letters, 512 + 2 * code)),
                  apply_letter(letter_added, 100, character))
            << "adding code " << code;
        EXPECT_EQ(static_cast<std::int16_t>(word_at(letters, 1024 + 2 * code)),
                  apply_letter(letter_taken_away, 100, character))
            << "taking away code " << code;
    }

    const std::string reduced = directory.read("REDUCE.BIN");
    ASSERT_EQ(reduced.size(), 65536u * 2);
    int mismatches = 0;
    for (long n = -32768; n <= 32767 && mismatches < 10; ++n) {
        const auto expected = reduce_number(static_cast<std::int16_t>(n));
        const auto actual = static_cast<std::int16_t>(word_at(reduced, static_cast<std::size_t>(2 * (n + 32768))));
        if (actual != expected) {
            ++mismatches;
            ADD_FAILURE() << "reduce_number(" << n << "): DOS " << actual << ", Linux " << expected;
        }
    }

    const std::string planets = directory.read("PLANETS.BIN");
    ASSERT_EQ(planets.size(), 38u * 11 + 13 * 2);
    for (int number = -2; number <= 35; ++number) {
        PlanetSlot slot;
        planet_name(static_cast<PlanetNumber>(number), slot);
        EXPECT_EQ(planets.substr(static_cast<std::size_t>((number + 2) * 11), 11), std::string(slot.text, 11))
            << "planet_name(" << number << ")";
    }
    const PlanetNumber planet_numbers[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 22, 33};
    for (int k = 0; k < 13; ++k)
        EXPECT_EQ(static_cast<std::int16_t>(word_at(planets, 38 * 11 + 2 * k)), planet_index(planet_numbers[k]))
            << "planet_index(" << planet_numbers[k] << ")";
}

TEST_P(DosTestProgramTest, ScansMatchTheLinuxBuild) {
    bool scanned = false;
    for (const std::string& line : log) {
        const std::vector<std::string> fields = fields_of(line);
        if (fields.size() != 4 || (fields[0] != "scan_integer" && fields[0] != "scan_real")) continue;
        scanned = true;
        const std::string& text = fields[1];
        if (fields[0] == "scan_integer") {
            std::int16_t value = 12345;
            const bool found = scan_integer(text.c_str(), value);
            EXPECT_EQ(fields[2], found ? "1" : "0") << "scan_integer(\"" << text << "\")";
            EXPECT_EQ(std::stoi(fields[3]), value) << "scan_integer(\"" << text << "\")";
        } else {
            float value = 12.5f;
            const bool found = scan_real(text.c_str(), value);
            std::int32_t bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            EXPECT_EQ(fields[2], found ? "1" : "0") << "scan_real(\"" << text << "\")";
            EXPECT_EQ(std::stol(fields[3]), bits) << "scan_real(\"" << text << "\"): Linux gives " << value;
        }
    }
    EXPECT_TRUE(scanned) << "DOSTEST.EXE reported no scans";
}

TEST_P(DosTestProgramTest, ReportFileAndScreensMatchTheLinuxGoldens) {
    const std::string report = directory.read("REPORT.REP");
    EXPECT_TRUE(matches_golden_file("report.rep", report, utf8_text(report)))
        << "the report file of the same run of reports differs from the Linux one";
    const std::string title = directory.read("TITLE.SCR");
    ASSERT_EQ(title.size(), 4000u);
    show_on_emulated_page_0(title);
    EXPECT_TRUE(screen_matches_golden("title.screen"));
    const std::string form = directory.read("FORM.SCR");
    ASSERT_EQ(form.size(), 4000u);
    show_on_emulated_page_0(form);
    EXPECT_TRUE(screen_matches_golden("form.screen"));
}

// The report file on a floppy disk that DOSTEST.EXE filled twice: while the
// disk is full it holds the whole reports that reached it and no part of
// the next; at the end, the reports that waited for room, whole and in
// order, then the one written after, but not the one the stream's buffer
// could not keep. DISKREF.REP holds those same reports, written on a disk
// with room.
TEST_P(DosTestProgramTest, AFullDiskLeavesWholeReportsAndTheKeptOnesArriveInOrder) {
    const std::string reference = directory.read("DISKREF.REP");
    const std::string heading = "\r\n\r\n     ";  // each report's block begins so
    std::vector<std::size_t> starts;
    for (std::size_t at = reference.find(heading); at != std::string::npos; at = reference.find(heading, at + 1))
        starts.push_back(at);
    ASSERT_EQ(starts.size(), 6u) << "six reports in the reference:\n" << reference;
    const std::size_t third_report = starts[2];
    const std::string middle = directory.read("DISKMID.REP");
    EXPECT_EQ(middle.size(), third_report) << "two reports, the first with the header, while the disk is full";
    EXPECT_TRUE(middle == reference.substr(0, third_report)) << "the file while the disk is full:\n" << middle;
    const std::string end = directory.read("DISKEND.REP");
    EXPECT_EQ(end.size(), reference.size());
    EXPECT_TRUE(end == reference) << "the file at the end:\n" << end;
}

INSTANTIATE_TEST_SUITE_P(Dosbox, DosTestProgramTest, ::testing::ValuesIn(machines),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- GOR.EXE -----------------------------------------------------------------

// The video mode as the BIOS data area has it.
struct VideoMode {
    int mode = -1;
    int last_row = -1;
    int columns = -1;
    bool operator==(const VideoMode&) const = default;
};

std::ostream& operator<<(std::ostream& out, const VideoMode& video) {
    return out << "mode " << std::hex << video.mode << std::dec << "h, " << video.columns << " columns, "
               << video.last_row + 1 << " rows";
}

VideoMode video_mode_at(const std::string& bytes, std::size_t offset) {
    const std::uint16_t mode_and_row = word_at(bytes, offset);
    return {mode_and_row & 0xFF, mode_and_row >> 8, word_at(bytes, offset + 2)};
}

// What KEYRUN.COM recorded: the program's end and a snapshot at each key read.
struct KeyRun {
    std::uint16_t exec_error = 0xFFFF;
    std::uint16_t exit_code = 0xFFFF;  // low byte the status, high byte how it ended (0 normally)
    std::uint16_t keys_taken = 0;
    std::uint16_t cursor_type_before = 0;  // as the program found it
    VideoMode video_before;                // as the program found it
    struct Snapshot {
        std::string screen;  // 4000 bytes of page 0
        std::uint16_t cursor_type = 0;
        std::uint16_t cursor_position = 0;
        std::uint16_t page_offset = 0;
        VideoMode video;
    };
    std::vector<Snapshot> snapshots;
};

KeyRun read_key_run(const std::string& bytes) {
    KeyRun run;
    if (bytes.size() < 16 || bytes.substr(0, 2) != "KR") return run;
    run.exec_error = word_at(bytes, 2);
    run.exit_code = word_at(bytes, 4);
    run.keys_taken = word_at(bytes, 6);
    run.cursor_type_before = word_at(bytes, 10);
    run.video_before = video_mode_at(bytes, 12);
    const std::uint16_t count = word_at(bytes, 8);
    for (std::size_t i = 0; i < count && 16 + (i + 1) * 4096 <= bytes.size(); ++i) {
        const std::size_t at = 16 + i * 4096;
        run.snapshots.push_back({bytes.substr(at, 4000), word_at(bytes, at + 4000), word_at(bytes, at + 4002),
                                 word_at(bytes, at + 4004), video_mode_at(bytes, at + 4006)});
    }
    return run;
}

using GorExeTest = DosTest;

// The title, any key, Esc in the first-name field: the shortest run there is.
TEST_P(GorExeTest, TitleThenAKeyThenEscEndsWithStatusZeroAndAnEmptyReport) {
    copy_program("GOR.EXE", directory.path());
    copy_program("KEYRUN.COM", directory.path());
    std::ofstream(directory.path() / "GOR.REP") << "a report of an earlier run\r\n";
    std::ofstream(directory.path() / "GOR.BAK") << "an older backup\r\n";
    ASSERT_TRUE(run_in_dosbox(directory.path(), GetParam(), "KEYRUN GOR.EXE 2D78 011B"))  // x, Esc
        << "DOSBox did not finish; its log:\n"
        << directory.read("dosbox.log");
    const KeyRun run = read_key_run(directory.read("KEYRUN.OUT"));
    ASSERT_EQ(run.exec_error, 0) << "GOR.EXE could not be started";
    EXPECT_EQ(run.exit_code, 0x0000) << "exit status 0, ended normally";
    EXPECT_EQ(run.keys_taken, 2);
    ASSERT_EQ(run.snapshots.size(), 3u) << "a key read at the title, one in the form, and the end";
    EXPECT_TRUE(fs::exists(directory.path() / "GOR.REP"));
    EXPECT_EQ(directory.read("GOR.REP"), "") << "the report file is emptied at the start and nothing is written";
    EXPECT_EQ(directory.read("GOR.BAK"), "a report of an earlier run\r\n")
        << "the earlier reports are kept as GOR.BAK, in place of the older backup";

    // At the title: the screen of the golden picture, the cursor hidden.
    show_on_emulated_page_0(run.snapshots[0].screen);
    EXPECT_TRUE(screen_matches_golden("title.screen"));
    EXPECT_EQ(run.snapshots[0].cursor_type, 0x0900) << "cursor shape 9,0";

    // In the form, waiting in the first-name field: what the Linux program
    // shows at the same point, byte for byte, with the caret in the field.
    ScratchDirectory linux_directory;
    script_reset(true);
    script_key('x');
    run_until_script_ends();
    const std::string linux_form = emulated_page_0();
    const PcCursor linux_cursor = pc_cursor();
    const KeyRun::Snapshot& form = run.snapshots[1];
    EXPECT_TRUE(form.screen == linux_form) << "GOR.EXE shows:\n"
                                           << text_of_screen(form.screen) << "the Linux program shows:\n"
                                           << text_of_screen(linux_form);
    EXPECT_EQ(form.cursor_type, (linux_cursor.first_line << 8) | linux_cursor.last_line);
    EXPECT_EQ(form.cursor_position, (linux_cursor.row << 8) | linux_cursor.column);
    EXPECT_EQ(form.page_offset, 0);

    // At the end: the screen cleared, the cursor home, and its shape the
    // one found at the start (the system's end shape 7,0 hides it on a VGA).
    const KeyRun::Snapshot& end = run.snapshots[2];
    bool blank = true;
    for (std::size_t i = 0; i < 4000; i += 2)
        if (end.screen[i] != ' ' || end.screen[i + 1] != 0x07) blank = false;
    EXPECT_TRUE(blank) << "every cell a light grey space";
    EXPECT_NE(run.cursor_type_before, 0x0700) << "DOS's own cursor is shown";
    EXPECT_EQ(end.cursor_type, run.cursor_type_before) << "the DOS prompt is left without its cursor";
    EXPECT_EQ(end.cursor_position, 0);
}

// The backup of the reports: only a GOR.REP that holds something replaces
// GOR.BAK.
TEST_P(GorExeTest, AnEmptyOrMissingReportFileLeavesTheBackupAlone) {
    copy_program("GOR.EXE", directory.path());
    copy_program("KEYRUN.COM", directory.path());
    for (const bool report_there : {true, false}) {
        SCOPED_TRACE(report_there ? "an empty GOR.REP" : "no GOR.REP");
        fs::remove(directory.path() / "GOR.REP");
        if (report_there) std::ofstream(directory.path() / "GOR.REP");
        std::ofstream(directory.path() / "GOR.BAK") << "the backup\r\n";
        ASSERT_TRUE(run_in_dosbox(directory.path(), GetParam(), "KEYRUN GOR.EXE 2D78 011B"));
        EXPECT_EQ(read_key_run(directory.read("KEYRUN.OUT")).exit_code, 0x0000);
        EXPECT_EQ(directory.read("GOR.BAK"), "the backup\r\n");
        EXPECT_TRUE(fs::exists(directory.path() / "GOR.REP"));
    }
}

// A key for KEYRUN as the BIOS keeps it (scan code high, character low), and
// the same key on the emulated PC: a character, or an extended key when the
// character byte is 0. The BIOS buffer holds 15.
struct BiosKey {
    std::uint16_t word;
};

std::string keyrun_command(const std::vector<BiosKey>& keys, const std::string& start = "KEYRUN GOR.EXE") {
    std::string command = start;
    char hex[8];
    for (const BiosKey key : keys) {
        std::snprintf(hex, sizeof hex, " %04X", key.word);
        command += hex;
    }
    return command;
}

void script_bios_keys(const std::vector<BiosKey>& keys) {
    for (const BiosKey key : keys) {
        if ((key.word & 0xFF) != 0) script_key(static_cast<std::uint8_t>(key.word & 0xFF));
        else script_extended(static_cast<std::uint8_t>(key.word >> 8));
    }
}

constexpr BiosKey key_x{0x2D78}, enter{0x1C0D}, escape{0x011B}, right{0x4D00}, f9{0x4300}, f10{0x4400};
constexpr BiosKey digit(char d) {
    return {static_cast<std::uint16_t>(((d == '0' ? 11 : d - '0' + 1) << 8) | d)};
}

// GOR.EXE on the keys, up to the read of the last one, against the Linux
// program waiting for that key after the same keys before it.
struct KeyRunCase {
    const char* fault;
    std::vector<BiosKey> keys;  // the last one is the one waited for
};

void expect_same_screen_as_linux(const KeyRun& run, const std::vector<BiosKey>& keys) {
    ASSERT_GE(run.snapshots.size(), 2u);
    const KeyRun::Snapshot& last_read = run.snapshots[run.snapshots.size() - 2];
    ScratchDirectory linux_directory;
    script_reset(true);
    script_bios_keys(std::vector<BiosKey>(keys.begin(), keys.end() - 1));
    run_until_script_ends();
    const std::string linux_screen = emulated_page_0();
    EXPECT_TRUE(last_read.screen == linux_screen) << "GOR.EXE shows at the last key read:\n"
                                                  << text_of_screen(last_read.screen) << "the Linux program shows:\n"
                                                  << text_of_screen(linux_screen);
}

std::string row_of(const std::string& screen, int row, int column, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += screen[static_cast<std::size_t>((row * 80 + column + i) * 2)];
    return text;
}

// A refused date edit ended by an extended key leaves its scan code in the
// push-back slot; the field edited again must not read it as typed: Alt+N
// (3100h) is 49, "1"; Ctrl+PgUp (8400h) is 132, "Д", a confirmation key.
TEST_P(GorExeTest, TheScanCodeThatEndedARefusedDateEditIsNotTyped) {
    copy_program("GOR.EXE", directory.path());
    copy_program("KEYRUN.COM", directory.path());
    struct Case {
        const char* fault;
        std::vector<BiosKey> keys;
        int column;
        std::string field;  // at the last key read
    };
    const BiosKey alt_n{0x3100}, ctrl_page_up{0x8400}, small_de{0x26A4};
    const std::vector<Case> cases = {
        {"day 45, Alt+N, Enter gave the day 15",
         {key_x, enter, enter, enter, digit('4'), digit('5'), alt_n, enter, digit('0'), enter, escape},
         12,
         "05"},
        {"year 1995, Ctrl+PgUp, 7 confirmed the year",
         {key_x, enter, enter, enter, enter, enter, digit('1'), digit('9'), digit('9'), digit('5'), ctrl_page_up,
          digit('7'), enter, small_de, escape},
         32,
         "7995"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_LE(c.keys.size(), 15u) << "more than the BIOS buffer holds";
        ASSERT_TRUE(run_in_dosbox(directory.path(), GetParam(), keyrun_command(c.keys)))
            << "DOSBox did not finish (GOR.EXE waits for a key no longer there); its log:\n"
            << directory.read("dosbox.log");
        const KeyRun run = read_key_run(directory.read("KEYRUN.OUT"));
        EXPECT_EQ(run.exit_code, 0x0000);
        EXPECT_EQ(run.keys_taken, c.keys.size());
        ASSERT_GE(run.snapshots.size(), 2u);
        EXPECT_EQ(
            row_of(run.snapshots[run.snapshots.size() - 2].screen, 10, c.column, static_cast<int>(c.field.size())),
            c.field);
        expect_same_screen_as_linux(run, c.keys);
    }
}

// In DOSBox handle 4 is the console: F9 must not write the report over the
// form, and the warning shows. Answered with Esc, the program ends at once;
// the line after the end says what the cleared warning said.
TEST_P(GorExeTest, WithoutAPrinterF9WarnsAndAnEscAnswerIsToldAfterTheEnd) {
    copy_program("GOR.EXE", directory.path());
    copy_program("KEYRUN.COM", directory.path());
    const BiosKey small_a{0x21A0};  // "а", the first name
    const std::string warning = cp866_bytes("             Пpинтеp недоступен, отчет не напечатан !             ");
    const std::string told = cp866_bytes("Последний отчет не напечатан: принтера нет.");

    // Answered with x: the warning at the next key read, the form untouched.
    const std::vector<BiosKey> keys = {key_x, small_a, right, f9, key_x, escape};
    ASSERT_TRUE(run_in_dosbox(directory.path(), GetParam(), keyrun_command(keys)));
    KeyRun run = read_key_run(directory.read("KEYRUN.OUT"));
    EXPECT_EQ(run.exit_code, 0x0000);
    ASSERT_GE(run.snapshots.size(), 2u);
    EXPECT_EQ(row_of(run.snapshots[run.snapshots.size() - 2].screen, 24, 8, 66), warning);
    {
        // The Linux program with no lp on PATH gives the same screen.
        ScratchDirectory no_spooler;
        const char* path = std::getenv("PATH");
        const std::string saved_path = path != nullptr ? path : "";
        setenv("PATH", no_spooler.path().c_str(), 1);
        expect_same_screen_as_linux(run, keys);
        setenv("PATH", saved_path.c_str(), 1);
    }
    EXPECT_EQ(row_of(run.snapshots.back().screen, 0, 0, 80), std::string(80, ' '))
        << "the warning was seen: nothing to tell after the end";

    // Answered with Esc: the end clears the warning, and the line says it.
    ASSERT_TRUE(run_in_dosbox(directory.path(), GetParam(), keyrun_command({key_x, small_a, right, f9, escape})));
    run = read_key_run(directory.read("KEYRUN.OUT"));
    EXPECT_EQ(run.exit_code, 0x0000);
    const std::string end = run.snapshots.back().screen;
    EXPECT_EQ(row_of(end, 0, 0, static_cast<int>(told.size())), told);
    EXPECT_EQ(row_of(end, 1, 0, 80), std::string(80, ' ')) << "one line";
    EXPECT_EQ(run.snapshots.back().cursor_position, 0x0100) << "the cursor on the line after it";
}

// GOR.EXE run on drive A:, a floppy disk that KEYRUN fills before the
// program starts: F10 finds no room. Where the disk never has room again,
// the report waits with the warning and the end says it was lost (status
// 255), GOR.REP left without any part of it. Where KEYRUN deletes its filler
// at the next key read, the second F10 brings the kept report and its own
// into GOR.REP, whole and in order: the gor.rep of the Linux program after
// the same keys, the screen without the warning, status 0.
TEST_P(GorExeTest, AReportThatFoundTheDiskFullReachesTheFileOnceThereIsRoom) {
    copy_program("GOR.EXE", directory.path());
    copy_program("KEYRUN.COM", directory.path());
    const BiosKey small_a{0x21A0};  // "а", the first name
    const std::string warning = cp866_bytes("                Файл gor.rep не удалось записать !                ");
    // Function 07h reads: x 1, "а" 2, Right 3 and 4, F10 5 and 6, the next key 7.
    const auto run_on_full_floppy = [&](const std::vector<BiosKey>& keys, const char* delete_at_read) {
        fs::remove(directory.path() / "FLOPPY.IMG");
        fs::remove(directory.path() / "DISK.REP");
        fs::remove(directory.path() / "KEYRUN.OUT");
        EXPECT_TRUE(make_floppy_image(directory.path() / "FLOPPY.IMG")) << "mkfs.fat: apt-get install dosfstools";
        const std::vector<std::string> commands = {
            "a:", keyrun_command(keys, std::string("C:\\KEYRUN /F ") + delete_at_read + " C:\\GOR.EXE"),
            "copy A:\\GOR.REP C:\\DISK.REP"};
        EXPECT_TRUE(run_in_dosbox(directory.path(), GetParam(), commands, "svga_s3", "FLOPPY.IMG"))
            << directory.read("dosbox.log");
        return read_key_run(directory.read("KEYRUN.OUT"));
    };

    {
        SCOPED_TRACE("no room again");
        const KeyRun run = run_on_full_floppy({key_x, small_a, right, f10, escape}, "FFFF");
        EXPECT_EQ(run.exit_code, 0x00FF) << "exit status 255: a report was lost";
        ASSERT_EQ(run.snapshots.size(), 8u);
        EXPECT_EQ(row_of(run.snapshots[6].screen, 24, 8, 66), warning) << "at the key read after F10";
        EXPECT_TRUE(fs::exists(directory.path() / "DISK.REP")) << directory.read("dosbox.log");
        EXPECT_EQ(directory.read("DISK.REP"), "") << "no part of the report in GOR.REP";
        const std::string told = cp866_bytes("Отчетов, не записанных в GOR.REP: 1.");
        EXPECT_EQ(row_of(run.snapshots.back().screen, 0, 0, static_cast<int>(told.size())), told)
            << "the end says how many reports were lost";
    }
    {
        SCOPED_TRACE("room at the second F10");
        const std::vector<BiosKey> keys = {key_x, small_a, right, f10, f10, escape};
        const KeyRun run = run_on_full_floppy(keys, "7");
        EXPECT_EQ(run.exit_code, 0x0000);
        EXPECT_EQ(run.keys_taken, keys.size());
        expect_same_screen_as_linux(run, keys);

        ScratchDirectory linux_directory;
        script_reset(true);
        script_bios_keys(keys);
        ASSERT_EQ(run_scripted_program(), 0);
        const std::string linux_report = linux_directory.read("gor.rep");
        ASSERT_FALSE(linux_report.empty());
        const std::string dos_report = directory.read("DISK.REP");
        EXPECT_EQ(dos_report.size(), linux_report.size());
        EXPECT_TRUE(dos_report == linux_report) << "GOR.REP:\n" << dos_report;
    }
}

// Started after a program that left the display in another mode than 80x25
// colour text, GOR.EXE puts it in mode 3 for the run (the title as on
// Linux, in 80 columns and 25 rows) and gives the mode found back at the
// end, with its rows.
TEST_P(GorExeTest, AnotherVideoModeIsSetToColourTextForTheRunAndGivenBack) {
    copy_program("GOR.EXE", directory.path());
    copy_program("KEYRUN.COM", directory.path());
    copy_program("VIDMODE.COM", directory.path());
    struct Case {
        const char* fault;
        const char* vidmode;  // VIDMODE.COM's arguments
        VideoMode left;       // what it leaves
        const char* video = "svga_s3";
    };
    const VideoMode colour_text{3, 24, 80};
    const std::vector<Case> cases = {
        {"40 columns: the form cut in half", "1", {1, 24, 40}},
        {"a game's graphics mode 13h: nothing of the text screen shown", "13", {0x13, 24, 40}},
        {"50 rows of the 8-line font: a tiny form, and 25 rows at the prompt after", "3 12", {3, 49, 80}},
        {"43 rows of the same font on an EGA", "3 12", {3, 42, 80}, "ega"},
        {"28 rows of the 14-line font on a VGA", "3 11", {3, 27, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_TRUE(run_in_dosbox(directory.path(), GetParam(),
                                  {std::string("VIDMODE ") + c.vidmode, "KEYRUN GOR.EXE 2D78 011B"}, c.video))
            << directory.read("dosbox.log");
        const KeyRun run = read_key_run(directory.read("KEYRUN.OUT"));
        ASSERT_EQ(run.video_before, c.left) << "VIDMODE.COM did not leave the mode";
        EXPECT_EQ(run.exit_code, 0x0000);
        ASSERT_EQ(run.snapshots.size(), 3u);
        for (std::size_t read = 0; read < 2; ++read)
            EXPECT_EQ(run.snapshots[read].video, colour_text) << "read " << read;
        show_on_emulated_page_0(run.snapshots[0].screen);
        EXPECT_TRUE(screen_matches_golden("title.screen"));
        EXPECT_EQ(run.snapshots.back().video, c.left) << "the mode found is given back at the end";
        EXPECT_EQ(run.snapshots.back().cursor_type, run.cursor_type_before);
    }
}

// Standard input redirected from a file or NUL: once it has ended, no key
// comes from it that was never in it (DOS gives a file's last byte again, or
// NUL's zeros, for ever); the keyboard is read from there on. A file that
// ends in Esc ends the program as it always did.
TEST_P(GorExeTest, RedirectedInputThatEndsLeavesTheKeyboardToBeRead) {
    copy_program("GOR.EXE", directory.path());
    copy_program("KEYRUN.COM", directory.path());
    const BiosKey space{0x3920}, small_a{0x21A0}, small_be{0x33A1};
    struct Case {
        const char* fault;
        const char* input;               // what standard input is redirected from
        std::string file;                // KEYS.TXT
        std::vector<BiosKey> file_keys;  // the same keys, for the Linux program
        std::vector<BiosKey> keyboard;   // in the BIOS buffer
    };
    const std::vector<Case> cases = {
        {"a file of one space: spaces ran the focus round the form for ever", "KEYS.TXT", " ", {space}, {escape}},
        {"a file that ends in a name: its letters, then the keyboard's",
         "KEYS.TXT",
         "x\xA0",
         {key_x, small_a},
         {small_be, escape}},
        {"NUL: zeros for ever, an extended key of scan code 0", "NUL", "", {}, {key_x, escape}},
        {"a file that ends in Esc, as key files do: the keyboard is never needed",
         "KEYS.TXT",
         "x\x1B",
         {key_x, escape},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        std::ofstream(directory.path() / "KEYS.TXT", std::ios::binary) << c.file;
        ASSERT_TRUE(run_in_dosbox(directory.path(), GetParam(), keyrun_command(c.keyboard) + " < " + c.input))
            << "DOSBox did not finish (GOR.EXE read keys that were never there); its log:\n"
            << directory.read("dosbox.log");
        const KeyRun run = read_key_run(directory.read("KEYRUN.OUT"));
        EXPECT_EQ(run.exit_code, 0x0000);
        EXPECT_EQ(run.keys_taken, c.keyboard.size());
        std::vector<BiosKey> keys = c.file_keys;
        keys.insert(keys.end(), c.keyboard.begin(), c.keyboard.end());
        EXPECT_EQ(run.snapshots.size(), keys.size() + 1) << "a read for each key, and the end";
        expect_same_screen_as_linux(run, keys);
    }
}

// On a monochrome adapter the colour text screen is never seen: GOR.EXE
// refuses with a line before it touches anything.
TEST_P(GorExeTest, AMonochromeDisplayIsRefusedWithALine) {
    copy_program("GOR.EXE", directory.path());
    copy_program("KEYRUN.COM", directory.path());
    std::ofstream(directory.path() / "GOR.REP") << "kept\r\n";
    ASSERT_TRUE(run_in_dosbox(directory.path(), GetParam(), "KEYRUN GOR.EXE 2D78 011B > OUT.TXT", "hercules"))
        << directory.read("dosbox.log");
    const KeyRun run = read_key_run(directory.read("KEYRUN.OUT"));
    EXPECT_EQ(run.exec_error, 0);
    EXPECT_EQ(run.exit_code, 0x0001) << "exit status 1";
    EXPECT_EQ(run.snapshots.size(), 1u) << "a key was read: only the snapshot at the end is due";
    EXPECT_EQ(directory.read("OUT.TXT"), "This program needs a colour text display.\r\n");
    EXPECT_EQ(directory.read("GOR.REP"), "kept\r\n") << "the report file is not touched";
    EXPECT_FALSE(fs::exists(directory.path() / "GOR.BAK"));
}

INSTANTIATE_TEST_SUITE_P(Dosbox, GorExeTest, ::testing::ValuesIn(machines),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
