// Letter values over one 256-entry table indexed by the code page 866 code.
// The table is the whole truth: capitals and small letters carry the same
// value, and the codes outside the alphabet carry 0 except "/", "P" and "p".

#include "numerology/letters.h"

namespace {

// clang-format off
// Value of each code page 866 code, 16 codes to a row.
constexpr std::int16_t letter_values[256] = {
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // 00-0F control codes
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // 10-1F control codes
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  7,  // 20-2F "/" carries Ё's value
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // 30-3F digits
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // 40-4F @ A-O
     6,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // 50-5F "P" stands for Р
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // 60-6F ` a-o
     6,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // 70-7F "p" stands for р
     1,  2,  3,  4,  5,  6,  8,  9, 10, 11, 22,  1,  2,  3,  4,  5,  // 80-8F А Б В Г Д Е Ж З И Й К Л М Н О П
     6,  7,  8,  9, 10, 11, 22,  1,  2,  3,  4,  5,  6,  7,  8,  9,  // 90-9F Р С Т У Ф Х Ц Ч Ш Щ Ъ Ы Ь Э Ю Я
     1,  2,  3,  4,  5,  6,  8,  9, 10, 11, 22,  1,  2,  3,  4,  5,  // A0-AF а б в г д е ж з и й к л м н о п
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // B0-BF shades, box drawing
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // C0-CF box drawing
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // D0-DF box drawing, blocks
     0,  7,  8,  9, 10, 11, 22,  1,  2,  3,  4,  5,  6,  7,  8,  9,  // E0-EF р (no value) с т у ф х ц ч ш щ ъ ы ь э ю я
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // F0-FF Ё ё (no value), signs
};
// clang-format on
static_assert(sizeof(letter_values) / sizeof(letter_values[0]) == 256);

}  // namespace

std::int16_t letter_value(std::uint8_t character) {
    return letter_values[character];
}

std::int16_t apply_letter(std::int16_t mode, std::int16_t sum, std::uint8_t character) {
    const std::int16_t sign = mode == letter_added ? 1 : -1;
    return static_cast<std::int16_t>(sum + sign * letter_values[character]);
}
