// A whole session as a user types it, in the real gor in tmux: the names in
// Cyrillic, the birth date, the planet boxes, a text scrolled by the keys
// and by the mouse as the terminal reports it, and the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "numerology/texts.h"
#include "tests/support/scripted_pc.h"
#include "tests/support/tmux.h"

namespace {

std::vector<std::string> rows_of(const std::string& text) {
    std::vector<std::string> rows;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        rows.push_back(text.substr(start, end - start));
    return rows;
}

// The row of the screen as the terminal shows it.
std::string row(TmuxTerminal& terminal, int number) {
    const std::vector<std::string> rows = rows_of(terminal.capture_text());
    return number < static_cast<int>(rows.size()) ? rows[number] : "";
}

// Line i of a planet's text, as the window shows it from column 5.
std::string text_line(int planet_index, int line) {
    return utf8_text(text_lines[text_first[planet_index] + line].c_str());
}

bool row_shows(TmuxTerminal& terminal, int number, const std::string& text) {
    return terminal.wait_until([&] { return row(terminal, number).find(text) != std::string::npos; }, 3000);
}

// Sends raw bytes as the terminal would (mouse reports).
void send_bytes(TmuxTerminal& terminal, const std::string& bytes) {
    std::vector<std::string> keys = {"-H"};
    char hex[4];
    for (const char byte : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(byte));
        keys.push_back(hex);
    }
    terminal.send_keys(keys);
}

constexpr int saturn = 6;
constexpr int uranus = 7;

TEST(SessionTest, AWholeHoroscopeAsAUserTypesIt) {
    TmuxTerminal terminal(80, 25);
    ASSERT_TRUE(terminal.wait_for_text("Нажмите любую клавишу"));
    terminal.type("<Enter>");
    ASSERT_TRUE(terminal.wait_for_text("Хаpактеpистика планеты")) << terminal.capture_text();

    // The cursor stands in the first-name field while a name is typed.
    EXPECT_EQ(terminal.display("#{cursor_flag} #{cursor_x} #{cursor_y}"), "1 9 3");
    terminal.type("Иван");
    ASSERT_TRUE(row_shows(terminal, 3, "Иван"));
    EXPECT_EQ(terminal.display("#{cursor_x} #{cursor_y}"), "13 3");
    terminal.type("<Enter>");
    ASSERT_TRUE(row_shows(terminal, 3, "┤ Уpан       ├")) << terminal.capture_text();
    EXPECT_TRUE(row_shows(terminal, 5, "┤ Уpан       │")) << "the main planet follows at once";

    terminal.type("Петpович<Enter>Сидоpов<Enter>");  // the Cyrillic р is typed as a Latin p
    ASSERT_TRUE(row_shows(terminal, 7, "┤ Маpс       ├")) << terminal.capture_text();
    EXPECT_TRUE(row_shows(terminal, 5, "┤ Сатуpн     ├──┼──┤ Нептун     │")) << terminal.capture_text();
    EXPECT_EQ(terminal.display("#{cursor_flag}"), "0") << "no cursor outside the name fields";

    // The birth date: 15 6 1990 12 sum to 2023, which reduces to Saturn.
    for (const char* value : {"15", "6", "1990", "12"}) {
        terminal.type(std::string(value) + "<Enter>");
    }
    ASSERT_TRUE(row_shows(terminal, 9, "│ Сатуpн     │")) << terminal.capture_text();
    // Enter after the hour goes on into the birth-time box: Saturn's text opens.
    ASSERT_TRUE(row_shows(terminal, 13, text_line(saturn, 0))) << terminal.capture_text();
    EXPECT_TRUE(row_shows(terminal, 22, text_line(saturn, 9)));

    terminal.type("<Down><Down>");
    ASSERT_TRUE(row_shows(terminal, 13, text_line(saturn, 2))) << terminal.capture_text();
    terminal.type("<PgDn>");
    ASSERT_TRUE(row_shows(terminal, 13, text_line(saturn, 12))) << terminal.capture_text();

    // The mouse as the terminal reports it (SGR): three rows down is 48
    // mickeys, past the threshold of 40: one line down.
    send_bytes(terminal, "\x1b[<35;40;15M");
    send_bytes(terminal, "\x1b[<35;40;18M");
    ASSERT_TRUE(row_shows(terminal, 13, text_line(saturn, 13))) << terminal.capture_text();
    // A wheel notch up: one line up.
    send_bytes(terminal, "\x1b[<64;40;18M");
    ASSERT_TRUE(row_shows(terminal, 13, text_line(saturn, 12))) << terminal.capture_text();
    // Four notches in one write, as a wheel spun fast sends them: a line
    // each, not one line for the four.
    send_bytes(terminal, "\x1b[<64;40;18M\x1b[<64;40;18M\x1b[<64;40;18M\x1b[<64;40;18M");
    ASSERT_TRUE(row_shows(terminal, 13, text_line(saturn, 8))) << terminal.capture_text();
    send_bytes(terminal, "\x1b[<65;40;18M\x1b[<65;40;18M\x1b[<65;40;18M\x1b[<65;40;18M");
    ASSERT_TRUE(row_shows(terminal, 13, text_line(saturn, 12))) << terminal.capture_text();

    // Up to the main box (Neptune), Left back to the first-name box (Uranus).
    terminal.type("<PgUp><PgUp><Up>");
    ASSERT_TRUE(row_shows(terminal, 13, "Н Е П Т У Н")) << terminal.capture_text();
    terminal.type("<Left>");
    ASSERT_TRUE(row_shows(terminal, 13, text_line(uranus, 0))) << terminal.capture_text();

    terminal.type("<Esc>");
    ASSERT_TRUE(terminal.wait_for_exit()) << terminal.capture_text();
    EXPECT_EQ(terminal.exit_status(), 0);
    EXPECT_TRUE(terminal.terminal_modes_restored());
    EXPECT_EQ(terminal.read_file("gor.rep"), "") << "no report was asked for";
}

// Alt+N ends the edit of a refused day with 0 and its scan code 49, which is
// "1": the day edited again must not take it for a typed one (45 became 15
// and was accepted).
TEST(SessionTest, TheAltKeyThatEndedARefusedDayIsNotTypedIntoIt) {
    TmuxTerminal terminal(80, 25);
    ASSERT_TRUE(terminal.wait_for_text("Нажмите любую клавишу"));
    terminal.type("<Enter>");
    ASSERT_TRUE(terminal.wait_for_text("Хаpактеpистика планеты")) << terminal.capture_text();
    terminal.type("<Enter><Enter><Enter>45");
    terminal.send_keys({"M-n"});
    ASSERT_TRUE(row_shows(terminal, 24, "В месяце не более 31 дня !")) << terminal.capture_text();
    terminal.type("<Enter>0");  // typed over the first cell: 05
    ASSERT_TRUE(row_shows(terminal, 10, "День:05")) << terminal.capture_text();
    terminal.type("<Enter>");
    // The birth-time planet of the day 5 alone (Jupiter), not of 15 (Venus).
    ASSERT_TRUE(row_shows(terminal, 9, "│ Юпитеp     │")) << terminal.capture_text();
    terminal.type("<Esc>");
    ASSERT_TRUE(terminal.wait_for_exit()) << terminal.capture_text();
    EXPECT_EQ(terminal.exit_status(), 0);
}

// The pointer leaving the window and coming back nine rows lower is one
// motion report of 144 mickeys, whose low byte reads -112: it must scroll a
// planet's text down, not leave it upwards.
TEST(SessionTest, APointerJumpScrollsTheWayItWent) {
    TmuxTerminal terminal(80, 25);
    ASSERT_TRUE(terminal.wait_for_text("Нажмите любую клавишу"));
    terminal.type("<Enter>");
    ASSERT_TRUE(terminal.wait_for_text("Хаpактеpистика планеты")) << terminal.capture_text();
    terminal.type("Иван<Enter><Up><Right>");  // Uranus, in the first-name planet box
    ASSERT_TRUE(row_shows(terminal, 13, text_line(uranus, 0))) << terminal.capture_text();
    send_bytes(terminal, "\x1b[<35;40;5M");
    send_bytes(terminal, "\x1b[<35;40;14M");
    ASSERT_TRUE(row_shows(terminal, 13, text_line(uranus, 1))) << terminal.capture_text();
    terminal.type("<Esc>");
    ASSERT_TRUE(terminal.wait_for_exit()) << terminal.capture_text();
}

}  // namespace
