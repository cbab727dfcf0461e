// The terminal front end: shows the emulated PC's screen in the terminal and
// feeds it the terminal's keys and mouse reports.
#pragma once

#include <cstddef>

// Takes over the terminal: alternate screen, raw input, colours, mouse
// reporting where the terminal has it, handlers for the signals that end the
// run. False, with a one-line reason in error, when the terminal cannot be
// used.
bool terminal_open(char* error, std::size_t error_size);

// The emulated PC's input wait: draws the screen, then sleeps until the
// terminal sends something that becomes a key or mouse event. A signal that
// ends the run, or the loss of the terminal, ends the process from here,
// after the report file is written out and the terminal restored.
void terminal_wait_input();

// For a wait elsewhere (the printer's) that lets keys through: the terminal's
// input descriptor to poll, negative while the terminal is not ours or the
// keyboard queue has no room for a read; and the read of what it sent, into
// the keyboard queue as the input wait does (an Esc or a sequence begun
// waits the usual short time for its rest), answering whether an Esc was
// among it. The end of the terminal ends the process from here too.
int terminal_input_fd();
bool terminal_read_input_now();
// For such a wait: acts on a stop or a resize noted meanwhile (the terminal
// given back and taken again, the new size), and draws the screen. A signal
// that ends the run is left to the wait.
void terminal_answer_signals();

// Gives the terminal back as it was found. Safe to call twice.
void terminal_close();

// After the terminal is given back: says one line (UTF-8 text, "gor: " put
// before it) on the standard error, in the terminal's character set (UTF-8,
// or the locale's single-byte set such as KOI8-R). It waits for the
// terminal to take it, but a signal that ends the run ends it from there.
void terminal_say(const char* utf8_line);
