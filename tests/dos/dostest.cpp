// DOSTEST.EXE: the system's own code on the real machine (DOSBox in the
// tests), checked where the hardware answers: video memory read back through
// the BIOS, the CRT controller's registers read back through its ports, the
// BIOS data area, the keyboard buffer, the mouse driver and DOS files.
//
// Written to the current directory:
//   LOG.TXT      one line per check, "check NAME ok" or "check NAME FAIL ...",
//                the scan results as "scan_integer|TEXT|FOUND|VALUE" and
//                "scan_real|TEXT|FOUND|BITS" for the host to compare with the
//                Linux build, and "done FAILURES" at the end
//   LETTERS.BIN  letter_value, apply_letter(letter_added, 100, c) and apply_letter(letter_taken_away, 100, c)
//                for every code, 16-bit little-endian
//   REDUCE.BIN   reduce_number for every 16-bit n from -32768 up
//   PLANETS.BIN  planet_name for -2 to 35 (11 bytes each), planet_index for
//                the 13 planet numbers
//   REPORT.REP   the report file of a whole run of reports
//   DISKMID.REP, DISKEND.REP  the report file on a full floppy disk (drive A:,
//                an image the host made) while the disk is full, and at the
//                end, after room was made twice; DISKREF.REP the reports
//                that must be in it, written on a disk with room
//   TITLE.SCR, FORM.SCR  page 0 after draw_title and after draw_form
// The exit status is the count of failed checks.
#include <cstddef>
#include <cstdint>

#include "app/form.h"
#include "app/form_state.h"
#include "app/report.h"
#include "app/title.h"
#include "numerology/letters.h"
#include "numerology/planets.h"
#include "platform/cp866.h"
#include "platform/dos/dos.h"
#include "platform/pc.h"
#include "screen/display.h"
#include "screen/frame.h"
#include "screen/keys.h"
#include "screen/vid.h"

namespace {

Stream* log_stream = nullptr;
int failures = 0;

void check(const char* name, bool passed) {
    if (passed) {
        stream_print(log_stream, "check %s ok\n", name);
    } else {
        stream_print(log_stream, "check %s FAIL\n", name);
        ++failures;
    }
}

void check_equal(const char* name, long expected, long actual) {
    if (expected == actual) {
        stream_print(log_stream, "check %s ok\n", name);
    } else {
        stream_print(log_stream, "check %s FAIL: expected %d, got %d\n", name, static_cast<int>(expected),
                     static_cast<int>(actual));
        ++failures;
    }
}

// ---- The machine, reached without the seam ---------------------------------

void bios_video(DosRegisters& registers) {
    dos_interrupt<dos_video_interrupt>(registers);
}

void set_text_mode(std::uint8_t mode) {
    DosRegisters registers;
    registers.ax = mode;
    bios_video(registers);
}

void bios_move_cursor(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
    DosRegisters registers;
    registers.ax = 0x0200;
    registers.bx = static_cast<std::uint16_t>(page << 8);
    registers.dx = static_cast<std::uint16_t>((row << 8) | column);
    bios_video(registers);
}

// INT 10h AH=08h at (row, column): character low, attribute high.
std::uint16_t bios_read_cell(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
    bios_move_cursor(page, row, column);
    DosRegisters registers;
    registers.ax = 0x0800;
    registers.bx = static_cast<std::uint16_t>(page << 8);
    bios_video(registers);
    return registers.ax;
}

// INT 10h AH=09h: one character with its attribute at (row, column).
void bios_write_cell(std::uint8_t page, std::uint8_t row, std::uint8_t column, std::uint8_t character,
                     std::uint8_t attribute) {
    bios_move_cursor(page, row, column);
    DosRegisters registers;
    registers.ax = static_cast<std::uint16_t>(0x0900 | character);
    registers.bx = static_cast<std::uint16_t>((page << 8) | attribute);
    registers.cx = 1;
    bios_video(registers);
}

// INT 10h AH=03h: CX the cursor's scan lines, DX its row and column.
DosRegisters bios_cursor(std::uint8_t page) {
    DosRegisters registers;
    registers.ax = 0x0300;
    registers.bx = static_cast<std::uint16_t>(page << 8);
    bios_video(registers);
    return registers;
}

std::uint8_t crtc_register(std::uint8_t index) {
    port_write_byte(0x3D4, index);
    return dos_port_read_byte(0x3D5);
}

// INT 16h AH=05h: a key into the BIOS keyboard buffer, as typed.
bool bios_stuff_key(std::uint16_t key) {
    DosRegisters registers;
    registers.ax = 0x0500;
    registers.cx = key;
    dos_interrupt<dos_keyboard_interrupt>(registers);
    return (registers.ax & 0xFF) == 0;
}

// INT 16h AH=01h: the zero flag set when no key waits.
bool bios_key_available() {
    std::uint16_t ax = 0x0100;
    bool empty = false;
    asm volatile("pushl %%ebp\n\tint $0x16\n\tpopl %%ebp\n\tcld"
                 : "+a"(ax), "=@ccz"(empty)
                 :
                 : "ebx", "ecx", "edx", "esi", "edi", "memory");
    return !empty;
}

// Empties the BIOS keyboard buffer.
void bios_drop_keys() {
    while (bios_key_available()) {
        DosRegisters registers;
        registers.ax = 0x0000;
        dos_interrupt<dos_keyboard_interrupt>(registers);
    }
}

std::uint16_t data_segment() {
    std::uint16_t segment;
    asm volatile("movw %%ds, %0" : "=r"(segment));
    return segment;
}

bool write_file(const char* name, const void* bytes, std::uint16_t count) {
    const int handle = dos_create(name);
    if (handle < 0) return false;
    const bool written = dos_write(static_cast<std::uint16_t>(handle), bytes, count);
    return dos_close(static_cast<std::uint16_t>(handle)) && written;
}

// ---- Numerology --------------------------------------------------------------

std::int16_t words[1024];

void dump_letters() {
    for (int code = 0; code < 256; ++code) {
        words[code] = letter_value(static_cast<std::uint8_t>(code));
        words[256 + code] = apply_letter(letter_added, 100, static_cast<std::uint8_t>(code));
        words[512 + code] = apply_letter(letter_taken_away, 100, static_cast<std::uint8_t>(code));
    }
    check("letters.written", write_file("LETTERS.BIN", words, 3 * 256 * 2));
}

void dump_reduction() {
    const int handle = dos_create("REDUCE.BIN");
    bool written = handle >= 0;
    long n = -32768;
    while (written && n <= 32767) {
        for (int i = 0; i < 1024; ++i, ++n) words[i] = reduce_number(static_cast<std::int16_t>(n));
        written = dos_write(static_cast<std::uint16_t>(handle), words, sizeof words);
    }
    if (handle >= 0 && !dos_close(static_cast<std::uint16_t>(handle))) written = false;
    check("reduce.written", written);

    char names[38 * 11 + 13 * 2] = {};
    for (int number = -2; number <= 35; ++number) {
        PlanetSlot slot;
        planet_name(static_cast<PlanetNumber>(number), slot);
        for (int i = 0; i < planet_name_length; ++i) names[(number + 2) * 11 + i] = slot.text[i];
    }
    constexpr PlanetNumber planet_numbers[planet_count] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 22, 33};
    for (int k = 0; k < planet_count; ++k) {
        const PlanetIndex index = planet_index(planet_numbers[k]);
        names[38 * 11 + 2 * k] = static_cast<char>(index & 0xFF);
        names[38 * 11 + 2 * k + 1] = static_cast<char>(index >> 8);
    }
    check("planets.written", write_file("PLANETS.BIN", names, sizeof names));
}

// ---- Formatted scan ----------------------------------------------------------

// clang-format off
// Texts as the numeric field hands them over (12 cells) and beyond.
constexpr const char* scan_texts[] = {
    "1994        ",  // a year as the field holds it
    "  12",          // leading spaces skipped
    "-5", "+7",      // signs
    "", "    ", "abc", ".", "-", "e5",  // no number: value untouched
    "12abc", " 1 2", "3-4",            // the number ends at the first other character
    "65535", "65536", "-32768", "99999", "-99999",  // 16-bit wrap
    "1.5", ".5", "5.", "-.25e2", "1e", "1e+", "7e-3", "0.1", "3.14159",
    "123456789012", "16777217", "0.000001", "1e38", "3.5e38", "1e39",
    "1e-38", "1.17549435e-38", "1e-45", "1e-46", "-0", "1e99999",
    "1.00000005960464477539", "000000000000000000001.5",
};
// clang-format on

void report_scans() {
    for (const char* text : scan_texts) {
        std::int16_t integer = 12345;
        const bool integer_found = scan_integer(text, integer);
        stream_print(log_stream, "scan_integer|%s|%d|%d\n", text, integer_found ? 1 : 0, integer);
        float real = 12.5f;
        const bool real_found = scan_real(text, real);
        std::uint32_t bits = 0;
        __builtin_memcpy(&bits, &real, sizeof bits);
        stream_print(log_stream, "scan_real|%s|%d|%d\n", text, real_found ? 1 : 0, static_cast<int>(bits));
    }
}

// ---- Streams -----------------------------------------------------------------

char file_bytes[2048];

// The whole of a file, or -1.
int read_file(const char* name) {
    const int handle = dos_open_for_reading(name);
    if (handle < 0) return -1;
    const int count = dos_read(static_cast<std::uint16_t>(handle), file_bytes, sizeof file_bytes);
    dos_close(static_cast<std::uint16_t>(handle));
    return count;
}

// count bytes of a file from offset on, into file_bytes; the count read or -1.
int read_at(const char* name, std::uint32_t offset, std::uint16_t count) {
    const int handle = dos_open_for_reading(name);
    if (handle < 0) return -1;
    int read = -1;
    if (dos_seek(static_cast<std::uint16_t>(handle), dos_seek_from_start, offset) >= 0)
        read = dos_read(static_cast<std::uint16_t>(handle), file_bytes, count);
    dos_close(static_cast<std::uint16_t>(handle));
    return read;
}

// A file's length as DOS has it, or -1.
long file_length(const char* name) {
    const int handle = dos_open_for_reading(name);
    if (handle < 0) return -1;
    const long length = dos_seek(static_cast<std::uint16_t>(handle), dos_seek_from_end, 0);
    dos_close(static_cast<std::uint16_t>(handle));
    return length;
}

// A copy of a file through file_bytes; false when it could not be made whole.
bool copy_file(const char* from, const char* to) {
    const int source = dos_open_for_reading(from);
    const int target = dos_create(to);
    bool copied = source >= 0 && target >= 0;
    for (int count = 1; copied && count > 0;) {
        count = dos_read(static_cast<std::uint16_t>(source), file_bytes, sizeof file_bytes);
        copied =
            count >= 0 && dos_write(static_cast<std::uint16_t>(target), file_bytes, static_cast<std::uint16_t>(count));
    }
    if (source >= 0) dos_close(static_cast<std::uint16_t>(source));
    if (target >= 0 && !dos_close(static_cast<std::uint16_t>(target))) copied = false;
    return copied;
}

bool same_bytes(const char* a, const char* b, int count) {
    for (int i = 0; i < count; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

constexpr auto name_of_32 = cp866<32>("Абвгдежзийклмнопpстуфхцчшщъыьэюя");

void check_stream_print() {
    Stream* stream = stream_create("FORMATS.TXT");
    check("stream.create", stream != nullptr);
    check_equal("print.texts.count", 22, stream_print(stream, "%s|%-5s|%5s|%c|%-3c|\n", "ab", "cd", "ef", 'x', 'y'));
    check_equal("print.numbers.count", 29,
                stream_print(stream, "%d %2d %4d %2d %d %2d %%\n", 0, 7, 1994, -5, -32768, 123456));
    check_equal("print.name.count", 37, stream_print(stream, "[%-34s]\n", name_of_32.c_str()));
    // 600 characters in one print.
    char long_text[601] = {};
    for (int i = 0; i < 600; ++i) long_text[i] = static_cast<char>('a' + i % 26);
    check_equal("print.long.count", 601, stream_print(stream, "%s\n", long_text));
    check_equal("print.unknown.count", 4, stream_print(stream, "%x%5"));
    check_equal("stream.flush", 0, stream_flush(stream));
    check_equal("stream.close", 0, stream_close(stream));
    check_equal("print.after.close", -1, stream_print(stream, "x"));

    char expected[1024] = {};
    int length = 0;
    auto append = [&](const char* text) {
        for (; *text != 0; ++text) expected[length++] = *text;
    };
    append("ab|cd   |   ef|x|y  |\r\n0  7 1994 -5 -32768 123456 %\r\n[");
    append(name_of_32.c_str());
    append("  ]\r\n");
    append(long_text);
    append("\r\n%x%5");
    const int count = read_file("FORMATS.TXT");
    check_equal("stream.file.length", length, count);
    check("stream.file.bytes", count == length && same_bytes(file_bytes, expected, length));

    // One print wider than the stream's buffer: what the buffer cannot
    // hold goes out as the print is made.
    stream = stream_create("WIDE.TXT");
    check_equal("print.wider.than.buffer.count", 9002, stream_print(stream, "%-9000s|\n", "wide"));
    check_equal("print.wider.than.buffer.close", 0, stream_close(stream));
    check_equal("print.wider.than.buffer.length", 9003, file_length("WIDE.TXT"));
    check("print.wider.than.buffer.head", read_file("WIDE.TXT") == 2048 && same_bytes(file_bytes, "wide    ", 8));
    check("print.wider.than.buffer.tail", read_at("WIDE.TXT", 8998, 5) == 5 && same_bytes(file_bytes, "  |\r\n", 5));

    check_equal("print.null", -1, stream_print(nullptr, "x"));
    check_equal("flush.null", -1, stream_flush(nullptr));
    check_equal("close.null", -1, stream_close(nullptr));
    check("create.no.such.directory", stream_create("NO\\SUCH\\DIR.REP") == nullptr);
}

void set_name(char (&field)[name_text_bytes], const char* bytes) {
    for (char& byte : field) byte = 0;
    for (int i = 0; bytes[i] != 0; ++i) field[i] = bytes[i];
}

void set_planet(PlanetNumber& number, PlanetSlot& slot, PlanetNumber value) {
    number = value;
    planet_name(value, slot);
}

// The form of the Linux report test: a 32-letter first name, a one-letter
// patronymic, an empty surname.
void set_report_form() {
    constexpr auto ya = cp866<1>("Я");
    form_state = FormState{};
    set_name(form_state.first_name, name_of_32.c_str());
    set_name(form_state.patronymic, ya.c_str());
    set_name(form_state.surname, "");
    set_planet(form_state.first_name_planet, form_state.slot_first_name, 7);
    set_planet(form_state.patronymic_planet, form_state.slot_patronymic, 11);
    set_planet(form_state.surname_planet, form_state.slot_surname, 0);
    set_planet(form_state.main_planet, form_state.slot_main, 9);
    set_planet(form_state.birth_planet, form_state.slot_birth, 2);
    form_state.day = 7;
    form_state.month = 12;
    form_state.year = 987;
    form_state.hour = 0;
}

// The run of reports of the Linux report test, through the real file: the
// main planet twice, the first name's, the birth-time planet's.
void write_report_file() {
    set_report_form();
    form_state.report_file = stream_create("REPORT.REP");
    check("report.create", form_state.report_file != nullptr);
    file_report(form_state.header_printed, planet_index(form_state.main_planet), main_heading);
    file_report(form_state.header_printed, planet_index(form_state.main_planet), main_heading);
    file_report(form_state.header_printed, planet_index(form_state.first_name_planet), form_state.first_name);
    file_report(form_state.header_printed, planet_index(form_state.birth_planet), birth_heading);
    check("report.no.warning", !report_warning_shown());
    check_equal("report.close", 0, stream_close(form_state.report_file));
    form_state.report_file = nullptr;
}

// ---- A full disk --------------------------------------------------------------

constexpr char filler_name[] = "A:\\FILL.BIN";
constexpr char disk_report_name[] = "A:\\GOR.REP";

// Fills drive A: with a file of its own; true when the disk took no more
// (a short write).
bool fill_disk() {
    const int handle = dos_create(filler_name);
    if (handle < 0) return false;
    for (char& byte : file_bytes) byte = 'f';
    bool full = false;
    for (int chunk = 0; chunk < 1000 && !full; ++chunk)
        full = !dos_write(static_cast<std::uint16_t>(handle), file_bytes, sizeof file_bytes);
    return dos_close(static_cast<std::uint16_t>(handle)) && full;
}

bool make_room() {
    return dos_delete(filler_name);
}

constexpr char reserve_name[] = "A:\\RESERVE.BIN";

// A file of length bytes on drive A:, whose clusters come free when it is
// deleted: room for that much and little more.
bool reserve_room(long length) {
    const int handle = dos_create(reserve_name);
    if (handle < 0) return false;
    bool written = true;
    for (long left = length; left > 0 && written;) {
        const auto chunk =
            static_cast<std::uint16_t>(left < static_cast<long>(sizeof file_bytes) ? left : sizeof file_bytes);
        written = dos_write(static_cast<std::uint16_t>(handle), file_bytes, chunk);
        left -= chunk;
    }
    return dos_close(static_cast<std::uint16_t>(handle)) && written;
}

// The bytes of a cluster of drive A: (INT 21h AH=36h: sectors per cluster
// times bytes per sector), or 0.
long cluster_bytes() {
    DosRegisters registers;
    registers.ax = 0x3600;
    registers.dx = 1;
    dos_interrupt<dos_function_interrupt>(registers);
    if (registers.ax == 0xFFFF) return 0;
    return static_cast<long>(registers.ax) * registers.cx;
}

// The length of the birth-time planet's report without the header, as a
// file on drive C: has it.
long birth_report_length() {
    Stream* scratch = stream_create("BIRTH.TMP");
    if (scratch == nullptr) return -1;
    write_report(scratch, false, planet_index(form_state.birth_planet), birth_heading);
    const bool closed = stream_close(scratch) == 0;
    const long length = closed ? file_length("BIRTH.TMP") : -1;
    dos_delete("BIRTH.TMP");
    return length;
}

// The report of a planet by its place in the form: the main one, the first
// name's, the birth-time one's.
enum class Of { main, first_name, birth };

void report_of(Of planet) {
    FormState& form = form_state;
    if (planet == Of::main) file_report(form.header_printed, planet_index(form.main_planet), main_heading);
    if (planet == Of::first_name)
        file_report(form.header_printed, planet_index(form.first_name_planet), form.first_name);
    if (planet == Of::birth) file_report(form.header_printed, planet_index(form.birth_planet), birth_heading);
}

// The report file on a floppy disk that fills up twice. A report that the
// disk has no room for waits in the stream, the file holding whole reports
// only; a report that the stream's buffer cannot keep as well is dropped
// whole; once there is room the reports that waited reach the file whole, in
// order, ahead of the next. The first time the disk is full from the start,
// so the report that carries the header waits; the second time the file's
// last cluster has room for part of the next report, but not for all of it;
// then room comes for the first of the reports that wait alone, which goes
// out whole while the others keep waiting; the report dropped is counted.
void check_full_disk() {
    set_report_form();
    const long birth_length = birth_report_length();
    check("disk.birth.length", birth_length > 0);
    Stream*& file = form_state.report_file;
    file = stream_create(disk_report_name);
    check("disk.create", file != nullptr);
    if (file == nullptr) return;
    check("disk.full", fill_disk());

    report_of(Of::main);
    check("disk.header.report.warned", report_warning_shown());
    check_equal("disk.header.report.waits", header_waits_in_file, form_state.header_printed);
    check_equal("disk.header.report.not.in.file", 0, file_length(disk_report_name));

    check("disk.room", make_room());
    report_of(Of::main);
    check("disk.room.no.warning", !report_warning_shown());
    check_equal("disk.room.header.reached", header_reached, form_state.header_printed);
    const long two_reports = file_length(disk_report_name);
    // Clusters for the birth report after the two, and no more (a byte less
    // than whole clusters: DOSBox gives a file that ends on a cluster's end
    // one cluster more).
    const long cluster = cluster_bytes();
    const long birth_clusters =
        (two_reports + birth_length + cluster - 1) / cluster - (two_reports + cluster - 1) / cluster;
    check("disk.reserve", cluster > 0 && reserve_room(birth_clusters * cluster - 1));

    check("disk.full.again", fill_disk());
    report_of(Of::birth);  // longer than the room left in the file's last cluster
    check("disk.cut.off.warned", report_warning_shown());
    check_equal("disk.cut.off.not.in.file", two_reports, file_length(disk_report_name));
    report_of(Of::main);
    check("disk.second.waiting.warned", report_warning_shown());
    report_of(Of::birth);
    check("disk.third.waiting.warned", report_warning_shown());
    // The buffer holds three reports: the fourth cannot be kept.
    write_report(file, form_state.header_printed == header_not_out, planet_index(form_state.main_planet), main_heading);
    check_equal("disk.dropped.print", -1, stream_print(file, "more\n"));
    check_equal("disk.dropped.flush", -1, stream_flush(file));
    check_equal("disk.waiting.not.in.file", two_reports, file_length(disk_report_name));
    check("disk.middle.copied", copy_file(disk_report_name, "DISKMID.REP"));

    check("disk.partial.room", dos_delete(reserve_name));
    check_equal("disk.partial.flush", -1, stream_flush(file));
    check_equal("disk.partial.first.waiting.written", two_reports + birth_length, file_length(disk_report_name));

    check("disk.room.again", make_room());
    report_of(Of::first_name);
    check("disk.room.again.no.warning", !report_warning_shown());
    check_equal("disk.room.again.header.reached", header_reached, form_state.header_printed);
    const std::uint16_t lost_before = dos_reports_lost();
    check_equal("disk.close.after.drop", -1, stream_close(file));
    check_equal("disk.close.counts.the.dropped", lost_before + 1, dos_reports_lost());
    file = nullptr;
    check("disk.end.copied", copy_file(disk_report_name, "DISKEND.REP"));

    // What the file must hold: the same reports but the dropped one.
    set_report_form();
    file = stream_create("DISKREF.REP");
    constexpr Of kept[] = {Of::main, Of::main, Of::birth, Of::main, Of::birth, Of::first_name};
    for (const Of planet : kept) report_of(planet);
    check("disk.reference.no.warning", !report_warning_shown());
    check_equal("disk.reference.close", 0, stream_close(file));
    file = nullptr;
}

// ---- Far memory ---------------------------------------------------------------

// A word at offset FFFFh: its high byte wraps to offset 0 of the same segment.
void check_word_wrap() {
    DosRegisters registers;
    registers.ax = 0x4800;
    registers.bx = 0x1001;  // 64 KB and one paragraph
    const bool refused = dos_interrupt<dos_function_interrupt>(registers);
    check("memory.allocate", !refused);
    if (refused) return;
    const std::uint16_t segment = registers.ax;
    const std::uint16_t next_segment = static_cast<std::uint16_t>(segment + 0x1000);
    mem_write_byte(next_segment, 0, 0x77);
    mem_write_word(segment, 0xFFFF, 0xA55A);
    check_equal("memory.wrap.low", 0x5A, mem_read_byte(segment, 0xFFFF));
    check_equal("memory.wrap.high", 0xA5, mem_read_byte(segment, 0));
    check_equal("memory.wrap.past.segment", 0x77, mem_read_byte(next_segment, 0));
    check_equal("memory.wrap.word", 0xA55A, mem_read_word(segment, 0xFFFF));
    mem_write_word(segment, 0x1234, 0xBEEF);
    check_equal("memory.word.low.first", 0xEF, mem_read_byte(segment, 0x1234));
    check_equal("memory.word.high.next", 0xBE, mem_read_byte(segment, 0x1235));
}

// ---- Video output, frames, cursor, page -------------------------------------

struct CellCase {
    std::uint8_t page, row, column;
    std::uint16_t cell;  // attribute high, character low, as the BIOS reads it
    const char* name;
};

void check_cells(const CellCase* cases, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        check_equal(cases[i].name, cases[i].cell, bios_read_cell(cases[i].page, cases[i].row, cases[i].column));
}

void check_vid() {
    set_text_mode(3);  // 80x25 colour, every cell 0720h
    bios_write_cell(0, 5, 11, 'x', 0x1E);
    vid_puts(0, 5, 10, "ABC");
    vid_puts(0, 6, 78, "WXYZ");
    vid_fill(0, 8, 20, 2, 3, 0x4E, '#');
    vid_attr(0, 8, 21, 1, 2, 0x1F);
    vid_puts(1, 0, 0, "P1");
    bios_write_cell(0, 12, 40, 'Q', 0x07);
    // clang-format off
    const CellCase cases[] = {
        {0, 5,  9, 0x0720, "vid_puts.before.untouched"},
        {0, 5, 10, 0x0741, "vid_puts.first"},
        {0, 5, 11, 0x1E42, "vid_puts.keeps.attribute"},
        {0, 5, 12, 0x0743, "vid_puts.last"},
        {0, 5, 13, 0x0720, "vid_puts.after.untouched"},
        {0, 6, 79, 0x0758, "vid_puts.last.column"},
        {0, 7,  0, 0x0759, "vid_puts.runs.on.next.row"},
        {0, 8, 19, 0x0720, "vid_fill.left.untouched"},
        {0, 8, 20, 0x4E23, "vid_fill.top.left"},
        {0, 9, 22, 0x4E23, "vid_fill.bottom.right"},
        {0, 8, 23, 0x0720, "vid_fill.right.untouched"},
        {0, 10, 20, 0x0720, "vid_fill.below.untouched"},
        {0, 8, 21, 0x1F23, "vid_attr.keeps.character"},
        {0, 8, 22, 0x1F23, "vid_attr.last"},
        {0, 9, 21, 0x4E23, "vid_attr.one.row.only"},
        {1, 0,  0, 0x0750, "vid_puts.page.1"},
        {0, 0,  0, 0x0720, "vid_puts.page.1.not.page.0"},
    };
    // clang-format on
    check_cells(cases, sizeof cases / sizeof cases[0]);
    check_equal("vid_getc", 'Q', vid_getc(0, 12, 40));
    check_equal("vid_getc.page.1", '1', vid_getc(1, 0, 1));
    check_equal("vid_adapter", adapter_ega, vid_adapter());
}

void check_frames() {
    set_text_mode(3);
    vid_frame(0, frame_single_lines, 14, 30, 3, 10, 0x1E);
    vid_frame(0, frame_double_lines, 2, 2, 4, 20, 0x2F);
    // clang-format off
    const CellCase cases[] = {
        {0, 14, 30, 0x1EDA, "frame.single.top.left"},
        {0, 14, 35, 0x1EC4, "frame.single.top"},
        {0, 14, 40, 0x1EBF, "frame.single.top.right"},
        {0, 16, 30, 0x1EB3, "frame.single.left"},
        {0, 16, 40, 0x1EB3, "frame.single.right"},
        {0, 17, 30, 0x1EC0, "frame.single.bottom.left"},
        {0, 17, 39, 0x1EC4, "frame.single.bottom"},
        {0, 17, 40, 0x1ED9, "frame.single.bottom.right"},
        {0, 15, 35, 0x0720, "frame.single.inside.untouched"},
        {0, 14, 41, 0x0720, "frame.single.outside.untouched"},
        {0, 18, 30, 0x0720, "frame.single.below.untouched"},
        {0,  2,  2, 0x2FC9, "frame.double.top.left"},
        {0,  2, 22, 0x2FBB, "frame.double.top.right"},
        {0,  6,  2, 0x2FC8, "frame.double.bottom.left"},
        {0,  6, 22, 0x2FBC, "frame.double.bottom.right"},
        {0,  2, 12, 0x2FCD, "frame.double.top"},
        {0,  4,  2, 0x2FBA, "frame.double.left"},
        {0,  4, 12, 0x0720, "frame.double.inside.untouched"},
    };
    // clang-format on
    check_cells(cases, sizeof cases / sizeof cases[0]);
}

void check_cursor() {
    vid_cursor_shape(cursor_hidden_first_line, cursor_hidden_last_line);
    check_equal("cursor.hidden.bios.word", 0x0900, mem_read_word(bios_data_segment, bios_cursor_type));
    check_equal("cursor.hidden.bios.answer", 0x0900, bios_cursor(0).cx);
    vid_cursor_shape(cursor_caret_first_line, cursor_caret_last_line);
    check_equal("cursor.shown.bios.answer", 0x0507, bios_cursor(0).cx);
    vid_cursor(0, 12, 34);
    check_equal("cursor.position.bios.answer", 0x0C22, bios_cursor(0).dx);
    const std::uint16_t location = static_cast<std::uint16_t>((crtc_register(14) << 8) | crtc_register(15));
    check_equal("cursor.position.crtc", 12 * 80 + 34, location);
}

void check_page() {
    set_text_mode(3);
    vid_set_page(1);
    check_equal("page.1.crtc.start.high", 0x08, crtc_register(12));
    check_equal("page.1.crtc.start.low", 0x00, crtc_register(13));
    check_equal("page.1.bios.word", 0x1000, mem_read_word(bios_data_segment, bios_page_offset));
    vid_set_page(0);
    check_equal("page.0.crtc.start.high", 0x00, crtc_register(12));
    check_equal("page.0.crtc.start.low", 0x00, crtc_register(13));
    check_equal("page.0.bios.word", 0, mem_read_word(bios_data_segment, bios_page_offset));

    set_text_mode(1);  // 40x25: pages of 2048 bytes
    vid_set_page(1);
    check_equal("page.1.columns.40.crtc.start.high", 0x04, crtc_register(12));
    check_equal("page.1.columns.40.crtc.start.low", 0x00, crtc_register(13));
    check_equal("page.1.columns.40.bios.word", 0x0800, mem_read_word(bios_data_segment, bios_page_offset));
    vid_puts(1, 0, 0, "Q");
    check_equal("vid_puts.page.1.columns.40", 0x0751, bios_read_cell(1, 0, 0));
    vid_set_page(0);
    set_text_mode(3);
}

char screen_bytes[4000];

void dump_screen(const char* name) {
    for (std::uint16_t offset = 0; offset < sizeof screen_bytes; ++offset)
        screen_bytes[offset] = static_cast<char>(mem_read_byte(colour_video_segment, offset));
    check(name, write_file(name, screen_bytes, sizeof screen_bytes));
}

void dump_screens() {
    set_text_mode(3);
    draw_title();
    dump_screen("TITLE.SCR");
    console_clear_screen();
    draw_form();
    dump_screen("FORM.SCR");
}

// ---- Console, keys, mouse ------------------------------------------------------

void check_console_keys() {
    bios_drop_keys();
    check("keys.stuffed", bios_stuff_key(0x1E61) && bios_stuff_key(0x4800) && bios_stuff_key(0x011B));
    check("key_waiting.typed", console_key_waiting());
    check_equal("read_key.character", 'a', console_read_key());
    check_equal("read_key.extended.zero", 0, console_read_key());
    check_equal("read_key.extended.scan", 0x48, console_read_key());
    check_equal("read_key.escape", 27, console_read_key());
    check("key_waiting.none", !console_key_waiting());

    check("push_key.empty.slot", console_push_key(65));
    check("push_key.full.slot", !console_push_key(66));
    check("key_waiting.ignores.slot", !console_key_waiting());
    check_equal("read_key.slot.first", 65, console_read_key());
    bios_stuff_key(0x1F73);
    check("push_key.again", console_push_key(66));
    check_equal("read_key.slot.before.typed", 66, console_read_key());
    check_equal("read_key.typed.after.slot", 's', console_read_key());

    // A Russian keyboard driver gives E0h for р and F1h, F0h for ё and Ё:
    // they come as the Latin p and "/" that the system writes for them. (The
    // BIOS reads E0h or F0h beside a scan code as an enhanced key's 0, so the
    // driver puts р in with none, as DOSBox's keyb ru does.) The capital Р
    // stays, and so does a scan code of E0h or F1h after the 0 of an
    // extended key.
    bios_drop_keys();
    check("keys.russian.stuffed", bios_stuff_key(0x00E0) && bios_stuff_key(0x29F1) && bios_stuff_key(0x00F0) &&
                                      bios_stuff_key(0x2390) && bios_stuff_key(0xE000) && bios_stuff_key(0xF100));
    check_equal("read_key.small.er", 'p', console_read_key());
    check_equal("read_key.small.yo", '/', console_read_key());
    check_equal("read_key.capital.yo", '/', console_read_key());
    check_equal("read_key.capital.er", 0x90, console_read_key());
    check_equal("read_key.scan.e0.zero", 0, console_read_key());
    check_equal("read_key.scan.e0", 0xE0, console_read_key());
    check_equal("read_key.scan.f1.zero", 0, console_read_key());
    check_equal("read_key.scan.f1", 0xF1, console_read_key());
    check("key_waiting.none.after.russian", !console_key_waiting());
}

void check_console_output() {
    set_text_mode(3);
    vid_fill(0, 20, 0, 1, 80, 0x1E, '.');
    bios_move_cursor(0, 20, 5);
    console_write_char('Z');
    check_equal("write_char.cell", 0x1E5A, bios_read_cell(0, 20, 5));
    bios_move_cursor(0, 20, 6);
    check_equal("write_char.next.untouched", 0x1E2E, bios_read_cell(0, 20, 6));
    bios_move_cursor(0, 20, 6);
    console_write_char('Y');
    check_equal("write_char.cursor.moves", 0x1407, bios_cursor(0).dx);
    console_write_char(8);
    check_equal("write_char.backspace", 0x1406, bios_cursor(0).dx);
    check_equal("write_char.backspace.keeps", 0x1E59, bios_read_cell(0, 20, 6));

    vid_fill(0, 0, 0, 25, 80, 0x4E, '#');
    bios_move_cursor(0, 10, 10);
    console_clear_screen();
    bool blank = true;
    for (std::uint16_t offset = 0; offset < 4000; offset = static_cast<std::uint16_t>(offset + 2))
        if (mem_read_word(colour_video_segment, offset) != 0x0720) blank = false;
    check("clear_screen.every.cell", blank);
    check_equal("clear_screen.bios.last.cell", 0x0720, bios_read_cell(0, 24, 79));
    bios_move_cursor(0, 10, 10);
    console_clear_screen();
    check_equal("clear_screen.cursor.home", 0, bios_cursor(0).dx);
}

constexpr std::uint16_t mouse_vector = 0x33 * 4;
const std::uint8_t iret_instruction = 0xCF;

void set_mouse_vector(std::uint16_t segment, std::uint16_t offset) {
    asm volatile("cli");
    mem_write_word(0, mouse_vector, offset);
    mem_write_word(0, mouse_vector + 2, segment);
    asm volatile("sti");
}

void check_mouse() {
    const std::uint16_t offset = mem_read_word(0, mouse_vector);
    const std::uint16_t segment = mem_read_word(0, mouse_vector + 2);
    check_equal("mouse.reset.driver", 0xFFFF, mouse_reset());
    check_equal("mouse.presses.none", 0, mouse_button_presses(0));
    std::int16_t horizontal = 99;
    std::int16_t vertical = 99;
    mouse_read_motion(horizontal, vertical);
    check("mouse.motion.none", horizontal == 0 && vertical == 0);

    // With no driver the key reader reads the keyboard alone.
    set_mouse_vector(0, 0);
    check_equal("mouse.reset.null.vector", 0, mouse_reset());
    mouse_hide_cursor();
    horizontal = 99;
    vertical = 99;
    mouse_read_motion(horizontal, vertical);
    check("mouse.motion.null.vector", horizontal == 0 && vertical == 0);
    check_equal("mouse.presses.null.vector", 0, mouse_button_presses(0));
    bios_drop_keys();
    bios_stuff_key(0x2C7A);
    key_reader_start();
    check_equal("get_key.without.mouse", 'z', get_key());

    set_mouse_vector(data_segment(), dos_offset(&iret_instruction));
    check_equal("mouse.reset.iret.vector", 0, mouse_reset());
    set_mouse_vector(segment, offset);
    check_equal("mouse.reset.restored", 0xFFFF, mouse_reset());

    bios_stuff_key(0x1071);
    key_reader_start();
    check_equal("get_key.with.mouse", 'q', get_key());
}

// INT 21h AH=39h, Create Directory.
bool make_directory(const char* name) {
    DosRegisters registers;
    registers.ax = 0x3900;
    registers.dx = dos_offset(name);
    return !dos_interrupt<dos_function_interrupt>(registers);
}

// A file created again keeps what it held as .BAK, replacing an older one;
// an empty one is not kept; when the .BAK cannot be replaced (here it is a
// directory), the file is left as it is and there is no stream.
void check_backup() {
    check("backup.write", write_file("KEEP.REP", "old\r\n", 5));
    check("backup.older", write_file("KEEP.BAK", "older\r\n", 7));
    Stream* stream = stream_create("KEEP.REP");
    check("backup.stream", stream != nullptr);
    check_equal("backup.emptied.close", 0, stream_close(stream));
    check_equal("backup.emptied", 0, read_file("KEEP.REP"));
    check_equal("backup.kept", 5, read_file("KEEP.BAK"));
    check("backup.kept.bytes", same_bytes(file_bytes, "old\r\n", 5));
    stream = stream_create("KEEP.REP");  // empty now: nothing to keep
    check_equal("backup.empty.close", 0, stream_close(stream));
    check_equal("backup.empty.not.kept", 5, read_file("KEEP.BAK"));

    check("backup.blocked.write", write_file("LOCK.REP", "keep me\r\n", 9));
    check("backup.blocked.directory", make_directory("LOCK.BAK"));
    check("backup.blocked.no.stream", stream_create("LOCK.REP") == nullptr);
    check_equal("backup.blocked.left", 9, read_file("LOCK.REP"));
}

// Handle 4 made to refer to what another handle does (a file, NUL), and
// back to what it was.
bool redirect_printer(const char* name, int& saved) {
    saved = dos_duplicate(dos_printer_handle);
    const int handle = dos_create(name);  // a device name opens the device
    if (saved < 0 || handle < 0) return false;
    const bool redirected = dos_force_duplicate(static_cast<std::uint16_t>(handle), dos_printer_handle);
    dos_close(static_cast<std::uint16_t>(handle));
    return redirected;
}

bool restore_printer(int saved) {
    const bool restored = dos_force_duplicate(static_cast<std::uint16_t>(saved), dos_printer_handle);
    dos_close(static_cast<std::uint16_t>(saved));
    return restored;
}

// On DOSBox handle 4 is the console: a report there would be written over
// the screen, so there is no printer stream, and the failure waits to be
// seen until the program next waits for a key. Redirected to a file, handle
// 4 takes the report without line-end translation; NUL is no printer.
void check_printer() {
    const long information = dos_device_information(dos_printer_handle);
    check("printer.handle.is.console.device", information >= 0 && (information & 0x83) == 0x83);
    check("printer.console.no.stream", stream_printer() == nullptr);
    check("printer.console.failure.unseen", dos_print_failure_unseen() != nullptr);
    console_key_waiting();
    check("printer.failure.seen.at.key.wait", dos_print_failure_unseen() == nullptr);

    int saved = -1;
    check("printer.redirect.file", redirect_printer("PRINTED.TXT", saved));
    Stream* printer = stream_printer();
    check("printer.file.stream", printer != nullptr);
    check_equal("printer.print", 17, stream_print(printer, "gor printer test\n"));
    check_equal("printer.flush", 0, stream_flush(printer));
    check("printer.delivered.not.unseen", dos_print_failure_unseen() == nullptr);
    check("printer.same.handle", stream_printer() == printer);
    check_equal("printer.close", 0, stream_close(printer));
    check("printer.restore.console", restore_printer(saved));
    check_equal("printer.file.bytes", 17, read_file("PRINTED.TXT"));
    check("printer.no.line.end.translation", same_bytes(file_bytes, "gor printer test\n", 17));

    // A printer that does not take the report: handle 4 on a file open for
    // reading only, so that every write fails.
    saved = dos_duplicate(dos_printer_handle);
    const int read_only = dos_open_for_reading("PRINTED.TXT");
    check(
        "printer.redirect.read.only",
        saved >= 0 && read_only >= 0 && dos_force_duplicate(static_cast<std::uint16_t>(read_only), dos_printer_handle));
    dos_close(static_cast<std::uint16_t>(read_only));
    printer = stream_printer();
    check("printer.refusing.stream", printer != nullptr);
    check("printer.refusing.print", stream_print(printer, "lost\n") < 0);
    check_equal("printer.refusing.flush", -1, stream_flush(printer));
    const char* why = dos_print_failure_unseen();
    constexpr auto refused = CP866("принтер его не принял");
    check("printer.refusing.unseen",
          why != nullptr && same_bytes(why, refused.c_str(), static_cast<int>(refused.length())));
    check("printer.restore.after.refusal", restore_printer(saved));
    console_key_waiting();

    check("printer.redirect.nul", redirect_printer("NUL", saved));
    check("printer.nul.no.stream", stream_printer() == nullptr);
    check("printer.restore.after.nul", restore_printer(saved));
    check("printer.console.again", stream_printer() == nullptr);
}

}  // namespace

extern "C" int dos_main() {
    // The log takes the second stream slot: the first, with the report
    // file's buffer, is left for the streams under test.
    Stream* first_slot = stream_create("SLOT.TMP");
    log_stream = stream_create("LOG.TXT");
    stream_close(first_slot);
    dos_delete("SLOT.TMP");
    if (log_stream == nullptr) return 255;
    dump_letters();
    dump_reduction();
    report_scans();
    check_stream_print();
    check_backup();
    write_report_file();
    check_full_disk();
    check_word_wrap();
    check_vid();
    check_frames();
    check_cursor();
    check_page();
    dump_screens();
    check_console_keys();
    check_console_output();
    check_mouse();
    set_text_mode(3);
    check_printer();
    stream_print(log_stream, "done %d\n", failures);
    stream_close(log_stream);
    return failures;
}
