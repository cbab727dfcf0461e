// The focus loop: the form's main loop.
#pragma once

#include <cstdint>

// Runs the form from the first-name field until a turn ends with Esc.
void run_form();

// Where the focus stands: the row, first column and width of the element it
// is on. Only read from outside; the loop alone moves the focus.
std::int16_t focus_row_now();
std::int16_t focus_column_now();
std::int16_t focus_width_now();
