// The emulated DOS streams: the report file, opened "wt+" (created or
// emptied, text mode: each LF written goes out as CR LF) with a buffer of its
// own; the printer, which hands each report as one job to the printer that
// the owner of the emulated PC supplies; and the formatted scans of a text.
//
// The report file. Before it is created or emptied, a name that holds
// something is kept: a regular file that is not empty, or a symbolic link
// (the link itself, never what it points to), is renamed to the same name
// with the extension .bak, replacing an older one; when that rename fails,
// the file is left as it is and no stream is given, so that nothing is lost.
// A regular file with other names (a hard link) is kept the same way, even
// empty, so that no other file is written through it. Anything but a regular
// file (a FIFO, a socket, a device) is no report file and is not even
// opened: no stream is given. The name is then opened without following a
// symbolic link, without waiting (a FIFO put there meanwhile would block)
// and without truncating (what is opened is new or empty), and looked at
// again.
//
// The file's buffer is the stream's promise that what was printed reaches
// the file whole and in order. A flush (the report's end) writes the buffer
// out; when the file does not take it all (a full disk, a file-size limit),
// the file is cut back to its last whole report and everything is kept for
// the next flush or the close, which answer for what is then true. Only when
// the buffer cannot keep a report does the stream refuse it: its prints
// answer -1 until its flush, which drops the report whole.
//
// The printer: stream_printer() begins a job with the owner's printer; each
// print goes to it at once, code page 866 turned into UTF-8 as a printer's
// character set would print it, line feeds bare; stream_flush() or
// stream_close() ends the job, answering -1 when a write failed or the
// printer did not take it.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <locale.h>

#include "platform/cp866.h"
#include "platform/emulated/emulated_pc.h"
#include "platform/emulated/internal.h"
#include "platform/report_file.h"

namespace {
// Enough for about 30 reports waiting for room on the disk (a report is
// 1.1 to 2.5 KB); the table of waiting reports has room for more.
constexpr std::size_t file_buffer_size = 64 * 1024;
constexpr int waiting_reports_most = 64;
}  // namespace

struct Stream {
    int fd = -1;
    bool open = false;
    // The printer's job.
    bool printer_job = false;
    bool failed = false;                 // a write of the job failed
    const PcPrinter* printer = nullptr;  // the printer the job went to
    // The report file. It holds `committed` bytes of whole reports, then
    // `spilled` bytes of the report being made (only when that report
    // outgrew the buffer). The buffer holds, first, the whole reports that
    // the file has not taken yet (they end at `waiting_ends`), then the
    // report being made.
    off_t committed = 0;
    off_t spilled = 0;
    bool refusing = false;  // the report being made could not be kept
    int lost = 0;           // reports dropped: the close says so
    std::size_t buffered = 0;
    // Where each waiting report ends in the buffer; more than the buffer
    // can hold, so that the buffer is what runs out.
    std::size_t waiting_ends[waiting_reports_most] = {};
    int waiting_count = 0;
    static constexpr std::size_t capacity = file_buffer_size;
    char buffer[file_buffer_size] = {};

    // The file's own part of the report buffer (platform/report_file.h).
    bool write_file(off_t offset, const char* bytes, std::size_t count);
    void cut_back();
};

namespace {

// DOS gives a program a handful of handles; the system opens one file, the
// tests a second while the first is open.
constexpr int stream_slots = 2;
Stream streams[stream_slots];
// The printer is a device of its own, outside the file handles; open while a
// job runs.
Stream printer_job;
const PcPrinter* owner_printer = nullptr;
bool print_failure_unseen = false;
// The reports that never reached a closed report file: dropped, or still
// waiting for room at the close.
int reports_lost = 0;
// The keys already queued when a print failed: typed before its warning
// showed (during the job, say), their reading is no sign it was seen.
std::size_t keys_typed_before_warning = 0;

void note_print_failure() {
    print_failure_unseen = true;
    keys_typed_before_warning = pc_keyboard_queued();
}

}  // namespace

// Writes count bytes at the file's offset; false when the file did not take
// them all.
bool Stream::write_file(off_t offset, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::pwrite(fd, bytes, count, offset);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        offset += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

// Cuts the file back to its whole reports, so that no report stands in it
// cut off; where the file cannot be cut, the next write goes over the rest.
void Stream::cut_back() {
    [[maybe_unused]] const int cut = ::ftruncate(fd, committed);
}

namespace {

// Appends the UTF-8 form of one code page 866 byte; a control code stays
// itself, as the printer takes it as a command (line feed above all).
std::size_t put_utf8(char* out, std::uint8_t byte) {
    const char32_t code_point = byte < 0x20 ? byte : cp866_to_unicode[byte];
    return static_cast<std::size_t>(utf8_encode(code_point, out));
}

// One print of a job, handed to the printer at once.
void print_to_job(Stream& job, const char* text, int length) {
    char utf8[3 * 2048];
    std::size_t count = 0;
    for (int i = 0; i < length; ++i) count += put_utf8(utf8 + count, static_cast<std::uint8_t>(text[i]));
    if (!job.failed && !job.printer->write(utf8, count)) job.failed = true;
}

bool end_print_job(Stream& job) {
    bool taken = !job.failed;
    if (!job.printer->end()) taken = false;
    job = Stream{};
    if (taken) print_failure_unseen = false;
    else note_print_failure();
    return taken;
}

// The previous contents of a report file, kept under the name with the
// extension .bak: a regular file with something in it, or a symbolic link.
// False when there is something to keep and it could not be kept.
bool keep_previous(const char* name) {
    struct stat found = {};
    if (::lstat(name, &found) != 0) return true;  // nothing there (or nothing we could see)
    // A file with other names (hard links) is another file too, even empty.
    const bool worth_keeping =
        S_ISLNK(found.st_mode) || (S_ISREG(found.st_mode) && (found.st_size > 0 || found.st_nlink > 1));
    if (!worth_keeping) return true;
    char backup[4096];
    const char* slash = std::strrchr(name, '/');
    const char* base = slash != nullptr ? slash + 1 : name;
    const char* dot = std::strrchr(base, '.');
    const std::size_t stem = dot != nullptr ? static_cast<std::size_t>(dot - name) : std::strlen(name);
    if (stem + 5 > sizeof backup) return false;
    std::memcpy(backup, name, stem);
    std::memcpy(backup + stem, ".bak", 5);
    return ::rename(name, backup) == 0;
}

}  // namespace

void emulated_streams_reset() {
    for (Stream& stream : streams) {
        if (stream.open) ::close(stream.fd);
        stream = Stream{};
    }
    if (printer_job.open) end_print_job(printer_job);
    printer_job = Stream{};
    print_failure_unseen = false;
    keys_typed_before_warning = 0;
    reports_lost = 0;
}

void pc_set_printer(const PcPrinter* printer) {
    owner_printer = printer;
}

bool pc_print_failure_unseen() {
    return print_failure_unseen;
}

int pc_reports_lost() {
    return reports_lost;
}

void emulated_print_failure_seen() {
    if (keys_typed_before_warning > 0) --keys_typed_before_warning;
    else print_failure_unseen = false;
}

Stream* stream_create(const char* name) {
    Stream* free_slot = nullptr;
    for (Stream& stream : streams)
        if (!stream.open && free_slot == nullptr) free_slot = &stream;
    if (free_slot == nullptr) return nullptr;
    // The file is never truncated: what is opened is new or empty, or it is
    // kept first. A file that came back with something in it between the
    // two (another program) is kept in its turn.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!keep_previous(name)) return nullptr;
        // What is no regular file is not even opened: opening a device may act.
        struct stat found = {};
        if (::lstat(name, &found) == 0 && !S_ISREG(found.st_mode)) return nullptr;
        const int fd = ::open(name, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
        if (fd < 0) return nullptr;
        struct stat opened = {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            return nullptr;
        }
        if (opened.st_size != 0 || opened.st_nlink > 1) {
            ::close(fd);
            continue;
        }
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        *free_slot = Stream{};
        free_slot->fd = fd;
        free_slot->open = true;
        return free_slot;
    }
    return nullptr;
}

Stream* stream_printer() {
    if (printer_job.open) return &printer_job;
    if (owner_printer == nullptr || !owner_printer->begin()) {
        note_print_failure();
        return nullptr;
    }
    printer_job = Stream{};
    printer_job.open = true;
    printer_job.printer_job = true;
    printer_job.printer = owner_printer;
    return &printer_job;
}

int stream_print(Stream* stream, const char* format, ...) {
    if (stream == nullptr || !stream->open) return -1;
    if (stream->printer_job ? stream->failed : stream->refusing) return -1;
    char text[2048];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof text) return -1;
    if (stream->printer_job) {
        print_to_job(*stream, text, length);
        return stream->failed ? -1 : length;
    }
    for (int i = 0; i < length; ++i) {
        if (text[i] == '\n' && !report_put_byte(*stream, '\r')) return -1;
        if (!report_put_byte(*stream, text[i])) return -1;
    }
    return length;
}

int stream_flush(Stream* stream) {
    if (stream == nullptr || !stream->open) return -1;
    if (stream->printer_job) return end_print_job(*stream) ? 0 : -1;
    return report_end(*stream) ? 0 : -1;
}

int stream_close(Stream* stream) {
    if (stream == nullptr || !stream->open) return -1;
    if (stream->printer_job) return end_print_job(*stream) ? 0 : -1;
    bool ok = report_end(*stream) && stream->lost == 0;
    reports_lost += report_lost_count(*stream);
    if (::close(stream->fd) != 0) ok = false;
    *stream = Stream{};
    return ok ? 0 : -1;
}

// Writes to a regular file do not wait on anyone; the file's buffer goes out
// as on a flush. A print job is left to its printer, which ends it itself.
void pc_streams_flush_all() {
    for (Stream& stream : streams)
        if (stream.open) report_end(stream);
}

// " %f": the number as scan_real_text reads it (platform/scan.h), converted
// by the C library's strtof in the C locale, which rounds it correctly.
// GOR.EXE, with no C library, scales the digits on its FPU instead.
bool scan_real(const char* text, float& value) {
    const ScannedReal real = scan_real_text(text);
    if (!real.found) return false;
    char number[64];
    std::size_t length = static_cast<std::size_t>(real.end - real.start);
    if (length >= sizeof number) length = sizeof number - 1;
    for (std::size_t i = 0; i < length; ++i) number[i] = real.start[i];
    number[length] = 0;
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    value = strtof_l(number, nullptr, c_locale);
    return true;
}
