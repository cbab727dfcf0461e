// The signals of a run on Linux: see signals.h.
//
// Two pipes wake the waits: the ending pipe is written by every signal that
// ends the run and never read, so that once such a signal has come it stays
// readable for every wait, however many there are; the other is written by
// every noted signal and emptied by the input loop. Both are non-blocking: a
// full pipe is readable already, and the flags say what came.
#include "platform/terminal/signals.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <initializer_list>
#include <termios.h>
#include <unistd.h>

namespace {

// The orderly way out has this long before the watchdog takes over.
constexpr long watchdog_nanoseconds = 600'000'000;

volatile sig_atomic_t ending_signal = 0;
volatile sig_atomic_t resize_pending = 0;
volatile sig_atomic_t stop_pending = 0;
volatile sig_atomic_t continue_pending = 0;
volatile sig_atomic_t watchdog_armed = 0;
volatile sig_atomic_t restoring = 0;
// The flags a descriptor was found with while signals_write_at_once has it
// non-blocking for a write, -1 otherwise: a handler that ends the process
// in the middle gives them back.
volatile sig_atomic_t found_flags = -1;
volatile sig_atomic_t found_flags_fd = -1;

int ending_pipe[2] = {-1, -1};
int any_pipe[2] = {-1, -1};
bool timer_made = false;
timer_t watchdog_timer;
const SignalsRestore* restore_data = nullptr;
void (*volatile end_children_hook)() = nullptr;

// The signals whose default is to end the process without a core, and those
// that end it with one because the program went wrong.
constexpr int ending_signals[] = {SIGTERM,   SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2,  SIGALRM,
                                  SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR,  SIGIO,   SIGSTKFLT};
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};

void make_pipes() {
    if (ending_pipe[0] < 0 && pipe2(ending_pipe, O_CLOEXEC | O_NONBLOCK) != 0) ending_pipe[0] = ending_pipe[1] = -1;
    if (any_pipe[0] < 0 && pipe2(any_pipe, O_CLOEXEC | O_NONBLOCK) != 0) any_pipe[0] = any_pipe[1] = -1;
}

void wake(int descriptor) {
    const unsigned char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(descriptor, &byte, 1);
}

// What a signal handler can do for the terminal: its modes back, as many of
// the reset bytes as it takes without blocking, and the flags of a
// descriptor that a write it interrupted had made non-blocking.
void restore_from_handler() {
    if (restoring) return;
    restoring = 1;
    const SignalsRestore* restore = restore_data;
    if (restore == nullptr || restore->terminal_fd < 0) {
        if (found_flags >= 0) ::fcntl(found_flags_fd, F_SETFL, static_cast<int>(found_flags));
        return;
    }
    if (restore->reset != nullptr && restore->reset_length > 0) {
        [[maybe_unused]] const long written = signals_write_at_once(restore->terminal_fd, restore->reset,
                                                                    static_cast<unsigned long>(restore->reset_length));
    }
    if (restore->modes_saved)
        tcsetattr(restore->terminal_fd, TCSANOW, static_cast<const struct termios*>(restore->modes));
    if (found_flags >= 0) ::fcntl(found_flags_fd, F_SETFL, static_cast<int>(found_flags));
}

void arm_watchdog() {
    watchdog_armed = 1;
    if (timer_made) {
        struct itimerspec when = {};
        when.it_value.tv_nsec = watchdog_nanoseconds;
        timer_settime(watchdog_timer, 0, &when, nullptr);
    } else {
        alarm(1);
    }
}

void note_ending(int signal_number) {
    const int saved_errno = errno;
    if (signal_number == SIGALRM && watchdog_armed) {
        // The orderly way out did not finish in time.
        restore_from_handler();
        signals_die_by(ending_signal != 0 ? ending_signal : SIGALRM);
    }
    if (ending_signal == 0) {
        ending_signal = signal_number;
        arm_watchdog();
    }
    wake(ending_pipe[1]);
    wake(any_pipe[1]);
    errno = saved_errno;
}

void note_other(int signal_number) {
    const int saved_errno = errno;
    if (signal_number == SIGWINCH || signal_number == SIGCONT) resize_pending = 1;
    // As the kernel does: a continue drops a stop not yet made, a stop a
    // continue not yet seen.
    if (signal_number == SIGCONT) {
        continue_pending = 1;
        stop_pending = 0;
    }
    if (signal_number == SIGTSTP) {
        stop_pending = 1;
        continue_pending = 0;
    }
    wake(any_pipe[1]);
    errno = saved_errno;
}

void crashed(int signal_number) {
    restore_from_handler();
    signals_die_by(signal_number);
}

// Gives signal_number its default action and unblocks it; what it had before
// goes to previous when asked for. Async-signal-safe.
void take_default(int signal_number, struct sigaction* previous) {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, previous);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal_number);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
}

void handle(int signal_number, void (*handler)(int), int flags) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigfillset(&action.sa_mask);  // one handler at a time
    action.sa_flags = flags;      // no SA_RESTART: every wait is a poll that sees the wake-up
    sigaction(signal_number, &action, nullptr);
}

}  // namespace

long signals_write_at_once(int descriptor, const void* bytes, unsigned long count) {
    const int flags = ::fcntl(descriptor, F_GETFL);
    const bool blocking = flags >= 0 && (flags & O_NONBLOCK) == 0;
    if (blocking) {
        found_flags_fd = descriptor;
        found_flags = flags;
        ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
    }
    const ssize_t written = ::write(descriptor, bytes, count);
    const int saved_errno = errno;
    if (blocking) {
        ::fcntl(descriptor, F_SETFL, flags);
        found_flags = -1;
    }
    errno = saved_errno;
    return written;
}

bool signals_ending() {
    return ending_signal != 0;
}

int signals_wake_fd() {
    make_pipes();
    return ending_pipe[0];
}

int signals_any_fd() {
    make_pipes();
    return any_pipe[0];
}

void signals_take_wake() {
    // A storm of signals may write as fast as this reads: a bounded number
    // of reads, and the flags say what came all the same.
    unsigned char bytes[4096];
    for (int round = 0; round < 32 && any_pipe[0] >= 0; ++round)
        if (::read(any_pipe[0], bytes, sizeof bytes) <= 0) break;
}

int signals_ending_signal() {
    return ending_signal;
}

bool signals_take_resize() {
    if (!resize_pending) return false;
    resize_pending = 0;
    return true;
}

bool signals_take_continue() {
    if (!continue_pending) return false;
    continue_pending = 0;
    return true;
}

bool signals_take_stop() {
    if (!stop_pending) return false;
    stop_pending = 0;
    continue_pending = 0;
    return true;
}

bool signals_install(const SignalsRestore* restore) {
    make_pipes();
    if (ending_pipe[0] < 0 || any_pipe[0] < 0) return false;
    restore_data = restore;
    if (!timer_made) {
        struct sigevent event = {};
        event.sigev_notify = SIGEV_SIGNAL;
        event.sigev_signo = SIGALRM;
        timer_made = timer_create(CLOCK_MONOTONIC, &event, &watchdog_timer) == 0;
    }
    for (const int signal_number : ending_signals) handle(signal_number, note_ending, 0);
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
        handle(signal_number, note_ending, 0);
    for (const int signal_number : {SIGWINCH, SIGTSTP, SIGCONT}) handle(signal_number, note_other, 0);
    // A stack of its own, so that a stack overflow is restored from too.
    static char crash_stack[64 * 1024];
    stack_t stack = {};
    stack.ss_sp = crash_stack;
    stack.ss_size = sizeof crash_stack;
    sigaltstack(&stack, nullptr);
    for (const int signal_number : crash_signals) handle(signal_number, crashed, SA_ONSTACK | SA_RESETHAND);
    handle(SIGPIPE, SIG_IGN, 0);
    handle(SIGXFSZ, SIG_IGN, 0);
    // A signal blocked by whoever started us would never be seen.
    sigset_t noted;
    sigemptyset(&noted);
    for (const int signal_number : ending_signals) sigaddset(&noted, signal_number);
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) sigaddset(&noted, signal_number);
    for (const int signal_number : {SIGWINCH, SIGTSTP, SIGCONT}) sigaddset(&noted, signal_number);
    for (const int signal_number : crash_signals) sigaddset(&noted, signal_number);
    sigprocmask(SIG_UNBLOCK, &noted, nullptr);
    return true;
}

void signals_request_stop() {
    if (::kill(0, SIGTSTP) != 0) raise(SIGTSTP);
}

void signals_stop_now() {
    struct sigaction noted = {};
    take_default(SIGTSTP, &noted);
    // A continue that came while the terminal was being given back has
    // overtaken the stop: there is nothing to stop for.
    if (!continue_pending) raise(SIGTSTP);
    sigaction(SIGTSTP, &noted, nullptr);
    stop_pending = 0;
}

void signals_at_death(void (*end_children)()) {
    end_children_hook = end_children;
}

void signals_die_by(int signal_number) {
    if (void (*const end_children)() = end_children_hook; end_children != nullptr) end_children();
    take_default(signal_number, nullptr);
    raise(signal_number);
    _exit(128 + signal_number);
}
