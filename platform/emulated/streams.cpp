// The emulated DOS streams: the report file, opened "wt+" (created or
// emptied, text mode: each LF written goes out as CR LF) with a buffer of its
// own; the printer, which hands each report to the print spooler as one job;
// and the formatted scans of a text.
//
// Failures are not swallowed: a write that fails makes the stream failed,
// every later print on it answers -1, and its close answers -1.
//
// The printer is the spooler `lp`, found on PATH and started without a shell
// and without arguments; a job is what it reads on its standard input until
// the end of that input. stream_printer() starts lp on a pipe; each print goes
// down the pipe at once, code page 866 turned into UTF-8 as a printer's
// character set would print it, line feeds bare; stream_flush() or
// stream_close() ends the job: the pipe is closed and lp waited for, and a
// job that lp did not take (it could not be run, answered EPIPE, or exited
// with anything but 0) answers -1. lp's own output goes to /dev/null so that
// it never reaches the terminal the screen is shown in.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <locale.h>

#include "platform/cp866.h"
#include "platform/emulated/emulated_pc.h"
#include "platform/emulated/internal.h"

struct Stream {
    int fd = -1;
    bool open = false;
    bool failed = false;
    bool translate_line_ends = true;
    pid_t spooler = -1;           // the printer's lp; -1 for a file
    std::size_t buffered = 0;
    char buffer[4096] = {};
};

namespace {

// DOS gives a program a handful of handles; the system opens one file.
constexpr int stream_slots = 4;
Stream streams[stream_slots];
// The printer is a device of its own, outside the file handles; open while a
// job runs.
Stream printer_job;

bool write_all(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

bool flush_buffer(Stream& stream) {
    if (stream.buffered == 0) return !stream.failed;
    if (!stream.failed && !write_all(stream.fd, stream.buffer, stream.buffered)) stream.failed = true;
    stream.buffered = 0;
    return !stream.failed;
}

void put_byte(Stream& stream, char byte) {
    if (stream.buffered == sizeof stream.buffer) flush_buffer(stream);
    stream.buffer[stream.buffered++] = byte;
}

// Starts lp reading from a pipe: its standard input the pipe, its output
// and errors /dev/null, the signals it would have by default. The pipe's
// ends are close-on-exec, so lp holds no write end of its own input and sees
// its end when the job is over.
bool start_print_job(Stream& job) {
    int pipe_fds[2] = {-1, -1};
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigaddset(&signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char lp[] = "lp";
    char* const arguments[] = {lp, nullptr};
    pid_t spooler = -1;
    const int error = posix_spawnp(&spooler, lp, &actions, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[0]);
    if (error != 0) {
        ::close(pipe_fds[1]);
        return false;
    }
    job = Stream{};
    job.fd = pipe_fds[1];
    job.open = true;
    job.translate_line_ends = false;
    job.spooler = spooler;
    return true;
}

// Closes the job's pipe and waits for lp: the job was taken when every byte
// went down the pipe and lp exited with 0. An lp that could not be executed
// exits with 127.
bool end_print_job(Stream& job) {
    bool taken = !job.failed;
    if (::close(job.fd) != 0) taken = false;
    int status = 0;
    pid_t waited = -1;
    do {
        waited = ::waitpid(job.spooler, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != job.spooler || !WIFEXITED(status) || WEXITSTATUS(status) != 0) taken = false;
    job = Stream{};
    return taken;
}

// Appends the UTF-8 form of one code page 866 byte; a control code stays
// itself, as the printer takes it as a command (line feed above all).
std::size_t put_utf8(char* out, std::uint8_t byte) {
    const char32_t code_point = byte < 0x20 ? byte : cp866_to_unicode[byte];
    return static_cast<std::size_t>(utf8_encode(code_point, out));
}

// One print of a job, sent down the pipe at once; EPIPE (lp gone) fails the job.
void print_to_job(Stream& job, const char* text, int length) {
    char utf8[3 * 2048];
    std::size_t count = 0;
    for (int i = 0; i < length; ++i) count += put_utf8(utf8 + count, static_cast<std::uint8_t>(text[i]));
    if (!job.failed && !write_all(job.fd, utf8, count)) job.failed = true;
}

}  // namespace

void emulated_streams_reset() {
    for (Stream& stream : streams) {
        if (stream.open) ::close(stream.fd);
        stream = Stream{};
    }
    if (printer_job.open) end_print_job(printer_job);
    printer_job = Stream{};
}

Stream* stream_create(const char* name) {
    for (Stream& stream : streams) {
        if (stream.open) continue;
        const int fd = ::open(name, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) return nullptr;
        stream = Stream{};
        stream.fd = fd;
        stream.open = true;
        return &stream;
    }
    return nullptr;
}

Stream* stream_printer() {
    if (printer_job.open) return &printer_job;
    return start_print_job(printer_job) ? &printer_job : nullptr;
}

int stream_print(Stream* stream, const char* format, ...) {
    if (stream == nullptr || !stream->open || stream->failed) return -1;
    char text[2048];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof text) return -1;
    if (stream->spooler >= 0) {
        print_to_job(*stream, text, length);
        return stream->failed ? -1 : length;
    }
    for (int i = 0; i < length; ++i) {
        if (text[i] == '\n' && stream->translate_line_ends) put_byte(*stream, '\r');
        put_byte(*stream, text[i]);
    }
    return stream->failed ? -1 : length;
}

int stream_flush(Stream* stream) {
    if (stream == nullptr || !stream->open) return -1;
    if (stream->spooler >= 0) return end_print_job(*stream) ? 0 : -1;
    return flush_buffer(*stream) ? 0 : -1;
}

int stream_close(Stream* stream) {
    if (stream == nullptr || !stream->open) return -1;
    if (stream->spooler >= 0) return end_print_job(*stream) ? 0 : -1;
    bool ok = flush_buffer(*stream);
    if (::close(stream->fd) != 0) ok = false;
    *stream = Stream{};
    return ok ? 0 : -1;
}

void pc_streams_flush_all() {
    for (Stream& stream : streams)
        if (stream.open) flush_buffer(stream);
}

namespace {

bool is_scan_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// " %d" into a 16-bit int: the value wraps as a 16-bit store would.
bool scan_integer(const char* text, std::int16_t& value) {
    while (is_scan_space(*text)) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    if (!is_digit(*text)) return false;
    std::uint32_t magnitude = 0;
    for (; is_digit(*text); ++text) magnitude = (magnitude * 10 + static_cast<std::uint32_t>(*text - '0')) & 0xFFFF;
    value = static_cast<std::int16_t>(negative ? (0x10000 - magnitude) & 0xFFFF : magnitude);
    return true;
}

// " %f": optional sign, digits with an optional point and fraction, an
// optional exponent; no "inf", "nan" or hexadecimal forms, and always the
// point as decimal separator, whatever the locale.
bool scan_real(const char* text, float& value) {
    while (is_scan_space(*text)) ++text;
    const char* start = text;
    const char* end = text;
    if (*end == '+' || *end == '-') ++end;
    bool digits = false;
    while (is_digit(*end)) ++end, digits = true;
    if (*end == '.') {
        ++end;
        while (is_digit(*end)) ++end, digits = true;
    }
    if (!digits) return false;
    if (*end == 'e' || *end == 'E') {
        const char* exponent = end + 1;
        if (*exponent == '+' || *exponent == '-') ++exponent;
        if (is_digit(*exponent)) {
            while (is_digit(*exponent)) ++exponent;
            end = exponent;
        }
    }
    char number[64];
    std::size_t length = static_cast<std::size_t>(end - start);
    if (length >= sizeof number) length = sizeof number - 1;
    for (std::size_t i = 0; i < length; ++i) number[i] = start[i];
    number[length] = 0;
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    value = strtof_l(number, nullptr, c_locale);
    return true;
}
