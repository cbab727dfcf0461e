// The tests' one notation of keys: what each step gives the PC, the Ctrl
// forms included, and the names it refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/keys.h"

namespace {

// Every notation here must parse to exactly one step, which is then compared field by field.
// Look-alike forms sit side by side: Enter is 13 but Ctrl+Enter is 10; Esc is 27 either way, so
// only the flag tells its Ctrl form apart; <Ctrl+Up> is 141, while <^Up> stays 72 with the flag
// set.
TEST(KeyNotation, EachStepGivesThePcItsCodeAndCtrlFlag) {
    struct Case {
        const char* keys;
        bool extended;
        std::uint8_t code;
        bool ctrl;
        const char* fault;
    };
    const Case cases[] = {
        {"<Enter>", false, 13, false, "Enter is CR"},
        {"<Ctrl+Enter>", false, 10, true, "Ctrl+Enter is the line feed, with the Ctrl flag"},
        {"<Ctrl+Esc>", false, 27, true, "Ctrl+Esc keeps Esc's code, with the Ctrl flag"},
        {"<Up>", true, 72, false, "Up's scan code"},
        {"<Ctrl+Up>", true, 141, true, "Ctrl+Up has a scan code of its own"},
        {"<^Up>", true, 72, true, "Up typed with Ctrl held is still Up's code"},
        {"<Ctrl+A>", false, 1, true, "Ctrl with a letter is its control code"},
        {"<scan 27>", true, 27, false, "a scan code by number"},
        {"<code 255>", false, 255, false, "a byte by number"},
    };
    for (const Case& c : cases) {
        const std::vector<KeyStep> steps = key_steps(c.keys);
        // An assertion, not an expectation, because the lines below index steps[0]. A wrong count
        // ends the whole test, so the later rows are not tried.
        ASSERT_EQ(steps.size(), 1u) << c.fault;
        EXPECT_EQ(steps[0].kind, KeyStep::Kind::key) << c.fault;
        EXPECT_EQ(steps[0].extended, c.extended) << c.fault;
        EXPECT_EQ(steps[0].code, c.code) << c.fault;
        EXPECT_EQ(steps[0].ctrl, c.ctrl) << c.fault;
    }
}

// The BIOS's codes of every named key (INT 16h, enhanced keyboard), alone
// and with Ctrl: what the decoder, the page and the system take from the
// PC's one table of keys, checked here against the BIOS once.
TEST(KeyNotation, EveryNamedKeyHasTheBiosCodes) {
    struct Case {
        const char* name;
        bool extended;
        int code, ctrl_code;  // ctrl_code 0: no Ctrl form
    };
    // No single offset leads from a key to its Ctrl form, so both codes are spelled out: F1 to F10
    // go up by 35 (59 to 94), F11 and F12 by only 4 (133 to 137).
    const Case cases[] = {
        {"Up", true, 72, 141},   {"Down", true, 80, 145}, {"Left", true, 75, 115},  {"Right", true, 77, 116},
        {"Home", true, 71, 119}, {"End", true, 79, 117},  {"PgUp", true, 73, 132},  {"PgDn", true, 81, 118},
        {"Ins", true, 82, 146},  {"Del", true, 83, 147},  {"F1", true, 59, 94},     {"F2", true, 60, 95},
        {"F3", true, 61, 96},    {"F4", true, 62, 97},    {"F5", true, 63, 98},     {"F6", true, 64, 99},
        {"F7", true, 65, 100},   {"F8", true, 66, 101},   {"F9", true, 67, 102},    {"F10", true, 68, 103},
        {"F11", true, 133, 137}, {"F12", true, 134, 138}, {"Enter", false, 13, 10}, {"Esc", false, 27, 27},
        {"Tab", false, 9, 0},    {"BS", false, 8, 127},
    };
    for (const Case& c : cases) {
        const KeyStep plain = key_steps(std::string("<") + c.name + ">")[0];
        EXPECT_EQ(plain.extended, c.extended) << c.name;
        EXPECT_EQ(plain.code, c.code) << c.name;
        // Tab is the row that comes here. Its Ctrl form must be refused, not fall back to the
        // plain 9, and the continue keeps the lookup below from throwing out of the test.
        if (c.ctrl_code == 0) {
            EXPECT_THROW(key_steps(std::string("<Ctrl+") + c.name + ">"), std::invalid_argument) << c.name;
            continue;
        }
        const KeyStep ctrl = key_steps(std::string("<Ctrl+") + c.name + ">")[0];
        // Ctrl never moves a key between the two code sets: Ctrl+Enter stays a plain byte, Ctrl+Up
        // stays extended.
        EXPECT_EQ(ctrl.extended, c.extended) << c.name;
        EXPECT_EQ(ctrl.code, c.ctrl_code) << "Ctrl+" << c.name;
    }
}

TEST(KeyNotation, TextAndKeysComeInTheirOrder) {
    const std::vector<KeyStep> steps = key_steps("12<Ctrl+Left>Иван<mouse-up><click>");
    // A run of plain characters is one step, so "12" and the four letters count once each: text,
    // key, text, motion, press.
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[0].text, "12");
    EXPECT_EQ(steps[1].name, "Left");
    // The name stays "Left" without its prefix; the Ctrl form is told by this field alone.
    EXPECT_TRUE(steps[1].ctrl_form);
    EXPECT_EQ(steps[2].text, "Иван");
    EXPECT_EQ(steps[3].kind, KeyStep::Kind::mouse_move);
    // Upward motion is negative.
    EXPECT_EQ(steps[3].vertical, -mouse_step_mickeys);
    EXPECT_EQ(steps[4].kind, KeyStep::Kind::mouse_press);
}

TEST(KeyNotation, RefusesWhatItCannotType) {
    // In order: a missing closing bracket, a named key with no Ctrl form, an unknown name, and
    // Ctrl with a digit.
    for (const std::string keys : {"<Tab", "<Ctrl+Tab>", "<Space>", "<Ctrl+7>"})
        EXPECT_THROW(key_steps(keys), std::invalid_argument) << keys;
}

TEST(KeyNotation, TypistNamesCarryTheCtrlForm) {
    const std::map<std::string, std::string> tmux = {{"Esc", "Escape"}, {"BS", "BSpace"}};
    // The name is first translated through the map, then given the prefix.
    EXPECT_EQ(typist_key_name(key_steps("<Ctrl+BS>")[0], tmux, "C-"), "C-BSpace");
    EXPECT_EQ(typist_key_name(key_steps("<Esc>")[0], tmux, "C-"), "Escape");
    // A letter needs no map entry and comes out in lower case.
    EXPECT_EQ(typist_key_name(key_steps("<Ctrl+A>")[0], tmux, "C-"), "C-a");
    EXPECT_EQ(typist_key_name(key_steps("<^Left>")[0], tmux, "C-"), "") << "no typist types the plain key with Ctrl";
}

}  // namespace
