// The DOS console's one-key push-back slot, alike on every target: a key
// pushed back is read before any typed key, and a second push while it
// waits is refused. Header-only and freestanding; each target's console
// owns one.
#pragma once

#include <cstdint>

struct PushBackSlot {
    bool full = false;
    std::uint8_t key = 0;

    // Takes the key out of the slot; false, taken untouched, when it is empty.
    constexpr bool take(std::uint8_t& taken) {
        if (!full) return false;
        full = false;
        taken = key;
        return true;
    }

    // Puts a key into the slot; false when the slot is full.
    constexpr bool push(std::int16_t pushed) {
        if (full) return false;
        full = true;
        key = static_cast<std::uint8_t>(pushed);
        return true;
    }
};
