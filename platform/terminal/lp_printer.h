// The printer of gor on Linux: the print spooler `lp`, found on PATH and
// started without a shell and without arguments, one run of it for each
// report; the job is what it reads on its standard input.
#pragma once

#include "platform/emulated/emulated_pc.h"

// A spooler takes a report of a few kilobytes in well under a second; one
// that has not taken a job within this time is not going to.
constexpr long lp_job_limit_ms = 10'000;

// The printer to hand to pc_set_printer(); each job it begins from now on
// has job_limit_ms to be taken.
const PcPrinter* lp_printer(long job_limit_ms = lp_job_limit_ms);

// Why the last job was not printed, as a phrase for a message in Russian,
// in UTF-8 ("lp не удалось запустить"); empty when the last job was printed.
const char* lp_printer_failure();

// The terminal's input, watched while a job is waited for, so that keys
// typed meanwhile reach the program and Esc gives the job up: input_fd()
// names the descriptor to poll (negative: none now), read_input() reads what
// came into the keyboard queue and answers whether an Esc was among it. A job
// given up is ended as one past its time limit, and is not taken. Without
// this, a job's wait watches no input. answer_signals() acts on a stop
// (SIGTSTP, Ctrl+Z) or a resize that arrives meanwhile (signals_any_fd()
// readable): the terminal given back and taken again, the screen drawn.
void lp_printer_watch_input(int (*input_fd)(), bool (*read_input)(), void (*answer_signals)());
