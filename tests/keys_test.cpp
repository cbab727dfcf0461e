// The key reader on the emulated PC: keys through unchanged (the typed р and
// ё as the system writes them), mouse motion as
// the four arrows with its 8-bit accumulators and threshold, the left button
// as Enter, and the mouse driver set up once, on the first call.
//
// The key reader's mouse state lives for the whole run, as it does in the
// program. So that every test starts as a fresh program does, each one runs
// in a child process forked from this one, which never calls get_key itself.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/emulated/emulated_pc.h"
#include "platform/pc.h"
#include "platform/pc_keys.h"
#include "screen/keys.h"
#include "tests/support/scripted_pc.h"

namespace {

// Runs body in a child process with a PC powered on, with or without a mouse
// driver, and the key reader as the program finds it at its start. The
// child's failures are printed by the child and fail the test here.
void in_fresh_program(bool mouse_installed, const std::function<void()>& body) {
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
        script_reset(mouse_installed);
        try {
            body();
        } catch (const ScriptExhausted& exhausted) {
            ADD_FAILURE() << "the key reader waited after the script ran out; the screen:\n" << exhausted.screen;
        }
        std::fflush(nullptr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child process reported failures (above)";
}

// What one get_key delivered: the key and, after a 0, the scan code that the
// plain console read gives next.
struct Delivered {
    int key = -1;
    int scan = -1;  // -1: no extended key
    bool operator==(const Delivered&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Delivered& delivered) {
    return out << "key " << delivered.key << " scan " << delivered.scan;
}

Delivered read_delivered() {
    Delivered delivered;
    delivered.key = get_key();
    if (delivered.key == 0) delivered.scan = console_read_key();
    return delivered;
}

constexpr Delivered key_x{'x', -1};
constexpr Delivered up{0, scan_up};
constexpr Delivered down{0, scan_down};
constexpr Delivered right{0, scan_right};
constexpr Delivered left{0, scan_left};

struct Move {
    std::int16_t horizontal;
    std::int16_t vertical;
};

TEST(KeyReaderMouse, MotionGivesAnArrowOnlyPastTheThresholdInTheFixedTestOrder) {
    struct Case {
        std::vector<Move> moves;  // one poll each; then the key 'x' is typed
        Delivered expected;
        std::size_t events_left;  // scripted events not yet fed when get_key returned
        const char* fault;
    };
    std::vector<Move> slow_down(14, Move{0, 3});
    const std::vector<Case> cases = {
        {{{0, 40}}, key_x, 0, "40 down is not past the threshold"},
        {{{0, 40}, {0, 1}}, down, 1, "41 down gives Down"},
        {{{0, 41}}, down, 1, "41 in one poll gives Down"},
        {{{0, -40}}, key_x, 0, "40 up is not past the threshold"},
        {{{0, -40}, {0, -1}}, up, 1, "41 up gives Up"},
        {{{40, 0}}, key_x, 0, "40 right is not past the threshold"},
        {{{40, 0}, {1, 0}}, right, 1, "41 right gives Right"},
        {{{-40, 0}}, key_x, 0, "40 left is not past the threshold"},
        {{{-40, 0}, {-1, 0}}, left, 1, "41 left gives Left"},
        {{{41, 41}}, down, 1, "vertical wins over Right"},
        {{{-41, 41}}, down, 1, "vertical wins over Left"},
        {{{41, -41}}, up, 1, "Up wins over Right"},
        {{{-41, -41}}, up, 1, "Up wins over Left"},
        {{{40, 40}, {0, 1}}, down, 1, "both at 40 give nothing until one passes"},
        {slow_down, down, 1, "3 a poll: 39 after 13 polls gives nothing, 42 after 14 gives Down"},
        {{{0, 30}, {0, 120}}, up, 1, "the accumulator wraps at 8 bits: 30 + 120 reads -106"},
    };
    in_fresh_program(true, [&] {
        for (const Case& c : cases) {
            script_reset(true);
            for (const Move& move : c.moves) script_mouse_move(move.horizontal, move.vertical);
            script_key('x');
            EXPECT_EQ(read_delivered(), c.expected) << c.fault;
            EXPECT_EQ(script_remaining(), c.events_left) << c.fault << ": delivered at the wrong poll";
            EXPECT_FALSE(pc_push_back_pending()) << c.fault;
        }
    });
}

// A jump of the pointer (it left the window and came back elsewhere) is one
// motion report of many mickeys. The driver hands out at most 127 an axis a
// read, so the key reader, which takes the low bytes, sees it go the right
// way: 9 rows down (144, whose low byte is -112) are Down, not Up.
TEST(KeyReaderMouse, APointerJumpGivesArrowsTheWayItWent) {
    struct Case {
        Move jump;
        std::vector<Delivered> expected;  // one get_key each; then 'x' is typed
        const char* fault;
    };
    const std::vector<Case> cases = {
        {{0, 144}, {down}, "9 rows down read as -112: Up"},
        {{0, -144}, {up}, "9 rows up read as +112: Down"},
        {{136, 0}, {right}, "17 columns right read as -120: Left"},
        {{-136, 0}, {left}, "17 columns left read as +120: Right"},
        {{0, 256}, {down, down}, "16 rows down read as 0: nothing"},
        {{0, 400}, {down, down, down}, "25 rows down: 127, 127, 127 and 19 over"},
        {{0, -200}, {up, up}, "200 up read as +56: Down"},
        {{200, 144}, {down, right}, "each read takes from both axes: Down first, then the rest of the Right"},
    };
    in_fresh_program(true, [&] {
        for (const Case& c : cases) {
            script_reset(true);
            script_mouse_move(c.jump.horizontal, c.jump.vertical);
            for (const Delivered& expected : c.expected) EXPECT_EQ(read_delivered(), expected) << c.fault;
            // What is left of the jump stays below the threshold: the key comes next.
            script_key('x');
            EXPECT_EQ(read_delivered(), key_x) << c.fault << ": more arrows than the jump was worth";
            EXPECT_FALSE(pc_push_back_pending()) << c.fault;
        }
    });
}

// The driver itself: at most 127 mickeys an axis a read, the rest kept.
TEST(EmulatedMouseDriver, HandsOutAtMost127MickeysAnAxisARead) {
    struct Read {
        std::int16_t horizontal;
        std::int16_t vertical;
    };
    script_reset(true);
    ASSERT_EQ(mouse_reset(), 0xFFFF);
    pc_mouse_move(-136, 300);
    for (const Read expected : {Read{-127, 127}, Read{-9, 127}, Read{0, 46}, Read{0, 0}}) {
        std::int16_t horizontal = 1;
        std::int16_t vertical = 1;
        mouse_read_motion(horizontal, vertical);
        EXPECT_EQ(horizontal, expected.horizontal);
        EXPECT_EQ(vertical, expected.vertical);
    }
    EXPECT_FALSE(pc_mouse_pending());
    pc_mouse_move(127, -127);
    std::int16_t horizontal = 0;
    std::int16_t vertical = 0;
    mouse_read_motion(horizontal, vertical);
    EXPECT_EQ(horizontal, 127) << "a byte's worth goes out in one read";
    EXPECT_EQ(vertical, -127);
    EXPECT_FALSE(pc_mouse_pending());
}

TEST(KeyReaderMouse, AKeyComesBackAtOnceAndDropsTheMotionGatheredInItsCall) {
    in_fresh_program(true, [] {
        script_mouse_move(0, 30);
        script_key('a');
        EXPECT_EQ(read_delivered(), (Delivered{'a', -1}));
        // A second call starts from 0 again: 30 more is not past the threshold.
        script_mouse_move(0, 30);
        script_key('b');
        EXPECT_EQ(read_delivered(), (Delivered{'b', -1})) << "the 30 of the first call was kept";
    });
}

TEST(KeyReaderMouse, AWaitingKeyIsSeenBeforeTheMotionOfTheSamePoll) {
    in_fresh_program(true, [] {
        script_key('#');
        ASSERT_EQ(get_key(), '#');  // the driver is set up now
        pc_mouse_move(0, 100);
        pc_queue_key('k');
        EXPECT_EQ(read_delivered(), (Delivered{'k', -1}));
        // The motion was never read; it stays in the driver for the next call.
        EXPECT_EQ(read_delivered(), down);
    });
}

TEST(KeyReaderMouse, ExtendedKeysFromTheKeyboardComeAsZeroAndTheirScanCode) {
    in_fresh_program(true, [] {
        for (const std::uint8_t scan : {72, 80, 75, 77, 67, 68, 83}) {
            script_extended(scan);
            EXPECT_EQ(read_delivered(), (Delivered{0, scan})) << "scan code " << int{scan};
            EXPECT_FALSE(pc_push_back_pending());
        }
    });
}

// Every typed byte reaches the reader as the system writes it: only the
// small р (E0h) and Ё, ё (F0h, F1h) change, into the Latin p and "/"; a scan
// code of the same value after the 0 of an extended key is no character and
// stays, and the Ctrl flag a byte was typed with goes with it.
TEST(KeyReaderMouse, TypedBytesComeAsTheSystemWritesThemAndScanCodesAsTheyAre) {
    in_fresh_program(false, [] {
        const std::map<int, int> changed = {{0xE0, 'p'}, {0xF0, '/'}, {0xF1, '/'}};
        for (int byte = 1; byte < 256; ++byte) {
            const auto found = changed.find(byte);
            const int expected = found == changed.end() ? byte : found->second;
            script_key(static_cast<std::uint8_t>(byte), byte == 0xE0);
            EXPECT_EQ(get_key(), expected) << "byte " << byte;
            if (byte == 0xE0) {
                EXPECT_TRUE(mem_read_byte(bios_data_segment, bios_keyboard_flags) & bios_keyboard_ctrl_held)
                    << "the Ctrl flag went with the р";
            }
        }
        for (const std::uint8_t scan : {0xE0, 0xF0, 0xF1, 0x70, 0x2F}) {
            script_extended(scan);
            EXPECT_EQ(read_delivered(), (Delivered{0, scan})) << "scan code " << int{scan};
        }
    });
}

TEST(KeyReaderMouse, PressesGiveOneEnterAndDropTheMotionOfTheirPoll) {
    in_fresh_program(true, [] {
        script_key('#');
        ASSERT_EQ(get_key(), '#');  // the driver is set up now
        // Three presses between two polls, with motion far past the threshold.
        pc_mouse_press_left();
        pc_mouse_press_left();
        pc_mouse_press_left();
        pc_mouse_move(0, 100);
        EXPECT_EQ(read_delivered(), (Delivered{13, -1}));
        EXPECT_FALSE(pc_mouse_pending()) << "the counters were read in that poll";
        script_key('x');
        EXPECT_EQ(read_delivered(), key_x) << "a second Enter, or the dropped motion as Down";
    });
}

TEST(KeyReaderMouse, AScriptedPressIsEnter) {
    in_fresh_program(true, [] {
        script_mouse_move(0, 20);
        script_mouse_press();
        script_key('x');
        EXPECT_EQ(read_delivered(), (Delivered{13, -1}));
        EXPECT_EQ(script_remaining(), 1u);
    });
}

TEST(KeyReaderMouse, WithoutADriverOnlyTheKeyboardIsRead) {
    in_fresh_program(false, [] {
        script_mouse_move(0, 100);
        script_mouse_press();
        script_key('a');
        EXPECT_EQ(read_delivered(), (Delivered{'a', -1}));
        script_extended(scan_up);
        EXPECT_EQ(read_delivered(), up);
        EXPECT_FALSE(pc_push_back_pending());
    });
}

TEST(KeyReaderMouse, TheFirstCallResetsTheDriverAndNoLaterCallDoes) {
    in_fresh_program(true, [] {
        // Reports made before the first call are forgotten by its reset.
        pc_mouse_move(0, 100);
        pc_mouse_press_left();
        script_key('x');
        EXPECT_EQ(read_delivered(), key_x);
        // Motion made between calls stays in the driver for the next call;
        // a second reset would lose it and read 'y' instead.
        pc_mouse_move(-100, 0);
        script_key('y');
        EXPECT_EQ(read_delivered(), left);
        EXPECT_EQ(script_remaining(), 1u);
    });
}

}  // namespace
