// The signals of a run on Linux. Handlers only note what arrived (a flag per
// signal) and wake whoever waits; the waits act on it. A signal is never
// lost: the flags are the record, the pipes only wake.
//
// A wait anywhere in the program (a child's output, a write that would block)
// polls signals_wake_fd() beside what it waits on and gives up once
// signals_ending(); the terminal front end then ends the run. Both come with
// the library gor_signals, which the emulated PC links: nothing else is needed.
#pragma once

// True once a signal that ends the run has arrived.
bool signals_ending();
// A descriptor that polls readable once such a signal has arrived; any wait includes it.
int signals_wake_fd();

// ---- For the terminal front end --------------------------------------------

// Writes what the descriptor takes at once, never waiting: a descriptor
// that blocks (the standard output, where the terminal could not be opened
// again by its name) is made non-blocking for this one write and given its
// flags back after it. The count written, or -1 with errno (EAGAIN: the
// terminal took nothing). Async-signal-safe.
long signals_write_at_once(int descriptor, const void* bytes, unsigned long count);

// What the terminal needs to be given back from a signal handler, when the
// orderly way out is stuck or the program has crashed: the descriptor of the
// terminal (written without blocking), its modes as found, and the bytes that
// turn off what was turned on (mouse reporting, keypad mode, alternate
// screen, hidden cursor). Kept by the caller, in static storage.
struct SignalsRestore {
    int terminal_fd = -1;  // the terminal, written with signals_write_at_once
    bool modes_saved = false;
    const void* modes = nullptr;  // a struct termios
    const char* reset = nullptr;
    int reset_length = 0;
};

// Installs the handlers: the signals that end the run, SIGWINCH, SIGTSTP and
// SIGCONT noted; the crash signals restoring the terminal and re-raised;
// SIGPIPE and SIGXFSZ ignored (a failed write says so itself).
// False, with errno, when the wake-up pipes could not be made (too few
// descriptors): no wait could then hear a signal.
bool signals_install(const SignalsRestore* restore);
// A descriptor that polls readable once any noted signal has arrived
// (ending, resize, stop, continue); signals_take_wake() empties it.
int signals_any_fd();
void signals_take_wake();
// The signal that ends the run (the first that came), 0 when none.
int signals_ending_signal();
// Whether a window-size change (SIGWINCH, SIGCONT), a stop request (SIGTSTP)
// or a continue (SIGCONT) arrived since the last ask; clears it.
bool signals_take_resize();
bool signals_take_stop();
bool signals_take_continue();
// Ctrl+Z typed: SIGTSTP to the process group, as the terminal itself sends
// it where its signal keys are on (lp, a child in the group, stops too); the
// handler notes it like any other stop request.
void signals_request_stop();
// Stops the process as SIGTSTP's default would, and returns once it is
// continued (at once where the kernel stops no orphaned process group, or
// when a SIGCONT has come since the stop was taken).
void signals_stop_now();
// Ends the process by signal_number with its default action, now; first it
// calls what signals_at_death() named.
[[noreturn]] void signals_die_by(int signal_number);

// What must not outlive the process (a child it started) is ended by
// end_children, called on every way out by a signal: the orderly one, the
// watchdog's, a crash. It runs inside signal handlers: async-signal-safe
// calls only.
void signals_at_death(void (*end_children)());
