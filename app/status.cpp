// The status line, row 24 of the form: the warnings written there. The line
// holds no state of its own; a warning stays in video memory until the hint
// or another warning is written over it.
#include "app/status.h"

#include "screen/vid.h"

void show_warning(const char* text) {
    vid_attr(0, status_row, status_column, 1, status_width, warning_attribute);
    vid_puts(0, status_row, status_column, text);
}
