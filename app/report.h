// The report: the header once per run, then the block of the planet viewed.
#pragma once

#include <cstdint>

#include "numerology/planets.h"
#include "platform/pc.h"

// Writes the header (the first time in the run) and the planet's block.
void write_report(Stream* stream, std::int16_t& header_printed, PlanetIndex planet, const char* heading);

// Asks for the printer to be made ready, waits for a key, prints the report
// and returns the key that answered the prompt.
std::uint8_t print_report(std::int16_t& header_printed, PlanetIndex planet, const char* heading);

// Appends the report to the report file.
void file_report(std::int16_t& header_printed, PlanetIndex planet, const char* heading);
