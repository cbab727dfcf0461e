// The emulated DOS streams: the report file, opened "wt+" (created or
// emptied, text mode: each LF written goes out as CR LF) with a buffer of its
// own, and the formatted scans of a text.
//
// Failures are not swallowed: a write that fails makes the stream failed,
// every later print on it answers -1, and its close answers -1.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include <locale.h>

#include "platform/emulated/emulated_pc.h"
#include "platform/emulated/internal.h"

struct Stream {
    int fd = -1;
    bool open = false;
    bool failed = false;
    bool translate_line_ends = true;
    std::size_t buffered = 0;
    char buffer[4096] = {};
};

namespace {

// DOS gives a program a handful of handles; the system opens one file.
constexpr int stream_slots = 4;
Stream streams[stream_slots];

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

}  // namespace

void emulated_streams_reset() {
    for (Stream& stream : streams) {
        if (stream.open) ::close(stream.fd);
        stream = Stream{};
    }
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
    // FIXME: the printer device is not wired up yet; printing reports failure.
    return nullptr;
}

int stream_print(Stream* stream, const char* format, ...) {
    if (stream == nullptr || !stream->open || stream->failed) return -1;
    char text[2048];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof text) return -1;
    for (int i = 0; i < length; ++i) {
        if (text[i] == '\n' && stream->translate_line_ends) put_byte(*stream, '\r');
        put_byte(*stream, text[i]);
    }
    return stream->failed ? -1 : length;
}

int stream_flush(Stream* stream) {
    if (stream == nullptr || !stream->open) return -1;
    return flush_buffer(*stream) ? 0 : -1;
}

int stream_close(Stream* stream) {
    if (stream == nullptr || !stream->open) return -1;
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
