// DOS streams: the report file through DOS handles, in text mode (each LF
// written goes out as CR LF) with a buffer of its own, its previous contents
// kept as .BAK before it is emptied; the printer as DOS
// handle 4, the standard printer device, open for the whole run, where it
// leads to a printer (IOCTL says what it is); the formatted print of the
// conversions the system uses; and the formatted scans of a text.
//
// The file's buffer is the stream's promise that what was printed reaches
// the file whole and in order. A flush (the report's end) writes the buffer
// out at the end of the file's whole reports. Before a write the stream asks
// DOS (function 36h) whether the disk has room for it, and a write it has
// no room for is not made; a write that DOS does not take whole all the same
// (a short count: the disk is full) is cut back to the last whole report
// (function 42h to its end, then a write of no bytes, which ends the file
// there). Either way everything is kept for the next flush or the close,
// which answer for what is then true. Only when the buffer cannot keep a
// report does the stream refuse it: its prints answer -1 until its flush,
// which drops the report whole, and the close answers -1.
//
// A print job on the printer is what is printed between stream_printer()
// and the stream_flush() that ends it. The device takes each print as it is
// made; the flush answers whether all of them reached it. A printer that is
// not ready raises DOS's critical error, which the start-up code answers with
// "fail", so the write comes back with an error instead of DOS asking the
// user over the program's screen.
#include <cstdarg>

#include "platform/cp866.h"
#include "platform/dos/dos.h"
#include "platform/pc.h"
#include "platform/report_file.h"

struct Stream {
    std::uint16_t handle = 0;
    bool open = false;
    bool device = false;     // the printer: no buffering beyond a print, no line-end translation
    bool failed = false;     // the printer: a write of the job failed
    std::uint8_t drive = 0;  // the file's drive, 1 for A:
    // The file holds `committed` bytes of whole reports, then `spilled`
    // bytes of the report being made (only when that report outgrew the
    // buffer). The buffer holds, first, the whole reports that the file has
    // not taken yet (they end at `waiting_ends`), then the report being made.
    std::uint32_t committed = 0;
    std::uint32_t spilled = 0;
    bool refusing = false;   // the report being made could not be kept
    std::uint16_t lost = 0;  // reports dropped: the close says so
    std::uint16_t buffered = 0;
    // Where each waiting report ends in the buffer: more than its 8 KB can
    // hold (a report is 1.1 KB at least), so that the buffer runs out first.
    std::uint16_t waiting_ends[16] = {};
    std::uint16_t waiting_count = 0;
    std::uint16_t capacity = 0;
    char* buffer = nullptr;

    // The file's own part of the report buffer (platform/report_file.h).
    bool write_file(std::uint32_t offset, const char* bytes, std::uint16_t count);
    void cut_back();
};

namespace {

// The system opens one file, the report file, whose buffer keeps a report
// with the header and one or two more while the disk has no room; the
// tests open a second file while the first is open.
constexpr std::uint16_t report_buffer_size = 8192;
constexpr std::uint16_t second_buffer_size = 1024;
constexpr std::uint16_t printer_buffer_size = 128;
char report_buffer[report_buffer_size];
char second_buffer[second_buffer_size];
char printer_buffer[printer_buffer_size];

constexpr int file_slots = 2;
Stream files[file_slots];
char* const slot_buffers[file_slots] = {report_buffer, second_buffer};
constexpr std::uint16_t slot_capacities[file_slots] = {report_buffer_size, second_buffer_size};

// The printer's stream, set up by stream_printer().
Stream printer;

// ---- The printer: each print goes out as it is made ------------------------

void flush_device(Stream& stream) {
    if (stream.buffered != 0 && !stream.failed && !dos_write(stream.handle, stream.buffer, stream.buffered))
        stream.failed = true;
    stream.buffered = 0;
}

// ---- The file's buffer -----------------------------------------------------

// INT 21h AH=36h, Get Free Disk Space: whether the file, `length` bytes
// long, can grow to `end` bytes. A drive that does not say is given the
// write, whose count answers.
bool room_for(const Stream& stream, std::uint32_t length, std::uint32_t end) {
    if (end <= length) return true;
    DosRegisters registers;
    registers.ax = 0x3600;
    registers.dx = stream.drive;
    dos_interrupt<dos_function_interrupt>(registers);
    const std::uint32_t cluster = static_cast<std::uint32_t>(registers.ax) * registers.cx;
    if (registers.ax == 0xFFFF || cluster == 0) return true;
    const std::uint32_t clusters_held = (length + cluster - 1) / cluster;
    const std::uint32_t clusters_needed = (end + cluster - 1) / cluster;
    return clusters_needed - clusters_held <= registers.bx;
}

}  // namespace

// Writes count bytes at the file's offset; false when the disk has no room
// for them or the file did not take them all.
bool Stream::write_file(std::uint32_t offset, const char* bytes, std::uint16_t count) {
    if (count == 0) return true;
    const long length = dos_seek(handle, dos_seek_from_end, 0);
    if (length < 0 || !room_for(*this, static_cast<std::uint32_t>(length), offset + count)) return false;
    if (dos_seek(handle, dos_seek_from_start, offset) < 0) return false;
    return dos_write(handle, bytes, count);
}

// Cuts the file back to its whole reports, so that no report stands in it
// cut off; where DOS does not cut it, the next write goes over the rest.
void Stream::cut_back() {
    if (dos_seek(handle, dos_seek_from_start, committed) >= 0) dos_write(handle, buffer, 0);
}

namespace {

void put_raw(Stream& stream, char byte) {
    if (!stream.device) {
        report_put_byte(stream, byte);
        return;
    }
    if (stream.buffered == stream.capacity) flush_device(stream);
    stream.buffer[stream.buffered++] = byte;
}

void put_byte(Stream& stream, char byte) {
    if (byte == '\n' && !stream.device) put_raw(stream, '\r');
    put_raw(stream, byte);
}

// The formatted print's output: the stream and the count of characters.
struct Output {
    Stream& stream;
    int count = 0;
    void put(char byte) {
        put_byte(stream, byte);
        ++count;
    }
    void pad(int width, int length) {
        for (; width > length; --width) put(' ');
    }
};

std::size_t text_length(const char* text) {
    std::size_t length = 0;
    while (text[length] != 0) ++length;
    return length;
}

// %s: the text, filled with spaces to the width on the left, or on the right with "-".
void print_text(Output& out, const char* text, int width, bool left) {
    if (text == nullptr) text = "(null)";
    const int length = static_cast<int>(text_length(text));
    if (!left) out.pad(width, length);
    for (const char* c = text; *c != 0; ++c) out.put(*c);
    if (left) out.pad(width, length);
}

// %d: decimal, a minus sign first for a negative value.
void print_integer(Output& out, int value, int width, bool left) {
    char digits[12] = {};
    int length = 0;
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        digits[length++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits[length++] = '-';
    if (!left) out.pad(width, length);
    for (int i = length - 1; i >= 0; --i) out.put(digits[i]);
    if (left) out.pad(width, length);
}

// %c, %s, %d and %%, each with an optional "-" and a width.
int print_formatted(Stream& stream, const char* format, va_list arguments) {
    Output out{stream};
    for (const char* at = format; *at != 0; ++at) {
        if (*at != '%') {
            out.put(*at);
            continue;
        }
        const char* conversion_start = at;
        bool left = false;
        if (at[1] == '-') left = true, ++at;
        int width = 0;
        while (at[1] >= '0' && at[1] <= '9') width = width * 10 + (*++at - '0');
        switch (*++at) {
            case 's': print_text(out, va_arg(arguments, const char*), width, left); break;
            case 'd': print_integer(out, va_arg(arguments, int), width, left); break;
            case 'c': {
                const char text[2] = {static_cast<char>(va_arg(arguments, int)), 0};
                print_text(out, text, width, left);
                break;
            }
            case '%': out.put('%'); break;
            default:  // not a conversion of ours: printed as it stands
                for (const char* c = conversion_start; c <= at && *c != 0; ++c) out.put(*c);
                if (*at == 0) return out.count;
                break;
        }
    }
    return out.count;
}

}  // namespace

// ---- DOS file handles ------------------------------------------------------

// INT 21h AH=3Ch, Create or Truncate File: CX=0, a normal file.
int dos_create(const char* name) {
    DosRegisters registers;
    registers.ax = 0x3C00;
    registers.dx = dos_offset(name);
    if (dos_interrupt<dos_function_interrupt>(registers)) return -1;
    return registers.ax;
}

// INT 21h AH=3Dh AL=0, Open Existing File for reading.
int dos_open_for_reading(const char* name) {
    DosRegisters registers;
    registers.ax = 0x3D00;
    registers.dx = dos_offset(name);
    if (dos_interrupt<dos_function_interrupt>(registers)) return -1;
    return registers.ax;
}

// INT 21h AH=40h, Write to File or Device: AX the count written.
bool dos_write(std::uint16_t handle, const void* bytes, std::uint16_t count) {
    DosRegisters registers;
    registers.ax = 0x4000;
    registers.bx = handle;
    registers.cx = count;
    registers.dx = dos_offset(bytes);
    if (dos_interrupt<dos_function_interrupt>(registers)) return false;
    return registers.ax == count;
}

// INT 21h AH=42h, Move File Pointer: CX:DX the offset from where AL says;
// DX:AX the new position.
long dos_seek(std::uint16_t handle, std::uint8_t origin, std::uint32_t offset) {
    DosRegisters registers;
    registers.ax = static_cast<std::uint16_t>(0x4200 | origin);
    registers.bx = handle;
    registers.cx = static_cast<std::uint16_t>(offset >> 16);
    registers.dx = static_cast<std::uint16_t>(offset);
    if (dos_interrupt<dos_function_interrupt>(registers)) return -1;
    return static_cast<long>((static_cast<std::uint32_t>(registers.dx) << 16) | registers.ax);
}

// INT 21h AH=3Fh, Read from File or Device.
int dos_read(std::uint16_t handle, void* bytes, std::uint16_t count) {
    DosRegisters registers;
    registers.ax = 0x3F00;
    registers.bx = handle;
    registers.cx = count;
    registers.dx = dos_offset(bytes);
    if (dos_interrupt<dos_function_interrupt>(registers)) return -1;
    return registers.ax;
}

// INT 21h AH=3Eh, Close File.
bool dos_close(std::uint16_t handle) {
    DosRegisters registers;
    registers.ax = 0x3E00;
    registers.bx = handle;
    return !dos_interrupt<dos_function_interrupt>(registers);
}

// INT 21h AH=41h, Delete File.
bool dos_delete(const char* name) {
    DosRegisters registers;
    registers.ax = 0x4100;
    registers.dx = dos_offset(name);
    return !dos_interrupt<dos_function_interrupt>(registers);
}

// INT 21h AH=56h, Rename File: DS:DX the old name, ES:DI the new one (ES is
// DS in this program).
bool dos_rename(const char* from, const char* to) {
    DosRegisters registers;
    registers.ax = 0x5600;
    registers.dx = dos_offset(from);
    registers.di = dos_offset(to);
    return !dos_interrupt<dos_function_interrupt>(registers);
}

// INT 21h AX=4400h, IOCTL Get Device Information: DX the information word.
long dos_device_information(std::uint16_t handle) {
    DosRegisters registers;
    registers.ax = 0x4400;
    registers.bx = handle;
    if (dos_interrupt<dos_function_interrupt>(registers)) return -1;
    return registers.dx;
}

// INT 21h AH=45h, Duplicate File Handle.
int dos_duplicate(std::uint16_t handle) {
    DosRegisters registers;
    registers.ax = 0x4500;
    registers.bx = handle;
    if (dos_interrupt<dos_function_interrupt>(registers)) return -1;
    return registers.ax;
}

// INT 21h AH=46h, Force Duplicate File Handle: CX becomes what BX is.
bool dos_force_duplicate(std::uint16_t handle, std::uint16_t onto) {
    DosRegisters registers;
    registers.ax = 0x4600;
    registers.bx = handle;
    registers.cx = onto;
    return !dos_interrupt<dos_function_interrupt>(registers);
}

// ---- The printer's unseen failures -----------------------------------------

namespace {

const char* print_failure_unseen = nullptr;
// The reports that never reached a closed file: dropped, or still waiting.
std::uint16_t reports_lost = 0;

constexpr auto no_printer = CP866("принтера нет");
constexpr auto printer_refused = CP866("принтер его не принял (не готов или нет бумаги)");

}  // namespace

std::uint16_t dos_reports_lost() {
    return reports_lost;
}

const char* dos_print_failure_unseen() {
    return print_failure_unseen;
}

void dos_print_failure_seen() {
    print_failure_unseen = nullptr;
}

// ---- Streams ---------------------------------------------------------------

namespace {

// The previous contents of a file about to be created or emptied, kept under
// the name with the extension .BAK (an older one goes): only a file with
// something in it. False when there is something to keep and it could not
// be kept.
bool keep_previous(const char* name) {
    const int handle = dos_open_for_reading(name);
    if (handle < 0) return true;  // nothing there
    char first = 0;
    const int read = dos_read(static_cast<std::uint16_t>(handle), &first, 1);
    dos_close(static_cast<std::uint16_t>(handle));
    if (read <= 0) return true;  // empty: nothing to keep
    char backup[80];
    std::size_t stem = 0;
    std::size_t dot = 0;
    for (; name[stem] != 0; ++stem) {
        if (name[stem] == '.') dot = stem;
        if (name[stem] == '\\' || name[stem] == ':') dot = 0;
    }
    if (dot != 0) stem = dot;
    if (stem + 5 > sizeof backup) return false;
    for (std::size_t i = 0; i < stem; ++i) backup[i] = name[i];
    const char extension[] = ".BAK";
    for (std::size_t i = 0; i < sizeof extension; ++i) backup[stem + i] = extension[i];
    dos_delete(backup);
    return dos_rename(name, backup);
}

// INT 21h AH=19h, Get Current Default Drive: 0 for A:.
std::uint8_t default_drive() {
    DosRegisters registers;
    registers.ax = 0x1900;
    dos_interrupt<dos_function_interrupt>(registers);
    return static_cast<std::uint8_t>(registers.ax & 0xFF);
}

// The drive a file name is on, as function 36h takes it: 1 for A:.
std::uint8_t drive_of(const char* name) {
    if (name[0] != 0 && name[1] == ':') return static_cast<std::uint8_t>((name[0] | 0x20) - 'a' + 1);
    return static_cast<std::uint8_t>(default_drive() + 1);
}

}  // namespace

// A file whose previous contents could not be kept is left as it is: no
// stream, so that nothing is lost. The first slot has the report file's
// buffer, the second a smaller one.
Stream* stream_create(const char* name) {
    for (int slot = 0; slot < file_slots; ++slot) {
        Stream& stream = files[slot];
        if (stream.open) continue;
        if (!keep_previous(name)) return nullptr;
        const int handle = dos_create(name);
        if (handle < 0) return nullptr;
        stream = Stream{};
        stream.handle = static_cast<std::uint16_t>(handle);
        stream.open = true;
        stream.drive = drive_of(name);
        stream.buffer = slot_buffers[slot];
        stream.capacity = slot_capacities[slot];
        return &stream;
    }
    return nullptr;
}

namespace {

// Device information bits of a handle (IOCTL function 4400h).
constexpr long device_bit = 0x80;
constexpr long console_or_nul_bits = 0x07;  // console input, console output, NUL

// Whether handle 4 leads to a printer: a device that is neither the console
// nor NUL (DOSBox makes it the console, where a report would be written over
// the form), or a file that PRN was redirected to.
bool printer_connected() {
    const long information = dos_device_information(dos_printer_handle);
    if (information < 0) return false;
    if ((information & device_bit) == 0) return true;
    return (information & console_or_nul_bits) == 0;
}

}  // namespace

// Handle 4 is open from the start; a new job starts clean, whatever became
// of the last one. Without a printer there is no stream, and the report
// warns.
Stream* stream_printer() {
    if (!printer_connected()) {
        print_failure_unseen = no_printer.c_str();
        return nullptr;
    }
    printer = Stream{};
    printer.handle = dos_printer_handle;
    printer.open = true;
    printer.device = true;
    printer.buffer = printer_buffer;
    printer.capacity = printer_buffer_size;
    return &printer;
}

int stream_print(Stream* stream, const char* format, ...) {
    if (stream == nullptr || !stream->open || stream->failed || stream->refusing) return -1;
    va_list arguments;
    va_start(arguments, format);
    const int count = print_formatted(*stream, format, arguments);
    va_end(arguments);
    if (stream->device) flush_device(*stream);
    return stream->failed || stream->refusing ? -1 : count;
}

// On the printer the flush ends the job: its answer is the job's.
int stream_flush(Stream* stream) {
    if (stream == nullptr || !stream->open) return -1;
    if (!stream->device) return report_end(*stream) ? 0 : -1;
    flush_device(*stream);
    const bool delivered = !stream->failed;
    stream->failed = false;
    print_failure_unseen = delivered ? nullptr : printer_refused.c_str();
    return delivered ? 0 : -1;
}

// The printer's handle stays open for the next job.
int stream_close(Stream* stream) {
    if (stream == nullptr || !stream->open) return -1;
    if (stream->device) return stream_flush(stream);
    bool delivered = report_end(*stream) && stream->lost == 0;
    reports_lost = static_cast<std::uint16_t>(reports_lost + report_lost_count(*stream));
    if (!dos_close(stream->handle)) delivered = false;
    *stream = Stream{};
    return delivered ? 0 : -1;
}

// ---- Formatted scan --------------------------------------------------------

namespace {

// Powers of ten 10^1, 10^2, 10^4 ... 10^4096, for scaling by binary powers.
constexpr int power_steps = 13;

long double power_of_ten(int exponent) {
    long double power = 10.0L;
    long double result = 1.0L;
    for (int step = 0; step < power_steps && exponent != 0; ++step, exponent >>= 1, power *= power)
        if ((exponent & 1) != 0) result *= power;
    return result;
}

}  // namespace

// " %f": the number as scan_real_text reads it (platform/scan.h), its first
// 18 significant digits taken exactly and scaled by the power of ten on the
// FPU's 64-bit mantissa, which is exact up to 10^27, then rounded once to a
// float. Linux hands the same text to its C library's strtof; there is no C
// library here.
bool scan_real(const char* text, float& value) {
    const ScannedReal real = scan_real_text(text);
    if (!real.found) return false;
    long double result = static_cast<long double>(static_cast<std::int64_t>(real.mantissa));
    if (real.exponent > 0) result *= power_of_ten(static_cast<int>(real.exponent));
    if (real.exponent < 0) result /= power_of_ten(static_cast<int>(-real.exponent));
    value = static_cast<float>(real.negative ? -result : result);
    return true;
}
