// Reduction and planet names. All arithmetic stays in 16 bits: for n of 1000
// and more the first term of a pass is the whole quotient n / 100, not its
// digits, so 1975 gives 19 + 7 + 5 = 31 and then 4.

#include "numerology/planets.h"

// clang-format off
// Name of each planet as the form shows it, by PlanetIndex.
constexpr Cp866Text<planet_name_length> planet_names[planet_count + 1] = {
    cp866<11>(" Солнце    "),  //  0: 1, Sun
    cp866<11>(" Луна      "),  //  1: 2, Moon
    cp866<11>(" Маpс      "),  //  2: 3, Mars
    cp866<11>(" Меpкуpий  "),  //  3: 4, Mercury
    cp866<11>(" Юпитеp    "),  //  4: 5, Jupiter
    cp866<11>(" Венеpа    "),  //  5: 6, Venus
    cp866<11>(" Сатуpн    "),  //  6: 7, Saturn
    cp866<11>(" Уpан      "),  //  7: 8, Uranus
    cp866<11>(" Нептун    "),  //  8: 9, Neptune
    cp866<11>(" Плутон    "),  //  9: 10, Pluto
    cp866<11>(" Вулкан    "),  // 10: 11, Vulcan
    cp866<11>(" Пpозеpпина"),  // 11: 22, Proserpina
    cp866<11>(" Хиpон     "),  // 12: 33, Chiron
    cp866<11>("           "),  // 13: any other number, no planet
};
// clang-format on
static_assert(sizeof(planet_names) / sizeof(planet_names[0]) == 14);

namespace {

constexpr std::int16_t blank_entry = planet_count;

bool is_kept(std::int16_t n) {
    return n == 10 || n == 11 || n == 22 || n == 33;
}

}  // namespace

PlanetNumber reduce_number(std::int16_t n) {
    if (is_kept(n)) return n;
    for (;;) {
        // Division truncates toward zero, so a negative n gives negative terms.
        const auto hundreds = static_cast<std::int16_t>(n / 100);
        const auto tens = static_cast<std::int16_t>((n - 100 * hundreds) / 10);
        const auto units = static_cast<std::int16_t>(n - 100 * hundreds - 10 * tens);
        const auto sum = static_cast<std::int16_t>(hundreds + tens + units);
        if (is_kept(sum) || sum <= 9) return sum;
        n = sum;
    }
}

void planet_name(PlanetNumber number, PlanetSlot& slot) {
    std::int16_t entry = blank_entry;
    if (number >= 1 && number <= 11) entry = static_cast<std::int16_t>(number - 1);
    else if (number == 22) entry = 11;
    else if (number == 33) entry = 12;
    for (std::int16_t i = 0; i < planet_name_length; ++i) slot.text[i] = planet_names[entry].bytes[i];
}

PlanetIndex planet_index(PlanetNumber number) {
    if (number == 22) return 11;
    if (number == 33) return 12;
    return static_cast<PlanetIndex>(number - 1);
}
