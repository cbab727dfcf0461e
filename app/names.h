// The three name fields with their live letter sums and planets.
#pragma once

#include <cstdint>

#include "numerology/planets.h"

// One name field's share of the form's data, all of it in form_state.
struct NameField {
    std::int16_t& sum;       // the running letter sum
    std::int16_t& position;  // the edit position, 0 to 31
    char* text;              // the name as typed
    PlanetNumber& planet;
    PlanetSlot& slot;  // the planet's name as its box shows it
};

// The field in row 3, 5 or 7; any other row gives the first name's.
NameField name_field_in_row(std::int16_t row);

// Edits a name field: takes letters, keeps the sum, warns on anything else.
// position is the field's edit position (0 to 31), updated in place; key
// receives the ending key (13, 27, or the scan code 72, 75, 77 or 80); text
// is the field's 34-byte text. Returns the new letter sum.
std::int16_t edit_name(std::int16_t sum, std::int16_t row, std::int16_t column, std::int16_t& position,
                       std::uint8_t& key, char* text);

// Stores the sum of the field in row 3, 5 or 7, reduces it to the field's
// planet and shows the planet's name beside the field.
void update_name_planet(std::int16_t row, std::int16_t sum);

// Recomputes the main planet from the three name planets and shows it.
void update_main_planet();
