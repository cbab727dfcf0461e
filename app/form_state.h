// The form's data for the whole run: one instance in static storage, changed
// in place by the editors and set afresh only as a run starts (run_program).
#pragma once

#include <cstdint>

#include "app/report.h"
#include "numerology/planets.h"
#include "platform/pc.h"

// A name as typed: byte i is the character in column 9 + i of the field's
// row; bytes 32 and 33 are never written and keep the text terminated.
inline constexpr std::int16_t name_text_bytes = 34;

struct FormState {
    PlanetSlot slot_first_name;     // row 3, column 44
    PlanetSlot slot_patronymic;     // row 5, column 44
    PlanetSlot slot_surname;        // row 7, column 44
    PlanetSlot slot_main;           // row 5, column 63
    PlanetSlot slot_birth;          // row 9, column 63
    PlanetNumber main_planet = 0;   // the three name planets summed and reduced
    PlanetNumber birth_planet = 0;  // day, month, year and hour summed and reduced
    PlanetNumber first_name_planet = 0;
    PlanetNumber patronymic_planet = 0;
    PlanetNumber surname_planet = 0;
    std::int16_t day = 0;
    std::int16_t month = 0;
    std::int16_t year = 0;
    std::int16_t hour = 0;
    char surname[name_text_bytes] = {};
    char first_name[name_text_bytes] = {};
    char patronymic[name_text_bytes] = {};
    std::int16_t first_name_sum = 0;  // running letter sums
    std::int16_t patronymic_sum = 0;
    std::int16_t surname_sum = 0;
    std::int16_t first_name_pos = 0;  // edit positions, 0 to 31
    std::int16_t patronymic_pos = 0;
    std::int16_t surname_pos = 0;
    std::int16_t header_printed = header_not_out;  // the report header's state (app/report.h)
    Stream* report_file = nullptr;                 // "gor.rep", open for the whole run
};

extern FormState form_state;

// Report headings of the main-planet and birth-time boxes.
extern const char* const main_heading;
extern const char* const birth_heading;
