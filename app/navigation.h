// The focus loop: the form's main loop.
#pragma once

#include <cstdint>

// Runs the form from the first-name field until a turn ends with Esc.
void run_form();
