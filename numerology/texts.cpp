// The catalogue's lines. The titles are written here; the body lines are set
// at build time from numerology/texts/*.txt by the text setter (tools/) into
// text_bodies/*.inc, one cp866<71>(...) a line, so a line of any other width
// does not compile. The texts lie one after another in the order below, which
// is not the PlanetIndex order; text_first connects the two.

#include "numerology/texts.h"

namespace {

// clang-format off
// Title of each text: the name in spaced capitals, centred by spaces.
constexpr TextLine title_sun        = cp866<71>("                           С О Л Н Ц Е                                 ");
constexpr TextLine title_moon       = cp866<71>("                              Л У Н А                                  ");
constexpr TextLine title_mars       = cp866<71>("                               М А Р С                                 ");
constexpr TextLine title_mercury    = cp866<71>("                           М Е Р К У Р И Й                             ");
constexpr TextLine title_jupiter    = cp866<71>("                              Ю П И Т Е Р                              ");
constexpr TextLine title_venus      = cp866<71>("                           В Е Н Е Р А                                 ");
constexpr TextLine title_saturn     = cp866<71>("                              С А Т У Р Н                              ");
constexpr TextLine title_uranus     = cp866<71>("                             У Р А Н                                   ");
constexpr TextLine title_neptune    = cp866<71>("                            Н Е П Т У Н                                ");
constexpr TextLine title_pluto      = cp866<71>("                            П Л У Т О Н                                ");
constexpr TextLine title_vulcan     = cp866<71>("                            В У Л К А Н                                ");
constexpr TextLine title_proserpina = cp866<71>("                         П Р О З Е Р П И Н А                           ");
constexpr TextLine title_chiron     = cp866<71>("                             Х И Р О Н                                 ");
// clang-format on

}  // namespace

// clang-format off
constexpr TextLine text_lines[text_line_total] = {
    title_moon,        //   0-30
#include "text_bodies/moon.inc"
    title_sun,         //  31-59
#include "text_bodies/sun.inc"
    title_neptune,     //  60-85
#include "text_bodies/neptune.inc"
    title_pluto,       //  86-104
#include "text_bodies/pluto.inc"
    title_proserpina,  // 105-120
#include "text_bodies/proserpina.inc"
    title_vulcan,      // 121-134
#include "text_bodies/vulcan.inc"
    title_jupiter,     // 135-163
#include "text_bodies/jupiter.inc"
    title_saturn,      // 164-184
#include "text_bodies/saturn.inc"
    title_mercury,     // 185-206
#include "text_bodies/mercury.inc"
    title_venus,       // 207-235
#include "text_bodies/venus.inc"
    title_mars,        // 236-260
#include "text_bodies/mars.inc"
    title_uranus,      // 261-288
#include "text_bodies/uranus.inc"
    title_chiron,      // 289-312
#include "text_bodies/chiron.inc"
};
// clang-format on

// clang-format off
// First line and line count of each text, by PlanetIndex.
constexpr std::int16_t text_first[planet_count] = {
     31,  //  0: Sun
      0,  //  1: Moon
    236,  //  2: Mars
    185,  //  3: Mercury
    135,  //  4: Jupiter
    207,  //  5: Venus
    164,  //  6: Saturn
    261,  //  7: Uranus
     60,  //  8: Neptune
     86,  //  9: Pluto
    121,  // 10: Vulcan
    105,  // 11: Proserpina
    289,  // 12: Chiron
};
constexpr std::int16_t text_count[planet_count] = {
    29,  //  0: Sun
    31,  //  1: Moon
    25,  //  2: Mars
    22,  //  3: Mercury
    29,  //  4: Jupiter
    29,  //  5: Venus
    21,  //  6: Saturn
    28,  //  7: Uranus
    26,  //  8: Neptune
    19,  //  9: Pluto
    14,  // 10: Vulcan
    16,  // 11: Proserpina
    24,  // 12: Chiron
};
// clang-format on

namespace {

constexpr bool same_line(const TextLine& a, const TextLine& b) {
    for (std::int16_t i = 0; i <= text_line_width; ++i)
        if (a.bytes[i] != b.bytes[i]) return false;
    return true;
}

// Every text starts with its own title where text_first says; a body set to
// too few or too many lines moves every title after it.
constexpr bool titles_in_place() {
    constexpr const TextLine* titles[planet_count] = {
        &title_sun,    &title_moon,    &title_mars,  &title_mercury, &title_jupiter,    &title_venus,  &title_saturn,
        &title_uranus, &title_neptune, &title_pluto, &title_vulcan,  &title_proserpina, &title_chiron,
    };
    for (std::int16_t k = 0; k < planet_count; ++k)
        if (!same_line(text_lines[text_first[k]], *titles[k])) return false;
    return true;
}

// An array initialiser that runs short is padded with empty lines.
constexpr bool no_line_missing() {
    for (const TextLine& line : text_lines)
        if (line.bytes[0] == '\0') return false;
    return true;
}

static_assert(no_line_missing(), "the catalogue has fewer lines than it should");
static_assert(titles_in_place(), "a planet text does not start where text_first says");

}  // namespace
