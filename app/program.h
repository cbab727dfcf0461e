// The program's entry and exit.
#pragma once

// Runs the program from its start to its end and returns the exit status:
// the result of closing the report file (0, or -1 when the close failed).
int run_program();
