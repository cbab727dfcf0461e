// lp as the printer. begin() starts lp reading from a pipe: its standard
// input the pipe, its output and errors /dev/null (so that it never writes
// over the screen), the signals it would have by default. The pipe's ends
// are close-on-exec, so lp holds no write end of its own input and sees its
// end when the job is over. write() sends the text down the pipe; end()
// closes the pipe and waits for lp: the job was taken when every byte went
// down the pipe and lp exited with 0 (an lp that could not be executed
// exits with 127).
//
// No wait is without a way out: the pipe is non-blocking and every wait
// polls it together with the signals' wake-up, so that a signal ending the
// run ends the wait at once, and with the terminal's input where the front
// end names it, so that an Esc gives the job up; and a job has a time limit,
// past which lp is taken not to work. An lp given up on is ended (SIGTERM,
// then SIGKILL) and reaped, so that it never outlives gor; a way out by a
// signal that does not pass through here kills it (kill_running_spooler).
#include "platform/terminal/lp_printer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/terminal/signals.h"

namespace {

// The time a job has, lp_job_limit_ms unless lp_printer() was given another.
long job_limit_ms = lp_job_limit_ms;
// An lp asked to end gets this long before it is killed.
constexpr long term_grace_ms = 200;

struct Job {
    pid_t spooler = -1;
    int pipe = -1;    // the write end of lp's standard input
    int exited = -1;  // a pidfd of lp: readable once lp has exited
    bool failed = false;
    bool given_up = false;  // an Esc was typed while the job was waited for
    long deadline_ms = 0;
    const char* failure = "";
};
Job job;
// lp's process id for kill_running_spooler(), which a signal handler may call.
volatile sig_atomic_t running_spooler = -1;

// The terminal's input, watched while a job is waited for, and what answers
// a stop or a resize meanwhile.
int (*watched_input_fd)() = nullptr;
bool (*read_watched_input)() = nullptr;
void (*answer_signals)() = nullptr;

long now_ms() {
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000 + now.tv_nsec / 1'000'000;
}

// Waits until fd is ready for events (none when fd is negative), the
// deadline passes, an Esc is typed, or a signal ends the run. What is typed
// meanwhile is read into the keyboard queue. True when fd is ready.
// A stop (SIGTSTP) or a resize that comes meanwhile is answered as in every
// other wait; the time spent stopped does not count against lp.
bool wait_for(int fd, short events, long deadline_ms) {
    for (;;) {
        if (signals_ending() || job.given_up) return false;
        const long left = deadline_ms - now_ms();
        if (left <= 0) return false;
        const int input = watched_input_fd != nullptr ? watched_input_fd() : -1;
        const int noted = answer_signals != nullptr ? signals_any_fd() : -1;
        // poll passes over the negative descriptors.
        struct pollfd watched[4] = {
            {fd, events, 0}, {signals_wake_fd(), POLLIN, 0}, {input, POLLIN, 0}, {noted, POLLIN, 0}};
        const int ready = poll(watched, 4, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue;
        if (watched[3].revents != 0 && !signals_ending()) {
            const long before_ms = now_ms();
            answer_signals();
            const long answered_ms = now_ms() - before_ms;
            deadline_ms += answered_ms;
            job.deadline_ms += answered_ms;
        }
        if (watched[2].revents != 0 && read_watched_input()) job.given_up = true;
        if (watched[0].revents != 0) return true;
    }
}

// Reaps lp if it has exited; its status in status. An lp that is no child
// to wait for any more is gone without a word of how it went.
bool reaped(int& status) {
    pid_t waited = -1;
    do {
        waited = ::waitpid(job.spooler, &status, WNOHANG);
    } while (waited < 0 && errno == EINTR);
    if (waited < 0 && errno == ECHILD) status = 255 << 8;
    const bool gone = waited == job.spooler || (waited < 0 && errno == ECHILD);
    // Its process id may be another's from now on: nothing may kill it.
    if (gone) running_spooler = -1;
    return gone;
}

// Waits for lp to exit until the deadline (not past a signal that ends the
// run). True, with its status, when it did.
bool wait_for_exit(int& status, long deadline_ms) {
    if (job.exited >= 0) {
        wait_for(job.exited, POLLIN, deadline_ms);
        return reaped(status);
    }
    // Without a pidfd (an old kernel): look every few milliseconds.
    for (;;) {
        if (reaped(status)) return true;
        if (signals_ending() || job.given_up || now_ms() >= deadline_ms) return false;
        wait_for(-1, 0, std::min(deadline_ms, now_ms() + 20));
    }
}

// Waits up to limit_ms for lp to exit, and reaps it. True when it did.
bool reaped_within(long limit_ms) {
    int status = 0;
    const long start = now_ms();
    for (;;) {
        if (reaped(status)) return true;
        const long left = limit_ms - (now_ms() - start);
        if (left <= 0) return false;
        struct pollfd exited = {job.exited, POLLIN, 0};
        poll(&exited, job.exited >= 0 ? 1 : 0, job.exited >= 0 ? static_cast<int>(left) : 10);
    }
}

// Ends an lp that is given up on: asked first, then killed, and reaped. When
// gor itself is ending, it does not ask for long.
void end_spooler() {
    const bool hurry = signals_ending();
    if (reaped_within(0)) return;
    ::kill(job.spooler, SIGTERM);
    if (reaped_within(hurry ? term_grace_ms / 4 : term_grace_ms)) return;
    ::kill(job.spooler, SIGKILL);
    // SIGKILL cannot be refused; the kernel reaps lp in no time, unless it is
    // stuck inside the kernel, where nothing waits for it any longer.
    reaped_within(hurry ? 200 : 1000);
}

void forget_job() {
    if (job.pipe >= 0) ::close(job.pipe);
    if (job.exited >= 0) ::close(job.exited);
    running_spooler = -1;
    const char* failure = job.failure;
    job = Job{};
    job.failure = failure;
}

bool begin_job() {
    if (job.spooler >= 0) {  // a job left unended: end it first
        end_spooler();
        forget_job();
    }
    job.failure = "";
    int pipe_fds[2] = {-1, -1};
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        job.failure = "не удалось создать канал для lp";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    // gor ignores these; lp gets them as every program does.
    sigaddset(&signals, SIGPIPE);
    sigaddset(&signals, SIGXFSZ);
    sigaddset(&signals, SIGHUP);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGQUIT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGTSTP);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char lp[] = "lp";
    char* const arguments[] = {lp, nullptr};
    pid_t spooler = -1;
    const int error = posix_spawnp(&spooler, lp, &actions, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[0]);
    if (error != 0) {
        ::close(pipe_fds[1]);
        job.failure = "lp не удалось запустить";
        return false;
    }
    job.spooler = spooler;
    running_spooler = spooler;
    job.pipe = pipe_fds[1];
    ::fcntl(job.pipe, F_SETFL, ::fcntl(job.pipe, F_GETFL) | O_NONBLOCK);
    job.exited = static_cast<int>(::syscall(SYS_pidfd_open, spooler, 0));
    job.failed = false;
    job.deadline_ms = now_ms() + job_limit_ms;
    return true;
}

void fail_job(const char* failure) {
    if (!job.failed) job.failure = failure;
    job.failed = true;
}

// Why a wait ended without lp being ready.
const char* wait_failure() {
    if (signals_ending()) return "gor завершался";
    return job.given_up ? "печать отменена клавишей Esc" : "lp не принял задание вовремя";
}

bool write_job(const char* text, std::size_t length) {
    if (job.spooler < 0 || job.failed) return false;
    while (length > 0) {
        const ssize_t written = ::write(job.pipe, text, length);
        if (written > 0) {
            text += written;
            length -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno == EAGAIN) {
            if (wait_for(job.pipe, POLLOUT, job.deadline_ms)) continue;
            fail_job(wait_failure());
            return false;
        }
        fail_job("lp перестал читать задание");  // EPIPE: lp has gone
        return false;
    }
    return true;
}

bool end_job() {
    if (job.spooler < 0) return false;
    ::close(job.pipe);
    job.pipe = -1;
    int status = 0;
    bool taken = !job.failed;
    if (!job.failed && !wait_for_exit(status, job.deadline_ms)) {
        fail_job(wait_failure());
        taken = false;
    }
    if (job.failed) {
        end_spooler();
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fail_job(WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "lp не удалось запустить"
                                                                 : "lp отказался от задания");
        taken = false;
    }
    forget_job();
    return taken;
}

const PcPrinter printer = {begin_job, write_job, end_job};

// Ends an lp that still runs, at once; safe to call from a signal handler.
// lp_printer() has every way out by a signal call it (signals_at_death).
void kill_running_spooler() {
    const pid_t spooler = running_spooler;
    if (spooler > 0) ::kill(spooler, SIGKILL);
}

}  // namespace

const PcPrinter* lp_printer(long limit_ms) {
    job_limit_ms = limit_ms;
    // lp must stay a child to wait for, whatever gor was started with.
    signal(SIGCHLD, SIG_DFL);
    signals_at_death(kill_running_spooler);
    return &printer;
}

void lp_printer_watch_input(int (*input_fd)(), bool (*read_input)(), void (*answer)()) {
    const bool both = input_fd != nullptr && read_input != nullptr;
    watched_input_fd = both ? input_fd : nullptr;
    read_watched_input = both ? read_input : nullptr;
    answer_signals = answer;
}

const char* lp_printer_failure() {
    return job.failure;
}
