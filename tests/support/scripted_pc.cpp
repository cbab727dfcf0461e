// The scripted console: the script of one test, in static storage, fed one
// event at each wait of the system, and the readers of what the system left
// in the emulated PC (cells, the cursor, the report file).
#include "tests/support/scripted_pc.h"

#include <csignal>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

#include "app/program.h"
#include "platform/cp866.h"
#include "platform/emulated/emulated_pc.h"
#include "tests/support/golden_screen.h"
#include "tests/support/keys.h"

namespace {

// Events not yet fed, oldest first: the script functions append at the back and feed_next_event
// takes from the front. It outlives a single test, so script_reset has to empty it.
std::deque<ScriptEvent> script;

// Feeds the next scripted event into the PC, as one user action.
void feed_next_event() {
    // The exception leaves through the waiting program up to the function that ran it. The screen
    // text is taken here, before that unwinding, so it shows what stood at the wait.
    if (script.empty()) throw ScriptExhausted{screen_text()};
    // A copy, since a reference to the front element would dangle after pop_front.
    const ScriptEvent event = script.front();
    script.pop_front();
    switch (event.kind) {
        case ScriptEvent::Kind::key: pc_queue_key(event.code, event.ctrl); break;
        case ScriptEvent::Kind::extended_key: pc_queue_extended_key(event.code, event.ctrl); break;
        case ScriptEvent::Kind::mouse_move: pc_mouse_move(event.horizontal, event.vertical, event.ctrl); break;
        case ScriptEvent::Kind::mouse_press: pc_mouse_press_left(event.ctrl); break;
    }
}

}  // namespace

// Comes before the events of a test are appended, because it drops whatever is queued.
void script_reset(bool mouse_installed) {
    script.clear();
    pc_power_on();
    pc_mouse_install(mouse_installed);
    pc_set_input_wait(feed_next_event);
}

std::vector<ScriptEvent> script_events(const std::string& keys) {
    std::vector<ScriptEvent> events;
    for (const KeyStep& step : key_steps(keys)) {
        ScriptEvent event;
        event.ctrl = step.ctrl;
        switch (step.kind) {
            case KeyStep::Kind::text:
                // One event per code page 866 byte, with the kind left at its default, key.
                // "12<Enter>" thus gives three events, and a Cyrillic letter, two bytes in UTF-8,
                // gives one.
                for (const char byte : cp866_bytes(step.text)) {
                    event.code = static_cast<std::uint8_t>(byte);
                    events.push_back(event);
                }
                // The bytes are already pushed; falling through to the common push_back would
                // repeat the last one.
                continue;
            case KeyStep::Kind::key:
                event.kind = step.extended ? ScriptEvent::Kind::extended_key : ScriptEvent::Kind::key;
                event.code = step.code;
                break;
            case KeyStep::Kind::mouse_move:
                event.kind = ScriptEvent::Kind::mouse_move;
                event.horizontal = step.horizontal;
                event.vertical = step.vertical;
                break;
            case KeyStep::Kind::mouse_press: event.kind = ScriptEvent::Kind::mouse_press; break;
        }
        events.push_back(event);
    }
    return events;
}

void script_keys(const std::string& keys) {
    for (const ScriptEvent& event : script_events(keys)) script.push_back(event);
}

// The text is taken literally: "<Enter>" here is seven typed characters, while script_keys reads
// it as one key.
void script_text(const std::string& utf8) {
    for (const char byte : cp866_bytes(utf8)) script_key(static_cast<std::uint8_t>(byte));
}

void script_key(std::uint8_t code, bool ctrl) {
    ScriptEvent event;
    event.code = code;
    event.ctrl = ctrl;
    script.push_back(event);
}

void script_extended(std::uint8_t scan, bool ctrl) {
    ScriptEvent event;
    event.kind = ScriptEvent::Kind::extended_key;
    event.code = scan;
    event.ctrl = ctrl;
    script.push_back(event);
}

void script_mouse_move(std::int16_t horizontal, std::int16_t vertical, bool ctrl) {
    ScriptEvent event;
    event.kind = ScriptEvent::Kind::mouse_move;
    event.horizontal = horizontal;
    event.vertical = vertical;
    event.ctrl = ctrl;
    script.push_back(event);
}

void script_mouse_press(bool ctrl) {
    ScriptEvent event;
    event.kind = ScriptEvent::Kind::mouse_press;
    event.ctrl = ctrl;
    script.push_back(event);
}

// An event stops counting once it is fed to the PC, whether or not the program has read it yet.
std::size_t script_remaining() {
    return script.size();
}

int run_scripted_program() {
    try {
        return run_program();
    } catch (const ScriptExhausted& exhausted) {
        // ADD_FAILURE records the failure without leaving the function, so a value is still
        // returned, one outside the 0 to 255 of a process exit status.
        ADD_FAILURE() << "the script ran out while the program waited for input; the screen:\n" << exhausted.screen;
        return -1000;
    }
}

// Here the exhausted script is the expected end. The exception unwinds run_program, so its local
// objects are already destroyed when the test looks at the PC.
void run_until_script_ends() {
    try {
        const int status = run_program();
        ADD_FAILURE() << "the program ended (status " << status << ") before the script ran out";
    } catch (const ScriptExhausted&) {
    }
}

std::uint8_t cell_character(int row, int column, int page) {
    // A cell is two bytes, character then attribute, and pages start 4096 bytes apart. Row 24,
    // column 8 of page 1 is at 4096 + (24 * 80 + 8) * 2 = 7952, its attribute at 7953.
    return mem_read_byte(colour_video_segment, static_cast<std::uint16_t>(page * 4096 + (row * 80 + column) * 2));
}

std::uint8_t cell_attribute(int row, int column, int page) {
    return mem_read_byte(colour_video_segment, static_cast<std::uint16_t>(page * 4096 + (row * 80 + column) * 2 + 1));
}

std::string cell_bytes(int row, int first, int count, int page) {
    std::string bytes;
    for (int column = first; column < first + count; ++column)
        bytes += static_cast<char>(cell_character(row, column, page));
    return bytes;
}

std::string cell_text(int row, int first, int count, int page) {
    return utf8_text(cell_bytes(row, first, count, page));
}

std::string status_bytes() {
    return cell_bytes(24, 8, 66);
}

bool status_attribute_is(std::uint8_t attribute) {
    for (int column = 8; column < 74; ++column)
        if (cell_attribute(24, column) != attribute) return false;
    return true;
}

std::string screen_row_text(int row, int page) {
    return cell_text(row, 0, 80, page);
}

std::string screen_text(int page) {
    std::string text;
    for (int row = 0; row < 25; ++row) text += screen_row_text(row, page) + "\n";
    return text;
}

::testing::AssertionResult same_screen(const std::vector<std::string>& shown,
                                       const std::vector<std::string>& expected) {
    // The comparison is exact, number of rows included, so both sides must treat trailing blanks
    // alike.
    if (shown == expected) return ::testing::AssertionSuccess();
    std::string text = "the terminal shows:\n";
    for (const std::string& row : shown) text += row + "\n";
    text += "the emulated PC shows:\n";
    for (const std::string& row : expected) text += row + "\n";
    return ::testing::AssertionFailure() << text;
}

std::string screen_golden_form(int page) {
    // Letters are given in order of first appearance, reading row by row, while the map lists the
    // legend by attribute value. Attributes met as 7, 112, 15 become a, b, c, and the legend reads
    // a=7 c=15 b=112.
    std::map<std::uint8_t, char> letters;
    std::string attributes;
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            const std::uint8_t attribute = cell_attribute(row, column, page);
            auto found = letters.find(attribute);
            if (found == letters.end())
                found = letters.emplace(attribute, static_cast<char>('a' + letters.size())).first;
            attributes += found->second;
        }
        attributes += '\n';
    }
    std::ostringstream out;
    out << "# characters\n" << screen_text(page) << "# attributes:";
    // Without the cast the stream would print the attribute as a raw character, not as a number.
    for (const auto& [attribute, letter] : letters) out << ' ' << letter << '=' << static_cast<int>(attribute);
    out << "\n" << attributes;
    return out.str();
}

::testing::AssertionResult screen_matches_golden(const std::string& name) {
    const std::string actual = screen_golden_form();
    return matches_golden_file(name, actual, actual);
}

FullDisk::FullDisk(std::size_t bytes) {
    // Ignored before the limit drops, because the default action of SIGXFSZ ends the process;
    // ignored, the write fails with an error the program can handle.
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {};
    getrlimit(RLIMIT_FSIZE, &limit);
    previous_ = limit.rlim_cur;
    // Only the soft limit is lowered. The hard limit stays, which lets room() raise the soft one
    // again without privileges.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

FullDisk::~FullDisk() {
    // The limit goes back up before the old signal handler returns, so no write can meet the low
    // limit with the default action in force. After an earlier room() this sets the same value
    // again.
    room();
    std::signal(SIGXFSZ, previous_handler_);
}

void FullDisk::room() {
    struct rlimit limit = {};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = previous_;
    setrlimit(RLIMIT_FSIZE, &limit);
}
