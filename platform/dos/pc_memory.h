// Memory of the real machine: far access to any segment:offset, the BIOS
// data area at 0040h and video memory at B800h above all.
//
// The DOS target is built with g++ -m16, which knows nothing of segments:
// data pointers are offsets in DS. Far bytes are reached through FS, which
// the compiler never uses, loaded for each access. Offsets go into 32-bit
// registers zero-extended, since g++ addresses through 32-bit registers and
// real mode faults on an effective address above FFFFh.
#pragma once

#include <cstdint>

// clang-format off: each asm statement laid out as the assembly reads
inline std::uint8_t mem_read_byte(std::uint16_t segment, std::uint16_t offset) {
    std::uint8_t value;
    asm volatile(
        "movw %w1, %%fs\n\t"
        "movb %%fs:(%k2), %0"
        : "=q"(value)
        : "r"(segment), "r"(static_cast<std::uint32_t>(offset)));
    return value;
}

inline void mem_write_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    asm volatile(
        "movw %w0, %%fs\n\t"
        "movb %b2, %%fs:(%k1)"
        :
        : "r"(segment), "r"(static_cast<std::uint32_t>(offset)), "q"(value));
}

// Words are little-endian and go byte by byte: the high byte's offset wraps
// within the segment, as it does on an 8086, where a 386 in real mode would
// fault on a word at offset FFFFh.
inline std::uint16_t mem_read_word(std::uint16_t segment, std::uint16_t offset) {
    std::uint16_t value;
    std::uint32_t address = offset;
    asm volatile(
        "movw %w2, %%fs\n\t"
        "movb %%fs:(%k1), %b0\n\t"
        "incw %w1\n\t"
        "movb %%fs:(%k1), %h0"
        : "=&Q"(value), "+r"(address)
        : "r"(segment));
    return value;
}

inline void mem_write_word(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
    std::uint32_t address = offset;
    asm volatile(
        "movw %w1, %%fs\n\t"
        "movb %b2, %%fs:(%k0)\n\t"
        "incw %w0\n\t"
        "movb %h2, %%fs:(%k0)"
        : "+r"(address)
        : "r"(segment), "Q"(value));
}
// clang-format on
