// The emulated mouse driver (interrupt 33h): motion counters in mickeys and
// the left button's press count, both cleared when the program reads them
// (the motion up to 127 mickeys an axis a read, see mouse_read_motion).
#include "platform/emulated/emulated_pc.h"
#include "platform/emulated/internal.h"

namespace {

struct MouseDriver {
    bool installed = false;
    std::int16_t horizontal_mickeys = 0;
    std::int16_t vertical_mickeys = 0;
    std::uint16_t left_presses = 0;
    bool ctrl = false;  // Ctrl state of the latest report
};
MouseDriver mouse;

}  // namespace

void emulated_mouse_reset() {
    mouse = MouseDriver{};
}

void pc_mouse_install(bool installed) {
    mouse.installed = installed;
}

bool pc_mouse_installed() {
    return mouse.installed;
}

void pc_mouse_move(std::int16_t horizontal, std::int16_t vertical, bool ctrl) {
    if (!mouse.installed) return;
    // The driver's counters are 16-bit and wrap.
    mouse.horizontal_mickeys = static_cast<std::int16_t>(mouse.horizontal_mickeys + horizontal);
    mouse.vertical_mickeys = static_cast<std::int16_t>(mouse.vertical_mickeys + vertical);
    mouse.ctrl = ctrl;
}

void pc_mouse_press_left(bool ctrl) {
    if (!mouse.installed) return;
    ++mouse.left_presses;
    mouse.ctrl = ctrl;
}

bool pc_mouse_pending() {
    return mouse.installed && (mouse.horizontal_mickeys != 0 || mouse.vertical_mickeys != 0 || mouse.left_presses != 0);
}

// INT 33h AX=0000h, Reset Driver and Read Status. Reports gathered before
// the reset are forgotten, as a real driver does.
std::uint16_t mouse_reset() {
    if (!mouse.installed) return 0;
    mouse.horizontal_mickeys = 0;
    mouse.vertical_mickeys = 0;
    mouse.left_presses = 0;
    return 0xFFFF;
}

// INT 33h AX=0002h, Hide Mouse Cursor: the terminal draws its own pointer.
void mouse_hide_cursor() {}

namespace {

// A real driver polled in a loop is read long before a hand moves more than
// a byte's worth of mickeys; a terminal, though, reports a jump of the
// pointer (leaving the window and coming back elsewhere) as one motion. Each
// read therefore hands out at most what a byte holds, the rest staying for
// the next reads: the program takes the counters' low bytes, and 144 at
// once would read as -112, the opposite way.
constexpr std::int16_t most_mickeys_a_read = 127;

std::int16_t take_from(std::int16_t& counter) {
    std::int16_t taken = counter;
    if (taken > most_mickeys_a_read) taken = most_mickeys_a_read;
    if (taken < -most_mickeys_a_read) taken = -most_mickeys_a_read;
    counter = static_cast<std::int16_t>(counter - taken);
    return taken;
}

}  // namespace

// INT 33h AX=000Bh, Read Motion Counters.
void mouse_read_motion(std::int16_t& horizontal, std::int16_t& vertical) {
    horizontal = take_from(mouse.horizontal_mickeys);
    vertical = take_from(mouse.vertical_mickeys);
    if (horizontal != 0 || vertical != 0) emulated_set_ctrl_flag(mouse.ctrl);
}

// INT 33h AX=0005h, Get Button Press Information (only the left button is wired).
std::uint16_t mouse_button_presses(std::uint16_t button) {
    if (button != 0) return 0;
    const std::uint16_t presses = mouse.left_presses;
    mouse.left_presses = 0;
    return presses;
}
