#include "app/status.h"

#include "screen/vid.h"

void show_warning(const char* text) {
    vid_attr(0, status_row, status_column, 1, status_width, 78);
    vid_puts(0, status_row, status_column, text);
}
