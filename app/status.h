// The status line's warnings.
#pragma once

#include "app/layout.h"

// Shows a 66-character warning in yellow on red; it stays until the next
// warning or the next turn of the form.
void show_warning(const char* text);
