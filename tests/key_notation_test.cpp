// The tests' one notation of keys: what each step gives the PC, the Ctrl
// forms included, and the names it refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/keys.h"

namespace {

TEST(KeyNotation, EachNamedKeyGivesThePcItsCode) {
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
        {"<Esc>", false, 27, false, "Esc"},
        {"<Ctrl+Esc>", false, 27, true, "Ctrl+Esc keeps Esc's code, with the Ctrl flag"},
        {"<BS>", false, 8, false, "Backspace"},
        {"<Ctrl+BS>", false, 127, true, "Ctrl+Backspace is DEL"},
        {"<Tab>", false, 9, false, "Tab"},
        {"<Up>", true, 72, false, "Up's scan code"},
        {"<Ctrl+Up>", true, 141, true, "Ctrl+Up has a scan code of its own"},
        {"<^Up>", true, 72, true, "Up typed with Ctrl held is still Up's code"},
        {"<Ctrl+PgDn>", true, 118, true, "Ctrl+PgDn"},
        {"<F5>", true, 63, false, "F5, which the page leaves to the browser, is a PC key all the same"},
        {"<Ctrl+F10>", true, 103, true, "Ctrl+F10, the last of the Ctrl+F1 run"},
        {"<Ctrl+F12>", true, 138, true, "Ctrl+F12"},
        {"<Ctrl+A>", false, 1, true, "Ctrl with a letter is its control code"},
        {"<scan 27>", true, 27, false, "a scan code by number"},
        {"<code 255>", false, 255, false, "a byte by number"},
    };
    for (const Case& c : cases) {
        const std::vector<KeyStep> steps = key_steps(c.keys);
        ASSERT_EQ(steps.size(), 1u) << c.fault;
        EXPECT_EQ(steps[0].kind, KeyStep::Kind::key) << c.fault;
        EXPECT_EQ(steps[0].extended, c.extended) << c.fault;
        EXPECT_EQ(steps[0].code, c.code) << c.fault;
        EXPECT_EQ(steps[0].ctrl, c.ctrl) << c.fault;
    }
}

TEST(KeyNotation, TextAndKeysComeInTheirOrder) {
    const std::vector<KeyStep> steps = key_steps("12<Ctrl+Left>Иван<mouse-up><click>");
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[0].text, "12");
    EXPECT_EQ(steps[1].name, "Left");
    EXPECT_TRUE(steps[1].ctrl_form);
    EXPECT_EQ(steps[2].text, "Иван");
    EXPECT_EQ(steps[3].kind, KeyStep::Kind::mouse_move);
    EXPECT_EQ(steps[3].vertical, -mouse_step_mickeys);
    EXPECT_EQ(steps[4].kind, KeyStep::Kind::mouse_press);
}

TEST(KeyNotation, RefusesWhatItCannotType) {
    for (const std::string keys : {"<Tab", "<Ctrl+Tab>", "<Space>", "<Ctrl+7>"})
        EXPECT_THROW(key_steps(keys), std::invalid_argument) << keys;
}

TEST(KeyNotation, TypistNamesCarryTheCtrlForm) {
    const std::map<std::string, std::string> tmux = {{"Esc", "Escape"}, {"BS", "BSpace"}};
    EXPECT_EQ(typist_key_name(key_steps("<Ctrl+BS>")[0], tmux, "C-"), "C-BSpace");
    EXPECT_EQ(typist_key_name(key_steps("<Esc>")[0], tmux, "C-"), "Escape");
    EXPECT_EQ(typist_key_name(key_steps("<Ctrl+A>")[0], tmux, "C-"), "C-a");
    EXPECT_EQ(typist_key_name(key_steps("<^Left>")[0], tmux, "C-"), "") << "no typist types the plain key with Ctrl";
}

}  // namespace
