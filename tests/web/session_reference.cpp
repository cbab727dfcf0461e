// The Linux program's side of the page's session tests: runs a session file
// (tests/web/sessions/*.keys) on the emulated PC, as the terminal front end
// would feed it, and prints as JSON what the page must show at each check
// and at the end: the displayed page of video memory (character and
// attribute bytes), the cursor, the BIOS keyboard flags, the exit status and
// the bytes of gor.rep. The same session is also typed into the real gor in
// tmux, as a terminal sends it, and the gor.rep that it leaves is printed
// beside the emulated PC's.
//
//     web_session_reference SESSION.keys
//
// A session file has one event a line ('#' begins a comment):
//   keys KEYS       keys and text in the tests' one notation
//                   (tests/support/keys.h): "Иван<Enter><Ctrl+Left>"
//   ctrl KEY CHAR   Ctrl with the key KEY (KeyA .. KeyZ) of a layout that
//                   gives CHAR there: its control code, with the Ctrl flag
//   mouse C R       the pointer moves to cell column C, row R (0-based):
//                   8 mickeys a column and 16 a row from the last cell seen
//   click C R       the pointer to that cell, then the left button
//   wheel N         N wheel notches (negative: up), 41 mickeys each
//   check NAME      the screen as it stands is compared here
// The session's last event ends the program.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/emulated/emulated_pc.h"
#include "platform/pc_mouse.h"
#include "tests/support/scripted_pc.h"
#include "tests/support/tmux.h"

namespace {

struct MouseCell {
    bool known = false;
    int column = 0;
    int row = 0;
};

void mouse_to(MouseCell& mouse, int column, int row) {
    if (mouse.known && (column != mouse.column || row != mouse.row)) {
        const Mickeys moved = mickeys_of_cells(column - mouse.column, row - mouse.row);
        script_mouse_move(moved.horizontal, moved.vertical);
    }
    mouse = MouseCell{true, column, row};
}

bool script_line(const std::string& line, MouseCell& mouse) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb == "keys") {
        script_keys(line.substr(5));
        return true;
    }
    std::string physical;
    if (verb == "ctrl" && words >> physical && physical.size() == 4 && physical.rfind("Key", 0) == 0 &&
        physical[3] >= 'A' && physical[3] <= 'Z') {
        script_key(static_cast<std::uint8_t>(physical[3] - 'A' + 1), true);
        return true;
    }
    int column = 0, row = 0;
    if (verb == "mouse" && words >> column >> row) {
        mouse_to(mouse, column, row);
        return true;
    }
    if (verb == "click" && words >> column >> row) {
        mouse_to(mouse, column, row);
        script_mouse_press();
        return true;
    }
    int notches = 0;
    if (verb == "wheel" && words >> notches) {
        script_mouse_move(0, static_cast<std::int16_t>(notches * wheel_notch_mickeys));
        return true;
    }
    return false;
}

std::string screen_json() {
    std::ostringstream out;
    out << "{\"cells\":[";
    const std::uint16_t start = pc_display_start_cells();
    for (int i = 0; i < 80 * 25 * 2; ++i) {
        const auto offset = static_cast<std::uint16_t>(start * 2 + i);
        out << (i ? "," : "") << static_cast<int>(mem_read_byte(colour_video_segment, offset));
    }
    const PcCursor cursor = pc_cursor();
    out << "],\"cursor\":{\"row\":" << cursor.row << ",\"column\":" << cursor.column
        << ",\"first\":" << static_cast<int>(cursor.first_line) << ",\"last\":" << static_cast<int>(cursor.last_line)
        << ",\"visible\":" << (cursor.visible ? "true" : "false")
        << "},\"keyboardFlags\":" << static_cast<int>(mem_read_byte(bios_data_segment, bios_keyboard_flags)) << "}";
    return out.str();
}

// The bytes of a file as a JSON array of numbers.
std::string bytes_json(const std::string& bytes) {
    std::string out = "[";
    for (std::size_t i = 0; i < bytes.size(); ++i)
        out += (i ? "," : "") + std::to_string(static_cast<unsigned char>(bytes[i]));
    return out + "]";
}

// Runs the session's events up to (not including) line `until` of the file,
// or all of them; fills out with the check's screen or the end.
bool run(const std::vector<std::string>& lines, std::size_t until, std::ostream& out) {
    ScratchDirectory directory;
    script_reset(true);
    MouseCell mouse;
    for (std::size_t i = 0; i < until && i < lines.size(); ++i) {
        if (lines[i].rfind("check", 0) == 0) continue;
        if (!script_line(lines[i], mouse)) {
            std::cerr << "web_session_reference: cannot read line: " << lines[i] << "\n";
            return false;
        }
    }
    if (until < lines.size()) {
        run_until_script_ends();
        out << screen_json();
        return true;
    }
    const int status = run_scripted_program();
    const std::string report = directory.read("gor.rep");
    out << "{\"screen\":" << screen_json() << ",\"status\":" << status << ",\"report\":" << bytes_json(report) << "}";
    return true;
}

// An SGR mouse report as a terminal sends it: button code, the cell (1-based), press or release.
std::vector<std::string> mouse_report(int button, int column, int row, bool press = true) {
    const std::string report = "\x1b[<" + std::to_string(button) + ";" + std::to_string(column + 1) + ";" +
                               std::to_string(row + 1) + (press ? "M" : "m");
    std::vector<std::string> keys = {"-H"};
    char hex[4];
    for (const char byte : report) {
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(byte));
        keys.push_back(hex);
    }
    return keys;
}

// The session typed into the real gor in tmux: the gor.rep it leaves, and
// its exit status.
bool run_in_terminal(const std::vector<std::string>& lines, std::string& report, int& status) {
    TmuxTerminal terminal(80, 25);
    if (!terminal.wait_for_text("Нажмите любую клавишу")) return false;
    MouseCell mouse;
    for (const std::string& line : lines) {
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        if (verb == "check") continue;
        if (verb == "keys") {
            terminal.type(line.substr(5));
        } else if (verb == "ctrl") {
            std::string physical;
            words >> physical;
            terminal.send_keys({std::string("C-") + static_cast<char>(physical[3] - 'A' + 'a')});
        } else if (verb == "mouse" || verb == "click") {
            int column = 0, row = 0;
            words >> column >> row;
            if (verb == "mouse") {
                terminal.send_keys(mouse_report(35, column, row));
            } else {
                terminal.send_keys(mouse_report(0, column, row));
                terminal.send_keys(mouse_report(0, column, row, false));
            }
            mouse = MouseCell{true, column, row};
        } else if (verb == "wheel") {
            int notches = 0;
            words >> notches;
            for (int i = 0; i < (notches < 0 ? -notches : notches); ++i)
                terminal.send_keys(mouse_report(notches < 0 ? 64 : 65, mouse.column, mouse.row));
        }
    }
    if (!terminal.wait_for_exit()) return false;
    status = terminal.exit_status();
    report = terminal.read_file("gor.rep");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: web_session_reference SESSION.keys\n";
        return 2;
    }
    std::ifstream file(argv[1]);
    if (!file) {
        std::cerr << "web_session_reference: cannot read " << argv[1] << "\n";
        return 2;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    std::ostringstream out;
    out << "{\"checks\":[";
    bool first = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("check", 0) != 0) continue;
        out << (first ? "" : ",") << "{\"name\":\"" << lines[i].substr(6) << "\",\"screen\":";
        first = false;
        if (!run(lines, i, out)) return 1;
        out << "}";
    }
    out << "],\"end\":";
    if (!run(lines, lines.size(), out)) return 1;
    std::string terminal_report;
    int terminal_status = -1;
    if (!run_in_terminal(lines, terminal_report, terminal_status)) {
        std::cerr << "web_session_reference: the session did not run to its end in gor in tmux\n";
        return 1;
    }
    out << ",\"terminal\":{\"status\":" << terminal_status << ",\"report\":" << bytes_json(terminal_report) << "}}\n";
    std::cout << out.str();
    return ::testing::Test::HasFailure() ? 1 : 0;
}
