// The report: the header once per run, then the block of the planet viewed.
#pragma once

#include <cstdint>

#include "numerology/planets.h"
#include "platform/pc.h"

// The states of the report header in a run (FormState::header_printed): it
// has reached no destination yet; it has reached one; a report carrying it
// waits in the file's stream for room on the disk.
inline constexpr std::int16_t header_not_out = 0;
inline constexpr std::int16_t header_reached = 1;
inline constexpr std::int16_t header_waits_in_file = 2;

// Writes the header, when the report carries it, and the planet's block.
void write_report(Stream* stream, bool with_header, PlanetIndex planet, const char* heading);

// Asks for the printer to be made ready, waits for a key, prints the report
// and returns the key that answered the prompt. A printer that cannot be
// started or refuses the job leaves a warning on the status line.
std::uint8_t print_report(std::int16_t& header_printed, PlanetIndex planet, const char* heading);

// Appends the report to the report file and hands it to the file at once. A
// report file that was never created, or a write that fails, leaves a
// warning on the status line.
void file_report(std::int16_t& header_printed, PlanetIndex planet, const char* heading);

// Whether the last print_report or file_report failed and left its warning
// on the status line, where it is to stay until the next key.
bool report_warning_shown();
