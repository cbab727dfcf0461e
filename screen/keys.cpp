// The key reader. It owns the mouse state byte, set up on the first call and
// kept for the whole run; the motion gathered towards an arrow lives for one
// call only. Keys come from the console (its push-back slot first), motion
// and the left button from the mouse driver (interrupt 33h), both polled.
#include "screen/keys.h"
#include "screen/key_codes.h"

#include "platform/pc.h"

namespace {

// What the first call found out about the mouse driver.
constexpr std::uint8_t mouse_not_set_up = 0;
constexpr std::uint8_t mouse_polled = 2;
constexpr std::uint8_t mouse_absent = 3;

// Mickeys an accumulator must pass, either way, to give an arrow.
constexpr std::int8_t mouse_threshold = 40;

constexpr std::uint16_t left_button = 0;

std::uint8_t mouse_state = mouse_not_set_up;

// Resets the driver and hides its pointer; the reset answers FFFFh only when
// a driver is installed.
void set_up_mouse() {
    const std::uint16_t answer = mouse_reset();
    mouse_hide_cursor();
    mouse_state = answer == 0xFFFF ? mouse_polled : mouse_absent;
}

// Adds the low byte of a driver counter to an 8-bit accumulator, wrapping as
// an 8-bit register add would.
std::int8_t add_low_byte(std::int8_t accumulator, std::int16_t count) {
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(accumulator) + static_cast<std::uint8_t>(count & 0xFF));
}

// The arrow that the gathered motion gives, or 0 while it stays within the
// threshold. Vertical motion is tested first, and Up before Down.
std::uint8_t arrow_of_motion(std::int8_t vertical, std::int8_t horizontal) {
    if (vertical < -mouse_threshold) return scan_up;
    if (vertical > mouse_threshold) return scan_down;
    if (horizontal > mouse_threshold) return scan_right;
    if (horizontal < -mouse_threshold) return scan_left;
    return 0;
}

}  // namespace

// The next get_key sets the mouse up again.
void key_reader_start() {
    mouse_state = mouse_not_set_up;
}

// Polls the keyboard and the mouse until one of them delivers. A mouse arrow
// goes out like an extended key: 0 now, its scan code in the push-back slot.
std::uint8_t get_key() {
    std::int8_t vertical = 0;
    std::int8_t horizontal = 0;
    if (mouse_state == mouse_not_set_up) set_up_mouse();
    for (;;) {
        if (console_key_waiting()) return console_read_key();
        if (mouse_state == mouse_absent) continue;

        std::int16_t horizontal_count = 0;
        std::int16_t vertical_count = 0;
        mouse_read_motion(horizontal_count, vertical_count);
        // A press wins over the motion of the same poll, which is dropped.
        if (mouse_button_presses(left_button) != 0) return key_enter;

        vertical = add_low_byte(vertical, vertical_count);
        horizontal = add_low_byte(horizontal, horizontal_count);
        const std::uint8_t arrow = arrow_of_motion(vertical, horizontal);
        if (arrow != 0) {
            console_push_key(arrow);
            return 0;
        }
    }
}
