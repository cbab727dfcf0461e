// libFuzzer target for the whole program on the emulated PC. The input is a
// script of keys and mouse events, run through run_program as a user would
// make them, one event each time the program waits for input; after the
// script the program is ended with Esc where the state allows it. Before
// every event the target checks what must hold whatever was typed, and
// aborts with the screen shown when something does not:
//
//   - the focus stands on one of the twelve elements, and only that element
//     shows the focus colours; the cursor shows only in a name field, at its
//     edit position;
//   - every name field's letter sum is the total value of the characters in
//     its 32 cells, its planet and slot follow from the sum, its text is what
//     the cells show, its position is 0 to 31, its bytes 32 and 33 are zero;
//   - the main planet follows from the three name planets, the birth-time
//     planet from the dates, the dates are within their limits;
//   - the five slots are 11-character texts with their terminator, each a
//     planet's name or blank, and show as they are on the form;
//   - nothing outside the form's fields, boxes, window and status line
//     changes after the form is drawn;
//   - "gor.rep" always parses as the records of the report (the header once,
//     at its start, then the block of each report), each report appears in
//     it at once, exactly when F10 in a viewer asked for it, with the heading
//     and the planet of the box viewed; a report that could not be written,
//     and a print the printer did not take, leave their warnings;
//   - the run ends with the exit status the report file's close gives.
//
// The first byte of the input chooses the surroundings: bit 0 a mouse
// driver, bits 1-2 the printer (lp that takes the job, lp that refuses it,
// no lp at all), bits 3-4 the report file (writable, on a full disk, or a
// directory in its place). The rest is the events, see read_script.
//
// Built by tools/fuzz/CMakeLists.txt (-DGOR_FUZZ=ON with clang++) and run by
// tools/fuzz/run. The program writes "gor.rep" in the current directory: the
// target works in a scratch directory of its own.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/form_state.h"
#include "app/layout.h"
#include "app/navigation.h"
#include "app/program.h"
#include "app/report_records.h"
#include "app/title.h"
#include "numerology/letters.h"
#include "numerology/planets.h"
#include "numerology/texts.h"
#include "platform/cp866.h"
#include "platform/emulated/emulated_pc.h"
#include "platform/pc_keys.h"
#include "platform/pc_mouse.h"
#include "platform/terminal/lp_printer.h"

namespace {

// clang-format off
// The status line's texts that tell how a report went (app/report.cpp,
// app/viewer.cpp).
constexpr auto printer_prompt = cp866<66>("      Пpовеpьте готовность пpинтеpа и нажмите любую клавишу       ");
constexpr auto printer_warning = cp866<66>("             Пpинтеp недоступен, отчет не напечатан !             ");
constexpr auto file_warning = cp866<66>("                Файл gor.rep не удалось записать !                ");
constexpr auto viewer_hint = cp866<66>(" Стpелки-пpосмотp текста, F9-печать на пpинтеp, F10-печать в файл ");
// The form's title bar (app/form.cpp): row 0 shows it once the form is drawn.
constexpr auto title_bar = cp866<35>(" Ч И С Л О В И Д Е Ц   Л А М О Н Ы ");
// clang-format on

constexpr std::size_t max_script_events = 2048;
constexpr int ending_events = 4;

// ---- Failing -----------------------------------------------------------------

void print_screen() {
    std::fprintf(stderr, "the screen:\n");
    for (int row = 0; row < 25; ++row) {
        std::string line;
        for (int column = 0; column < 80; ++column) {
            const char32_t glyph = cp866_to_unicode[mem_read_byte(colour_video_segment,
                                                                  static_cast<std::uint16_t>((row * 80 + column) * 2))];
            char bytes[3];
            line.append(bytes, static_cast<std::size_t>(utf8_encode(glyph, bytes)));
        }
        std::fprintf(stderr, "  |%s|\n", line.c_str());
    }
}

void disk_full(bool full);

[[noreturn]] void fail(const std::string& what) {
    disk_full(false);  // so that the fuzzer can save the input
    std::fprintf(stderr, "\n*** program_fuzz: %s\n", what.c_str());
    print_screen();
    std::abort();
}

void check(bool holds, const char* what) {
    if (!holds) fail(what);
}

// ---- The screen ----------------------------------------------------------------

std::uint8_t cell_character(int row, int column) {
    return mem_read_byte(colour_video_segment, static_cast<std::uint16_t>((row * 80 + column) * 2));
}

std::uint8_t cell_attribute(int row, int column) {
    return mem_read_byte(colour_video_segment, static_cast<std::uint16_t>((row * 80 + column) * 2 + 1));
}

bool cells_show(int row, int column, const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        if (cell_character(row, column + static_cast<int>(i)) != static_cast<std::uint8_t>(text[i])) return false;
    return true;
}

bool status_shows(const char* text) {
    return cells_show(24, 8, text, 66);
}

// ---- The surroundings -------------------------------------------------------------

enum class PrinterMode { takes, refuses, missing };
enum class FileMode { writable, full_disk, directory };

struct Surroundings {
    std::filesystem::path base;
    std::filesystem::path run;
    std::string lp_takes;    // PATH with an lp that reads the job and exits 0
    std::string lp_refuses;  // PATH with an lp that exits 1
    std::string lp_missing;  // PATH with no lp
};
Surroundings place;

void remove_scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(place.base, ignored);
}

void make_scratch() {
    char pattern[] = "/tmp/gor-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) fail("cannot make a scratch directory");
    place.base = pattern;
    place.run = place.base / "run";
    std::filesystem::create_directories(place.run);
    const std::filesystem::path takes = place.base / "lp-takes";
    const std::filesystem::path refuses = place.base / "lp-refuses";
    const std::filesystem::path missing = place.base / "lp-missing";
    std::filesystem::create_directories(takes);
    std::filesystem::create_directories(refuses);
    std::filesystem::create_directories(missing);
    std::filesystem::create_symlink("/bin/cat", takes / "lp");
    std::filesystem::create_symlink("/bin/false", refuses / "lp");
    place.lp_takes = takes.string();
    place.lp_refuses = refuses.string();
    place.lp_missing = missing.string();
    std::atexit(remove_scratch);
}

// A full disk: no file of the process may grow while the program runs (the
// limit's SIGXFSZ is ignored, as gor has it); lifted again after the run, so
// that the fuzzer can save what it finds and write its log.
void disk_full(bool full) {
    if (full) signal(SIGXFSZ, SIG_IGN);  // libFuzzer's own handler would take it for a crash
    struct rlimit limit = {};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = full ? 0 : limit.rlim_max;
    setrlimit(RLIMIT_FSIZE, &limit);
}

void lay_out(PrinterMode printer, FileMode file) {
    std::error_code ignored;
    std::filesystem::remove_all(place.run / "gor.rep", ignored);
    std::filesystem::remove_all(place.run / "gor.bak", ignored);
    if (file == FileMode::directory) std::filesystem::create_directory(place.run / "gor.rep");
    const std::string& path = printer == PrinterMode::takes     ? place.lp_takes
                              : printer == PrinterMode::refuses ? place.lp_refuses
                                                                : place.lp_missing;
    setenv("PATH", path.c_str(), 1);
}

// ---- The script ------------------------------------------------------------------

struct Event {
    enum class Kind { key, extended, move, press };
    Kind kind = Kind::key;
    std::uint8_t code = 0;  // key: the byte; extended: the scan code
    bool ctrl = false;
    std::int16_t horizontal = 0;
    std::int16_t vertical = 0;
};

constexpr Event key(std::uint8_t code, bool ctrl = false) {
    return Event{Event::Kind::key, code, ctrl, 0, 0};
}
constexpr Event extended(std::uint8_t scan, bool ctrl = false) {
    return Event{Event::Kind::extended, scan, ctrl, 0, 0};
}
constexpr Event move(std::int16_t horizontal, std::int16_t vertical, bool ctrl = false) {
    return Event{Event::Kind::move, 0, ctrl, horizontal, vertical};
}
constexpr Event press() {
    return Event{Event::Kind::press, 0, false, 0, 0};
}

constexpr std::int16_t step = wheel_notch_mickeys;  // one arrow
constexpr Mickeys cell = mickeys_of_cells(1, 1);

// clang-format off
// The 64 events a user makes most, chosen by one byte 00xxxxxx.
constexpr Event common_events[] = {
    key(key_enter), key(key_escape), key(key_backspace), key(key_tab),
    extended(scan_up), extended(scan_down), extended(scan_left), extended(scan_right),
    extended(scan_page_up), extended(scan_page_down), extended(scan_home), extended(scan_end),
    extended(scan_insert), extended(scan_delete), extended(scan_f9), extended(scan_f10),
    extended(scan_f1), extended(scan_ctrl_left, true), extended(scan_ctrl_right, true), extended(scan_ctrl_home, true),
    extended(scan_ctrl_end, true), extended(scan_left, true), extended(scan_right, true), key('0'),  // Left and Right held with Ctrl
    key('1'), key('2'), key('3'), key('4'), key('5'), key('6'), key('7'), key('8'), key('9'),
    key(' '), key('+'), key('.'), key('e'), key('-'),
    key(164), key(132), key('y'), key('L'),                                      // the year's confirmations
    key('P'), key('p'), key('/'), key('H'), key('a'),                            // letters by stand-in, a Latin H
    press(), move(0, -step), move(0, step), move(-step, 0), move(step, 0),       // button, moves past the threshold
    move(cell.horizontal, 0), move(0, -cell.vertical), move(0, cell.vertical),   // a cell's moves
    move(-cell.horizontal, 0), move(0, step, true),
    key(3, true), extended(27), extended(0), extended(scan_f2), extended(scan_back_tab), key(255),
    extended(scan_ctrl_up, true),
};
// clang-format on
static_assert(std::size(common_events) == 64);

// Bytes to events: 00xxxxxx one of the common events; 01xxxxxx a Cyrillic
// letter (А-п, р-я); 10xxxxxc and a byte: that key code (0 becomes the
// extended key 0, 0), c the Ctrl flag; 11xxmvxc and a byte: with m clear the
// extended key of that scan code, with m set a mouse move of that signed
// byte (v: vertically), 4 times as far with x set.
std::vector<Event> read_script(const std::uint8_t* data, std::size_t size) {
    std::vector<Event> script;
    for (std::size_t at = 0; at < size && script.size() < max_script_events; ++at) {
        const std::uint8_t op = data[at];
        const std::uint8_t kind = op >> 6;
        if (kind == 0) {
            script.push_back(common_events[op & 63]);
            continue;
        }
        if (kind == 1) {
            const std::uint8_t letter = op & 63;
            script.push_back(key(static_cast<std::uint8_t>(letter < 48 ? 0x80 + letter : 0xE0 + letter - 48)));
            continue;
        }
        if (++at == size) break;
        const std::uint8_t operand = data[at];
        const bool ctrl = (op & 1) != 0;
        if (kind == 2) {
            script.push_back(operand == 0 ? extended(0, ctrl) : key(operand, ctrl));
        } else if ((op & 8) == 0) {
            script.push_back(extended(operand, ctrl));
        } else {
            const auto distance = static_cast<std::int16_t>(static_cast<std::int8_t>(operand) * ((op & 2) ? 4 : 1));
            script.push_back((op & 4) ? move(0, distance, ctrl) : move(distance, 0, ctrl));
        }
    }
    return script;
}

// ---- The report's records ------------------------------------------------------------

// Reads records out of the report file's bytes: each "\n" of a format is
// CR LF in the file, "%-Ns" is exactly N bytes, "%s" runs to the line's end,
// "%Nd" is a number right-aligned in N columns.
class RecordReader {
public:
    RecordReader(const std::string& bytes, std::size_t at) : bytes_(bytes), at_(at) {}
    std::size_t at() const { return at_; }
    bool at_end() const { return at_ == bytes_.size(); }

    bool match(const char* format, std::vector<std::string>& texts, std::vector<long>& numbers) {
        texts.clear();
        numbers.clear();
        for (const char* f = format; *f != 0; ++f) {
            if (*f == '\n') {
                if (!take("\r\n")) return false;
            } else if (*f != '%') {
                if (at_ == bytes_.size() || bytes_[at_] != *f) return false;
                ++at_;
            } else {
                ++f;
                if (*f == '-') ++f;
                int width = 0;
                for (; *f >= '0' && *f <= '9'; ++f) width = width * 10 + (*f - '0');
                if (*f == 's') {
                    std::string text;
                    if (!take_text(width, text)) return false;
                    texts.push_back(text);
                } else if (*f == 'd') {
                    long number = 0;
                    if (!take_number(width, number)) return false;
                    numbers.push_back(number);
                } else {
                    return false;
                }
            }
        }
        return true;
    }

private:
    bool take(const char* literal) {
        const std::size_t length = std::strlen(literal);
        if (bytes_.compare(at_, length, literal) != 0) return false;
        at_ += length;
        return true;
    }

    static bool is_line_byte(char byte) { return byte != '\r' && byte != '\n' && byte != 0; }

    bool take_text(int width, std::string& text) {
        if (width > 0) {
            if (bytes_.size() - at_ < static_cast<std::size_t>(width)) return false;
            text = bytes_.substr(at_, static_cast<std::size_t>(width));
            at_ += static_cast<std::size_t>(width);
        } else {
            const std::size_t end = bytes_.find('\r', at_);
            text = bytes_.substr(at_, end == std::string::npos ? std::string::npos : end - at_);
            at_ += text.size();
        }
        for (const char byte : text)
            if (!is_line_byte(byte)) return false;
        return true;
    }

    bool take_number(int width, long& number) {
        std::size_t spaces = 0;
        while (at_ + spaces < bytes_.size() && bytes_[at_ + spaces] == ' ') ++spaces;
        std::size_t end = at_ + spaces;
        const bool negative = end < bytes_.size() && bytes_[end] == '-';
        if (negative) ++end;
        const std::size_t digits_start = end;
        while (end < bytes_.size() && bytes_[end] >= '0' && bytes_[end] <= '9') ++end;
        if (end == digits_start || end - digits_start > 6) return false;
        const std::size_t length = end - at_;
        // Padded on the left to the width, and no further.
        if (spaces > 0 ? length != static_cast<std::size_t>(width) : length < static_cast<std::size_t>(width))
            return false;
        number = std::strtol(bytes_.c_str() + digits_start, nullptr, 10) * (negative ? -1 : 1);
        at_ = end;
        return true;
    }

    const std::string& bytes_;
    std::size_t at_;
};

struct ReportHeader {
    std::string names[3];  // 34 bytes each: first name, patronymic, surname
    std::string slots[3];
    std::string main_slot;
    long day = 0, month = 0, year = 0, hour = 0;
    std::string birth_slot;
};

struct ReportBlock {
    std::string heading;
    PlanetIndex planet = 0;
};

std::string slot_text(PlanetNumber number) {
    PlanetSlot slot;
    planet_name(number, slot);
    return std::string(slot.text, planet_name_length);
}

bool is_planet_name(const std::string& text) {
    for (const auto& name : planet_names)
        if (text == std::string(name.c_str(), planet_name_length)) return true;
    return false;
}

// The letter sum of a text whose bytes are all letters or spaces; -1 when
// another byte is in it.
int letter_sum(const std::string& text) {
    int sum = 0;
    for (const char byte : text) {
        const auto character = static_cast<std::uint8_t>(byte);
        if (character != ' ' && letter_value(character) == 0) return -1;
        sum += letter_value(character);
    }
    return sum;
}

std::string name_text(const char* text) {
    return std::string(text, strnlen(text, name_text_bytes));
}

// The header's fields must agree with each other: each name's slot is the
// planet of its letters, the main planet that of the three, the birth-time
// planet that of the dates.
std::string check_header(const ReportHeader& header) {
    int planets = 0;
    for (int i = 0; i < 3; ++i) {
        const int sum = letter_sum(header.names[i]);
        if (sum < 0) return "a name in the header holds a byte that is neither a letter nor a space";
        if (header.names[i].compare(32, 2, "  ") != 0) return "a name in the header is longer than its 32 cells";
        const PlanetNumber planet = reduce_number(static_cast<std::int16_t>(sum));
        if (header.slots[i] != slot_text(planet))
            return "a name's planet in the header is not the planet of its letters";
        planets += planet;
    }
    if (header.main_slot != slot_text(reduce_number(static_cast<std::int16_t>(planets))))
        return "the main planet in the header is not the planet of the three names";
    if (header.day < 0 || header.day > 31 || header.month < 0 || header.month > 12 || header.hour < 0 ||
        header.hour > 24 || header.year < -32768 || header.year > 32767)
        return "a date in the header is outside its limits";
    const auto dates = static_cast<std::int16_t>(header.day + header.month + header.year + header.hour);
    if (header.birth_slot != slot_text(reduce_number(dates)))
        return "the birth-time planet in the header is not the planet of the dates";
    return "";
}

// Parses the records from byte at on, which is where a report begins; the
// header only at the start of the file. Returns what is wrong, or "".
std::string parse_records(const std::string& bytes, std::size_t at, std::vector<ReportHeader>& headers,
                          std::vector<ReportBlock>& blocks) {
    RecordReader reader(bytes, at);
    std::vector<std::string> texts;
    std::vector<long> numbers;
    // A header starts with a line of spaces, a block with an empty line.
    if (at == 0 && bytes.size() > 2 && bytes[2] == ' ') {
        ReportHeader header;
        if (!reader.match(record_h1.c_str(), texts, numbers) || texts[0] != title_lines[0])
            return "H1 is not the maker line";
        for (std::int16_t line = 2; line <= title_line_count; ++line)
            if (!reader.match(record_title.c_str(), texts, numbers) || texts[0] != title_lines[line - 1])
                return "H2-H18 are not the title's lines";
        if (!reader.match(record_h19.c_str(), texts, numbers)) return "H19 does not match";
        if (!reader.match(record_h20.c_str(), texts, numbers)) return "H20 does not match";
        header.names[0] = texts[0];
        header.slots[0] = texts[1];
        if (!reader.match(record_h21.c_str(), texts, numbers)) return "H21 does not match";
        if (!reader.match(record_h22.c_str(), texts, numbers)) return "H22 does not match";
        header.names[1] = texts[0];
        header.slots[1] = texts[1];
        header.main_slot = texts[2];
        if (!reader.match(record_h23.c_str(), texts, numbers)) return "H23 does not match";
        if (!reader.match(record_h24.c_str(), texts, numbers)) return "H24 does not match";
        header.names[2] = texts[0];
        header.slots[2] = texts[1];
        if (!reader.match(record_h25.c_str(), texts, numbers)) return "H25 does not match";
        if (!reader.match(record_h26.c_str(), texts, numbers)) return "H26 does not match";
        header.day = numbers[0];
        header.month = numbers[1];
        header.year = numbers[2];
        header.hour = numbers[3];
        if (!reader.match(record_h27.c_str(), texts, numbers)) return "H27 does not match";
        if (!reader.match(record_h28.c_str(), texts, numbers)) return "H28 does not match";
        header.birth_slot = texts[0];
        if (!reader.match(record_h29.c_str(), texts, numbers)) return "H29 does not match";
        if (const std::string wrong = check_header(header); !wrong.empty()) return wrong;
        headers.push_back(header);
        if (reader.at_end()) return "a header without the block of its report";
    }
    while (!reader.at_end()) {
        ReportBlock block;
        if (!reader.match(record_b1.c_str(), texts, numbers)) return "a block does not start with B1";
        block.heading = texts[0];
        if (!reader.match(record_b2.c_str(), texts, numbers)) return "a block has no text";
        PlanetIndex planet = -1;
        for (PlanetIndex k = 0; k < planet_count; ++k)
            if (texts[0] == text_lines[text_first[k]].c_str()) planet = k;
        if (planet < 0) return "a block's first line is no planet's title";
        for (std::int16_t line = 1; line < text_count[planet]; ++line)
            if (!reader.match(record_b2.c_str(), texts, numbers) ||
                texts[0] != text_lines[text_first[planet] + line].c_str())
                return "a block is not its planet's whole text";
        block.planet = planet;
        if (block.heading != main_heading && block.heading != birth_heading) {
            // A name box's report is headed by the name, whose letters give its planet.
            const int sum = letter_sum(block.heading);
            if (sum <= 0 || block.heading.size() > 32) return "a block's heading is neither a box's heading nor a name";
            if (planet_index(reduce_number(static_cast<std::int16_t>(sum))) != planet)
                return "a name's block is not the text of the name's planet";
        }
        blocks.push_back(block);
    }
    return "";
}

// ---- One run -----------------------------------------------------------------------

// One of the twelve elements (app/layout.h): row, column and width.
using Place = FocusStop;
constexpr const auto& elements = focus_stops;

struct Run {
    std::vector<Event> script;
    std::size_t next = 0;
    int ending_left = ending_events;
    PrinterMode printer = PrinterMode::takes;
    FileMode file = FileMode::writable;
    bool keyed = false;    // a key has been typed
    bool in_form = false;  // the title has taken its key and the form is drawn
    bool have_snapshot = false;
    std::uint8_t snapshot[25][80][2] = {};
    // What the event fed last is to bring about by the next wait.
    bool file_report_due = false;
    bool print_answered = false;
    Place due_focus{0, 0, 0};       // the box viewed when it was fed
    bool due_quiet = false;         // and no mouse report waited behind it, so the viewer is still there
    bool file_report_made = false;  // some report went to the file's stream
    // What of the report file has been read.
    std::size_t report_size = 0;
    std::string report_bytes;
    std::vector<ReportHeader> headers;
    std::vector<ReportBlock> blocks;
};
Run run;

struct ScriptEnded {};

Place focus() {
    return Place{focus_row_now(), focus_column_now(), focus_width_now()};
}

bool on_name_field(const Place& at) {
    return at.column == 9;
}

bool on_box(const Place& at) {
    return at.column == 44 || at.column == 63;
}

// Cells that the form changes after it is drawn.
bool is_live_cell(int row, int column) {
    if ((row == 3 || row == 5 || row == 7) && ((column >= 9 && column <= 40) || (column >= 44 && column <= 54)))
        return true;
    if ((row == 5 || row == 9) && column >= 63 && column <= 73) return true;
    if (row == 10 && ((column >= 12 && column <= 14) || (column >= 22 && column <= 24) ||
                      (column >= 32 && column <= 35) || (column >= 42 && column <= 44)))
        return true;
    if (row >= 13 && row <= 22 && column >= 4 && column <= 75) return true;
    return row == 24 && column >= 8 && column <= 73;
}

struct NameField {
    std::int16_t row;
    const char* text;
    std::int16_t sum;
    std::int16_t position;
    PlanetNumber planet;
    const PlanetSlot& slot;
};

void check_slot(const PlanetSlot& slot, PlanetNumber number, int row, int column) {
    check(slot.text[planet_name_length] == 0 && strnlen(slot.text, planet_name_length + 1) == planet_name_length,
          "a slot is not an 11-character text with its terminator");
    check(is_planet_name(std::string(slot.text, planet_name_length)), "a slot holds no planet's name");
    check(std::string(slot.text, planet_name_length) == slot_text(number), "a slot does not name its planet");
    check(cells_show(row, column, slot.text, planet_name_length), "a slot does not show on the form as it is");
}

void check_name_field(const NameField& field, const Place& at) {
    check(field.position >= 0 && field.position <= 31, "a name's position is outside 0 to 31");
    check(field.text[32] == 0 && field.text[33] == 0, "a name's bytes 32 and 33 were written");
    bool ended = false;
    for (int i = 0; i < 32; ++i) {
        const auto typed = static_cast<std::uint8_t>(field.text[i]);
        const std::uint8_t shown = cell_character(field.row, 9 + i);
        if (typed == 0) {
            ended = true;
            check(shown == ' ', "a name field shows a character its text does not hold");
            check(i >= field.position, "a name's position is past the end of its text");
        } else {
            check(!ended, "a name's text has a gap");
            check(typed == shown, "a name's text is not what its cells show");
            check(typed == ' ' || letter_value(typed) > 0, "a name holds a byte that is neither a letter nor a space");
        }
    }
    // The field being edited keeps its sum in the editor until the edit ends.
    if (at.row == field.row && on_name_field(at)) return;
    std::int16_t cells_sum = 0;
    for (int column = 9; column <= 40; ++column)
        cells_sum = apply_letter(1, cells_sum, cell_character(field.row, column));
    check(field.sum == cells_sum, "a name's letter sum is not the total value of its 32 cells");
    check(field.planet == reduce_number(field.sum), "a name's planet is not the planet of its sum");
}

void check_report_file();

void check_form() {
    const Place at = focus();
    bool known = false;
    for (const Place& element : elements)
        if (element.row == at.row && element.column == at.column && element.width == at.width) known = true;
    check(known, "the focus is on none of the twelve elements");
    check(pc_display_start_cells() == 0, "the form is not on the displayed page");

    const FormState& form = form_state;
    const NameField names[3] = {
        {3, form.first_name, form.first_name_sum, form.first_name_pos, form.first_name_planet, form.slot_first_name},
        {5, form.patronymic, form.patronymic_sum, form.patronymic_pos, form.patronymic_planet, form.slot_patronymic},
        {7, form.surname, form.surname_sum, form.surname_pos, form.surname_planet, form.slot_surname},
    };
    for (const NameField& field : names) {
        check_name_field(field, at);
        check_slot(field.slot, field.planet, field.row, 44);
    }
    check(form.main_planet == reduce_number(static_cast<std::int16_t>(form.first_name_planet + form.patronymic_planet +
                                                                      form.surname_planet)),
          "the main planet is not the planet of the three names");
    check_slot(form.slot_main, form.main_planet, 5, 63);
    // A date turn reads its field into the form before it is accepted.
    if (at.row != 10) {
        check(
            form.day >= 0 && form.day <= 31 && form.month >= 0 && form.month <= 12 && form.hour >= 0 && form.hour <= 24,
            "an accepted date is outside its limits");
        check(form.birth_planet ==
                  reduce_number(static_cast<std::int16_t>(form.day + form.month + form.year + form.hour)),
              "the birth-time planet is not the planet of the dates");
    }
    check_slot(form.slot_birth, form.birth_planet, 9, 63);

    const PcCursor cursor = pc_cursor();
    if (on_name_field(at)) {
        const NameField& field = names[(at.row - 3) / 2];
        check(cursor.visible && cursor.row == at.row && cursor.column == 9 + field.position,
              "the cursor is not at the name's edit position");
    } else {
        check(!cursor.visible, "the cursor shows outside the name fields");
    }

    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            const std::uint8_t attribute = cell_attribute(row, column);
            const bool in_focus = row == at.row && column >= at.column && column < at.column + at.width;
            if (attribute == 94 || attribute == 95)
                check(in_focus, "an element that has not the focus shows the focus colours");
        }
    if (!run.have_snapshot) {
        for (int row = 0; row < 25; ++row)
            for (int column = 0; column < 80; ++column) {
                run.snapshot[row][column][0] = cell_character(row, column);
                run.snapshot[row][column][1] = cell_attribute(row, column);
            }
        run.have_snapshot = true;
    }
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column)
            if (!is_live_cell(row, column))
                check(run.snapshot[row][column][0] == cell_character(row, column) &&
                          run.snapshot[row][column][1] == cell_attribute(row, column),
                      "a cell outside the form's fields, boxes, window and status line changed");

    check_report_file();
}

// The report file as the program left it at this wait; what came since the
// last wait is checked against the form as it stands.
void check_report_file() {
    if (run.file != FileMode::writable) {
        if (run.file_report_due && run.due_quiet)
            check(status_shows(file_warning.c_str()), "a report the file did not take left no warning");
        return;
    }
    struct stat status = {};
    check(::stat("gor.rep", &status) == 0 && S_ISREG(status.st_mode), "gor.rep is gone");
    const auto size = static_cast<std::size_t>(status.st_size);
    check(size >= run.report_size, "gor.rep shrank");
    if (size == run.report_size) {
        check(!run.file_report_due, "a report to the file is not in gor.rep at once");
        return;
    }
    check(run.file_report_due, "gor.rep grew without a report to the file");
    if (run.due_quiet) check(!status_shows(file_warning.c_str()), "a report that reached the file left a warning");
    std::ifstream in("gor.rep", std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    const std::string bytes = content.str();
    check(bytes.size() == size && bytes.compare(0, run.report_size, run.report_bytes) == 0,
          "what gor.rep held before changed");
    const std::size_t headers_before = run.headers.size();
    const std::size_t blocks_before = run.blocks.size();
    const std::string wrong = parse_records(bytes, run.report_size, run.headers, run.blocks);
    if (!wrong.empty()) fail("gor.rep does not parse as the report's records: " + wrong);
    check(run.blocks.size() == blocks_before + 1, "one report to the file did not add exactly one block");
    const FormState& form = form_state;
    if (run.headers.size() > headers_before) {
        const ReportHeader& header = run.headers.back();
        const char* texts[3] = {form.first_name, form.patronymic, form.surname};
        const PlanetSlot* slots[3] = {&form.slot_first_name, &form.slot_patronymic, &form.slot_surname};
        for (int i = 0; i < 3; ++i) {
            std::string padded = name_text(texts[i]);
            padded.resize(34, ' ');
            check(header.names[i] == padded, "a name in the header is not the form's");
            check(header.slots[i] == slots[i]->text, "a name's planet in the header is not the form's");
        }
        check(header.main_slot == form.slot_main.text && header.birth_slot == form.slot_birth.text,
              "a planet in the header is not the form's");
        check(header.day == form.day && header.month == form.month && header.year == form.year &&
                  header.hour == form.hour,
              "the dates in the header are not the form's");
    }
    const ReportBlock& block = run.blocks.back();
    const Place at = run.due_focus;
    if (at.column == 44) {
        const int row = (at.row - 3) / 2;
        const char* texts[3] = {form.first_name, form.patronymic, form.surname};
        const PlanetNumber planets[3] = {form.first_name_planet, form.patronymic_planet, form.surname_planet};
        check(block.heading == name_text(texts[row]), "a name box's report is not headed by its name");
        check(block.planet == planet_index(planets[row]), "a name box's report is not its planet's text");
    } else if (at.row == 5) {
        check(block.heading == main_heading && block.planet == planet_index(form.main_planet),
              "the main planet's report is not its heading and text");
    } else {
        check(block.heading == birth_heading && block.planet == planet_index(form.birth_planet),
              "the birth-time planet's report is not its heading and text");
    }
    run.report_bytes = bytes;
    run.report_size = size;
}

void feed(const Event& event) {
    switch (event.kind) {
        case Event::Kind::key: pc_queue_key(event.code, event.ctrl); break;
        case Event::Kind::extended: pc_queue_extended_key(event.code, event.ctrl); break;
        case Event::Kind::move: pc_mouse_move(event.horizontal, event.vertical, event.ctrl); break;
        case Event::Kind::press: pc_mouse_press_left(event.ctrl); break;
    }
}

// The box under the focus has a planet, so its viewer is running.
bool viewer_running(const Place& at) {
    const FormState& form = form_state;
    if (at.column == 44) {
        const PlanetNumber planets[3] = {form.first_name_planet, form.patronymic_planet, form.surname_planet};
        return planets[(at.row - 3) / 2] > 0;
    }
    return (at.row == 5 ? form.main_planet : form.birth_planet) > 0;
}

// PROGRAM_FUZZ_TRACE=1 in the environment: a line for each wait, to see
// what an input does (run the target on that one input).
const bool tracing = std::getenv("PROGRAM_FUZZ_TRACE") != nullptr;

void trace_wait(const Event& event) {
    const char* kinds[] = {"key", "extended", "move", "press"};
    std::string status;
    for (int column = 8; column < 74; ++column) status += static_cast<char>(cell_character(24, column));
    std::string utf8;
    for (const char byte : status) {
        const char32_t glyph = cp866_to_unicode[static_cast<std::uint8_t>(byte)];
        char bytes[3];
        utf8.append(bytes, static_cast<std::size_t>(utf8_encode(glyph, bytes)));
    }
    const Place at = focus();
    std::fprintf(stderr, "%s focus %d,%d,%d report %zu bytes %zu blocks | %s | next: %s %d%s %d,%d\n",
                 run.in_form ? "form " : "title", at.row, at.column, at.width, run.report_size, run.blocks.size(),
                 utf8.c_str(), kinds[static_cast<int>(event.kind)], event.code, event.ctrl ? " ctrl" : "",
                 event.horizontal, event.vertical);
}

// The program waits for input: check, then hand it the next event.
void input_wait() {
    // The title takes the first key; then the form is drawn.
    if (!run.in_form && run.keyed) run.in_form = cells_show(0, 22, title_bar.c_str(), title_bar.length());
    if (run.in_form) {
        check_form();
        if (run.print_answered && run.due_quiet)
            check(status_shows(run.printer == PrinterMode::takes ? viewer_hint.c_str() : printer_warning.c_str()),
                  run.printer == PrinterMode::takes ? "a print the printer took left a warning"
                                                    : "a print the printer did not take left no warning");
    }
    run.file_report_due = false;
    run.print_answered = false;

    Event event;
    if (run.next < run.script.size()) {
        event = run.script[run.next++];
    } else {
        // The script is over: leave a name field for its box, so that its sum
        // is checked, then Esc, as often as the state needs and allows.
        if (run.ending_left-- == 0) throw ScriptEnded{};
        event = run.in_form && on_name_field(focus()) ? extended(scan_right) : key(key_escape);
    }

    if (tracing) trace_wait(event);
    const bool from_keyboard = event.kind == Event::Kind::key || event.kind == Event::Kind::extended;
    if (run.in_form && from_keyboard) {
        const Place at = focus();
        const bool prompt = status_shows(printer_prompt.c_str());
        run.due_focus = at;
        run.due_quiet = !pc_mouse_pending();
        if (on_box(at) && viewer_running(at)) {
            if (prompt) {
                run.print_answered = true;
            } else if (event.kind == Event::Kind::extended && event.code == scan_f10) {
                run.file_report_due = true;
                run.file_report_made = true;
            }
        }
    }
    if (from_keyboard) run.keyed = true;
    feed(event);
}

void check_end(int status) {
    const int expected = run.file == FileMode::directory   ? -1
                         : run.file == FileMode::full_disk ? (run.file_report_made ? -1 : 0)
                                                           : 0;
    check(status == expected, "the exit status is not what the report file's close gives");
    if (run.file == FileMode::writable) {
        struct stat file = {};
        check(::stat("gor.rep", &file) == 0 && static_cast<std::size_t>(file.st_size) == run.report_size,
              "the end wrote into gor.rep what no report had put there");
    }
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column)
            check(cell_character(row, column) == ' ' && cell_attribute(row, column) == 7,
                  "the end left the screen uncleared");
    const PcCursor cursor = pc_cursor();
    check(cursor.first_line == 7 && cursor.last_line == 0 && cursor.row == 0 && cursor.column == 0,
          "the end left the cursor elsewhere than at home with shape 7,0");
}

}  // namespace

// A crash is found while the current directory is the scratch one: unless
// told otherwise, the fuzzer is to write its findings where it was started.
void default_artifact_prefix(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], "-artifact_prefix=", 17) == 0 ||
            std::strncmp((*argv)[i], "-exact_artifact_path=", 21) == 0)
            return;
    static std::string prefix = "-artifact_prefix=" + std::filesystem::current_path().string() + "/";
    static std::vector<char*> arguments;
    arguments.assign(*argv, *argv + *argc);
    arguments.push_back(prefix.data());
    arguments.push_back(nullptr);
    *argc = static_cast<int>(arguments.size() - 1);
    *argv = arguments.data();
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // As the front end has it: a printer that went away fails the write.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    make_scratch();
    default_artifact_prefix(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    run.~Run();
    new (&run) Run{};
    const std::uint8_t modes = data[0];
    const std::uint8_t printer = (modes >> 1) & 3;
    const std::uint8_t file = (modes >> 3) & 3;
    run.printer = printer == 1 ? PrinterMode::refuses : printer == 2 ? PrinterMode::missing : PrinterMode::takes;
    run.file = file == 2 ? FileMode::full_disk : file == 3 ? FileMode::directory : FileMode::writable;
    run.script = read_script(data + 1, size - 1);
    // The fuzzer's own paths are relative to where it was started; the
    // program's "gor.rep" goes into the scratch directory.
    const std::filesystem::path started_in = std::filesystem::current_path();
    lay_out(run.printer, run.file);
    std::filesystem::current_path(place.run);

    pc_power_on();
    pc_mouse_install((modes & 1) != 0);
    pc_set_input_wait(input_wait);
    pc_set_printer(lp_printer());
    disk_full(run.file == FileMode::full_disk);
    try {
        const int status = run_program();
        disk_full(false);
        if (tracing)
            std::fprintf(stderr, "ended with %d; gor.rep %zu bytes, %zu blocks\n", status, run.report_size,
                         run.blocks.size());
        check_end(status);
    } catch (const ScriptEnded&) {
        // A script that runs out while the program waits is a normal end.
        disk_full(false);
        if (tracing) std::fprintf(stderr, "the script ran out\n");
    }
    // What the run left open is closed by the next power on.
    std::filesystem::current_path(started_in);
    return 0;
}
