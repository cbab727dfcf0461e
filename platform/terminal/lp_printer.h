// The printer of gor on Linux: the print spooler `lp`, found on PATH and
// started without a shell and without arguments, one run of it for each
// report; the job is what it reads on its standard input.
#pragma once

#include "platform/emulated/emulated_pc.h"

// The printer to hand to pc_set_printer().
const PcPrinter* lp_printer();

// Why the last job was not printed, as a phrase for a message ("lp could not
// be run"); empty when the last job was printed.
const char* lp_printer_failure();

// Ends an lp that still runs, at once; safe to call from a signal handler.
void lp_printer_kill();
