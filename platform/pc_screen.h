// The PC's text screen, named once: the 80 columns and 25 rows of the
// colour text mode every target shows.
#pragma once

inline constexpr int pc_text_columns = 80;
inline constexpr int pc_text_rows = 25;
