// Nothing in video memory reaches the terminal as a control character: codes
// 0-31 and 127 show as the PC's glyphs for them, so no text on the screen can
// act as a terminal escape. The real front end draws a screen holding every
// byte 0-255, twice (the second time every cell changed), on a pseudo-
// terminal; every byte it writes is read back and parsed as a terminal would.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/cp866.h"
#include "platform/emulated/emulated_pc.h"
#include "platform/terminal/terminal.h"
#include "tests/support/pty.h"
#include "tests/support/scripted_pc.h"

namespace {

using namespace std::chrono_literals;

// A code point a terminal acts on instead of showing: C0, DEL, C1.
bool is_control(char32_t code_point) {
    return code_point < 0x20 || (code_point >= 0x7F && code_point < 0xA0);
}

TEST(GlyphTable, EveryByteHasAGlyphThatIsNoControlCharacter) {
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_FALSE(is_control(cp866_to_unicode[byte]))
            << "byte " << byte << " maps to U+" << std::hex << static_cast<unsigned>(cp866_to_unicode[byte]);
    // The PC's glyphs, not the codes themselves: a few that matter most.
    EXPECT_EQ(cp866_to_unicode[0x1B], U'\u2190') << "Esc shows as ←";
    EXPECT_EQ(cp866_to_unicode[0x07], U'\u2022') << "Bel shows as •";
    EXPECT_EQ(cp866_to_unicode[0x0D], U'\u266A') << "CR shows as ♪";
    EXPECT_EQ(cp866_to_unicode[0x7F], U'\u2302') << "DEL shows as ⌂";
}

// ---- The front end on a pseudo-terminal ---------------------------------------

// Page 0 filled with every byte in turn, starting at first, in attributes
// that change along the screen.
void fill_screen(int first) {
    for (int cell = 0; cell < 25 * 80; ++cell) {
        const auto offset = static_cast<std::uint16_t>(cell * 2);
        mem_write_byte(colour_video_segment, offset, static_cast<std::uint8_t>((cell + first) % 256));
        mem_write_byte(colour_video_segment, static_cast<std::uint16_t>(offset + 1),
                       static_cast<std::uint8_t>(0x07 + 0x10 * ((cell / 80) % 7)));
    }
}

// In the child, on the pseudo-terminal: the front end shows the screen and
// waits for a key, then shows it with every cell changed and waits again.
[[noreturn]] void run_front_end(const std::string& term) {
    setenv("TERM", term.c_str(), 1);
    unsetenv("LC_ALL");
    setenv("LANG", "C.UTF-8", 1);
    pc_power_on();
    fill_screen(0);
    pc_set_input_wait(terminal_wait_input);
    char error[256] = {};
    if (!terminal_open(error, sizeof error)) {
        std::fprintf(stderr, "terminal_open: %s\n", error);
        _exit(3);
    }
    console_read_key();
    fill_screen(1);
    console_read_key();
    terminal_close();
    _exit(0);
}

struct FrontEndRun {
    std::string output;
    int status = -1;
};

// The front end on a pseudo-terminal of 100x30: the screen, a key, the
// changed screen, a key, the end.
FrontEndRun draw_every_byte(const std::string& term) {
    ScratchDirectory directory;
    PtyOptions options;
    options.child = [term] { run_front_end(term); };
    PtyProcess front_end(directory.path(), 100, 30, options);
    front_end.read_until_quiet(300ms, 10s);
    front_end.write("a");
    front_end.read_until_quiet(300ms, 10s);
    front_end.write("b");
    FrontEndRun run;
    run.status = front_end.wait(10s);
    run.output = front_end.output();
    return run;
}

// The output as a terminal reads it. Accepted, and nothing else:
//   - ESC only as the start of a whole sequence: CSI (ESC [, parameter bytes
//     30-3F, intermediate bytes 20-2F, a final byte 40-7E), or ESC with
//     intermediate bytes 20-2F and a final byte 30-7E (ESC ( B, ESC M, ESC =);
//   - CR, LF and BS, which only move the cursor;
//   - SI right after a CSI ending in m: the shift back to the normal
//     character set that the sgr0 of tmux, screen and the Linux console
//     carries;
//   - text in valid UTF-8 with no C1 code point (80-9F) in it.
// Anything else is a violation. The text shown is collected.
struct Parsed {
    std::vector<std::string> violations;
    std::set<char32_t> shown;
};

std::string hex_around(const std::string& bytes, std::size_t at) {
    std::string out;
    const std::size_t from = at < 12 ? 0 : at - 12;
    for (std::size_t i = from; i < bytes.size() && i < at + 12; ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, i == at ? "[%02X]" : "%02X ", static_cast<unsigned char>(bytes[i]));
        out += hex;
    }
    return out;
}

Parsed parse_terminal_output(const std::string& bytes) {
    Parsed parsed;
    auto violation = [&](std::size_t at, const char* what) {
        parsed.violations.push_back(std::string(what) + " at byte " + std::to_string(at) + ": " +
                                    hex_around(bytes, at));
    };
    bool after_sgr = false;  // the last thing read was a CSI ... m
    for (std::size_t at = 0; at < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        const bool was_after_sgr = after_sgr;
        after_sgr = false;
        if (byte == 0x1B) {
            std::size_t end = at + 1;
            if (end < bytes.size() && bytes[end] == '[') {
                ++end;
                while (end < bytes.size() && bytes[end] >= 0x30 && bytes[end] <= 0x3F) ++end;
                while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x2F) ++end;
                if (end == bytes.size() || bytes[end] < 0x40 || bytes[end] > 0x7E) {
                    violation(end, "a CSI sequence broken by this byte");
                    at = end + 1;
                    continue;
                }
                after_sgr = bytes[end] == 'm';
            } else {
                while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x2F) ++end;
                if (end == bytes.size() || bytes[end] < 0x30 || bytes[end] > 0x7E || bytes[end] == '[' ||
                    bytes[end] == ']' || bytes[end] == 'P' || bytes[end] == '^' || bytes[end] == '_' ||
                    bytes[end] == 'X') {
                    violation(end, "an escape sequence that is none of ours, or broken");
                    at = end + 1;
                    continue;
                }
            }
            at = end + 1;
            continue;
        }
        if (byte == '\r' || byte == '\n' || byte == '\b') {
            ++at;
            continue;
        }
        if (byte == 0x0F && was_after_sgr) {
            ++at;
            continue;
        }
        if (byte < 0x20 || byte == 0x7F) {
            violation(at, "a control character");
            ++at;
            continue;
        }
        // UTF-8 text.
        int trail = 0;
        char32_t code_point = byte;
        if (byte >= 0xF0 && byte < 0xF8) code_point = byte & 0x07, trail = 3;
        else if (byte >= 0xE0) code_point = byte & 0x0F, trail = 2;
        else if (byte >= 0xC2) code_point = byte & 0x1F, trail = 1;
        else if (byte >= 0x80) {
            violation(at, "a byte that starts no UTF-8 character");
            ++at;
            continue;
        }
        std::size_t end = at + 1;
        for (; trail > 0; --trail, ++end) {
            if (end == bytes.size() || (static_cast<unsigned char>(bytes[end]) & 0xC0) != 0x80) break;
            code_point = (code_point << 6) | (static_cast<unsigned char>(bytes[end]) & 0x3F);
        }
        if (trail > 0) {
            violation(at, "a UTF-8 character cut short");
        } else if (is_control(code_point)) {
            violation(at, "a C1 control character in UTF-8");
        } else {
            parsed.shown.insert(code_point);
        }
        at = end;
    }
    return parsed;
}

TEST(TerminalOutputParser, AcceptsOnlyTheSequencesOfTheFrontEnd) {
    struct Case {
        std::string bytes;
        bool accepted;
        const char* fault;  // what a wrong verdict would let through
    };
    const Case cases[] = {
        {"\x1b[?1049h\x1b[1;1H\x1b[38;5;15m\x1b[48;5;2mA\x1b(B\x1b[m\r\n\b\x1b"
         "M\x1b=",
         true, "the front end's own sequences taken for faults"},
        {"\x1b[m\x0f", true, "sgr0 of tmux and the Linux console taken for a fault"},
        {"\xe2\x86\x90\xe2\x8c\x82", true, "the glyphs of Esc and DEL taken for controls"},
        {"\x1b", false, "a lone ESC: a byte from the screen that starts a sequence"},
        {"a\x07", false, "BEL"},
        {"\x0f", false, "SI outside sgr0"},
        {"\x7f", false, "DEL"},
        {"\x1b]0;title\x07", false, "an OSC string"},
        {"\x1b[1;\x1b"
         "5H",
         false, "a CSI broken by ESC"},
        {"\xc2\x9b", false, "CSI as a C1 code point"},
        {"\x9b", false, "a raw 8-bit CSI"},
        {"\xe2\x86", false, "a cut UTF-8 character"},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_terminal_output(c.bytes).violations.empty(), c.accepted) << c.fault;
}

class FrontEndOutput : public ::testing::TestWithParam<const char*> {};

TEST_P(FrontEndOutput, EveryByteOfVideoMemoryShowsAsItsGlyphAndNoneAsAControl) {
    const FrontEndRun run = draw_every_byte(GetParam());
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
        << "the front end did not end normally (status " << run.status << "); it wrote:\n"
        << run.output;
    const Parsed parsed = parse_terminal_output(run.output);
    EXPECT_TRUE(parsed.violations.empty())
        << parsed.violations.size() << " violations, the first: " << parsed.violations.front();
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t glyph = cp866_to_unicode[byte];
        if (glyph == U' ') continue;  // a blank may be drawn by erasing
        EXPECT_EQ(parsed.shown.count(glyph), 1u)
            << "byte " << byte << " never showed as U+" << std::hex << static_cast<unsigned>(glyph);
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, FrontEndOutput, ::testing::Values("xterm-256color", "tmux-256color", "linux"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace
