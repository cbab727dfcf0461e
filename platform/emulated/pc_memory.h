// Memory of the emulated PC: the real-mode address space, 1 MiB and the 64 KiB
// above it that segment:offset can reach (FFFF:FFFF is 10FFEFh), in static
// storage. Every address the system can form lands inside it, so a write
// that runs past the screen lands in memory as on the hardware, never outside
// the array.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t pc_memory_bytes = 0x110000;
extern std::uint8_t pc_memory[pc_memory_bytes];

inline std::uint32_t pc_linear_address(std::uint16_t segment, std::uint16_t offset) {
    return (static_cast<std::uint32_t>(segment) << 4) + offset;
}

inline std::uint8_t mem_read_byte(std::uint16_t segment, std::uint16_t offset) {
    return pc_memory[pc_linear_address(segment, offset)];
}

inline void mem_write_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    pc_memory[pc_linear_address(segment, offset)] = value;
}

// Words are little-endian; the high byte's offset wraps within the segment.
inline std::uint16_t mem_read_word(std::uint16_t segment, std::uint16_t offset) {
    const std::uint16_t high_offset = static_cast<std::uint16_t>(offset + 1);
    return static_cast<std::uint16_t>(mem_read_byte(segment, offset) | (mem_read_byte(segment, high_offset) << 8));
}

inline void mem_write_word(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
    mem_write_byte(segment, offset, static_cast<std::uint8_t>(value & 0xFF));
    mem_write_byte(segment, static_cast<std::uint16_t>(offset + 1), static_cast<std::uint8_t>(value >> 8));
}
