// The main form: its static drawing.
#pragma once

// Draws every static element of the form on page 0: frames, labels, fields,
// planet boxes and the text window.
void draw_form();
