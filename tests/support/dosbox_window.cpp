// Xvfb, DOSBox in a window on it, and xdotool typing into the window; owns
// the processes it started and the lock that keeps one virtual display at a
// time.
#include "tests/support/dosbox_window.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/text.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

bool installed(const char* tool) {
    return std::system(("command -v " + std::string(tool) + " > /dev/null 2>&1").c_str()) == 0;
}

// The keys of the Russian layout, in the order а..я, then ё: the Latin key
// that gives each small letter, and with Shift each capital.
const char russian_keys[] = "f,dult;pbqrkvyjghcnea[wxio]sm'.z`";
const char russian_shifted_keys[] = "F<DULT:PBQRKVYJGHCNEA{WXIO}SM\">Z~";

// X's names of keys where they are not the notation's.
const std::map<std::string, std::string> x_key_names = {
    {"Enter", "Return"}, {"Esc", "Escape"}, {"BS", "BackSpace"}, {"PgUp", "Prior"},
    {"PgDn", "Next"},    {"Ins", "Insert"}, {"Del", "Delete"},
};

// The DOSBox settings of the window: a plain SVGA machine, no sound.
const char dosbox_conf[] =
    "[sdl]\nfullscreen=false\nautolock=false\n"
    "[dosbox]\nmachine=svga_s3\nmemsize=16\n"
    "[cpu]\ncore=dynamic\ncputype=auto\ncycles=fixed 300000\n"
    "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\ntandy=off\n"
    "[sblaster]\nsbtype=none\n[gus]\ngus=false\n"
    "[midi]\nmpu401=none\n[dos]\nems=false\n";

}  // namespace

// ---- ProcessGroup ----------------------------------------------------------

ProcessGroup::ProcessGroup(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                           const fs::path& log, int keep_fd) {
    pid_ = fork();
    if (pid_ != 0) return;
    setpgid(0, 0);
    for (const std::string& variable : environment) putenv(const_cast<char*>(variable.c_str()));
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
    }
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, 0);
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keep_fd) close(fd);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

bool ProcessGroup::wait_for_exit(std::chrono::milliseconds limit) {
    if (pid_ <= 0) return ended_;
    const auto deadline = Clock::now() + limit;
    for (;;) {
        const pid_t done = waitpid(pid_, &status_, WNOHANG);
        if (done != 0) {
            ended_ = done == pid_;
            pid_ = 0;
            return true;
        }
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
}

// -1 unless the program was reaped and exited: a failed wait is no success.
int ProcessGroup::exit_status() const {
    return ended_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

void ProcessGroup::stop() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    if (!wait_for_exit(2000ms)) {
        kill(-pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        pid_ = 0;
    }
}

// ---- XDisplay --------------------------------------------------------------

XDisplay::XDisplay(std::string name, fs::path directory) : name_(std::move(name)), directory_(std::move(directory)) {}

bool XDisplay::xdotool(const std::vector<std::string>& arguments, std::string* output) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const fs::path out = directory_ / "xdotool.out";
    ProcessGroup tool(argv, {"DISPLAY=" + name_}, out);
    if (!tool.wait_for_exit(5000ms)) return false;
    if (output) {
        std::ifstream in(out);
        std::getline(in, *output);
    }
    return tool.exit_status() == 0;
}

bool XDisplay::type_text(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        const char32_t point = next_code_point(text, at);
        char key = 0;
        if (point >= U'а' && point <= U'я') key = russian_keys[point - U'а'];
        else if (point >= U'А' && point <= U'Я') key = russian_shifted_keys[point - U'А'];
        else if (point == U'ё') key = russian_keys[32];
        else if (point == U'Ё') key = russian_shifted_keys[32];
        else if (point < 0x80) key = static_cast<char>(point);
        if (key == 0) return false;
        const bool cyrillic = point >= 0x80;
        const bool in_either = point >= '0' && point <= '9';  // the digits' row is the same in both
        if (!in_either && cyrillic != russian_) {
            if (!xdotool({"key", cyrillic ? "Alt_L+Shift_R" : "Alt_L+Shift_L"})) return false;
            russian_ = cyrillic;
        }
        if (!xdotool({"type", "--delay", "20", std::string(1, key)})) return false;
    }
    return true;
}

bool XDisplay::type(const std::string& keys, std::chrono::milliseconds pause) {
    for (const KeyStep& step : key_steps(keys)) {
        if (step.kind == KeyStep::Kind::text) {
            if (!type_text(step.text)) return false;
        } else {
            const std::string name = typist_key_name(step, x_key_names, "ctrl+");
            if (name.empty() || !xdotool({"key", name})) return false;
        }
        std::this_thread::sleep_for(pause);
    }
    return true;
}

// ---- DosboxWindow ----------------------------------------------------------

std::string DosboxWindow::missing_tool() {
    for (const char* tool : {"dosbox", "Xvfb", "xdotool"})
        if (!installed(tool)) return tool;
    return "";
}

DosboxWindow::~DosboxWindow() {
    dosbox_.reset();
    xvfb_.reset();
    if (display_lock_ >= 0) close(display_lock_);
}

std::string DosboxWindow::log(const std::string& name) const {
    std::ifstream in(directory_ / name, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

::testing::AssertionResult DosboxWindow::start(const fs::path& programs, const fs::path& directory) {
    directory_ = directory;
    for (const char* program : {"GOR.EXE", "KEYRUN.COM"})
        fs::copy_file(programs / program, directory / program, fs::copy_options::overwrite_existing);
    std::ofstream(directory / "dosbox.conf") << dosbox_conf;

    // One virtual display at a time from these tests, also across test runs
    // side by side: two Xvfb started at once can both take the same number.
    // The lock file is opened read-only (flock needs no more), so that one
    // left by another user's run (root's, say; 0644 under its umask) serves
    // this run too; it is made only when there is none, as a sticky /tmp may
    // refuse O_CREAT on another user's file.
    const char* const lock_path = "/tmp/gor-test-xvfb.lock";
    display_lock_ = open(lock_path, O_RDONLY | O_CLOEXEC);
    if (display_lock_ < 0) display_lock_ = open(lock_path, O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    if (display_lock_ < 0 || flock(display_lock_, LOCK_EX) != 0)
        return ::testing::AssertionFailure() << "no lock on /tmp/gor-test-xvfb.lock";

    // The X display: Xvfb picks a free number itself and writes it to the pipe.
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return ::testing::AssertionFailure() << "no pipe";
    xvfb_ = std::make_unique<ProcessGroup>(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(pipe_fds[1]),
                                                                    "-screen", "0", "800x600x24", "-nolisten", "tcp"},
                                           std::vector<std::string>{}, directory / "xvfb.log", pipe_fds[1]);
    close(pipe_fds[1]);
    std::string number;
    pollfd ready = {pipe_fds[0], POLLIN, 0};
    for (char c; number.empty() || number.back() != '\n';) {
        if (poll(&ready, 1, 10000) <= 0 || read(pipe_fds[0], &c, 1) != 1) break;
        number += c;
    }
    close(pipe_fds[0]);
    if (number.empty() || number.back() != '\n')
        return ::testing::AssertionFailure() << "Xvfb did not start:\n" << log("xvfb.log");
    number.pop_back();
    const std::string display_name = ":" + number;
    display_ = std::make_unique<XDisplay>(display_name, directory);
    bool display_open = false;
    for (const auto deadline = Clock::now() + 10s; !display_open && Clock::now() < deadline;) {
        display_open = display_->xdotool({"getmouselocation"});
        if (!display_open) std::this_thread::sleep_for(20ms);
    }
    if (!display_open)
        return ::testing::AssertionFailure() << "the display " << display_name << " does not open; Xvfb's log:\n"
                                             << log("xvfb.log");

    // DOSBox in a window on that display: the Russian layout, then KEYRUN
    // running GOR.EXE; DOSBox quits when they end.
    auto start_dosbox = [&] {
        return std::make_unique<ProcessGroup>(
            std::vector<std::string>{"timeout", "-k", "2", std::to_string(timeout_seconds), "dosbox", "-conf",
                                     (directory / "dosbox.conf").string(), "-noconsole", "-c",
                                     "mount c " + directory.string(), "-c", "c:", "-c", "keyb ru 866", "-c",
                                     "KEYRUN GOR.EXE", "-c", "exit"},
            std::vector<std::string>{"DISPLAY=" + display_name, "HOME=" + directory.string(), "SDL_AUDIODRIVER=dummy",
                                     "SDL_VIDEODRIVER=x11"},
            directory / "dosbox.log");
    };
    dosbox_ = start_dosbox();
    if (!dosbox_->started()) return ::testing::AssertionFailure() << "DOSBox did not start";

    // The window names the program running in it: once it says GOR, the
    // layout is loaded and GOR.EXE is reading the keyboard. On a loaded
    // machine SDL has been seen to miss the display once at start ("Can't
    // init SDL"); DOSBox then ends at once, before GOR.EXE ran, and is
    // started again, at most twice more.
    int dosbox_starts = 1;
    for (const auto deadline = Clock::now() + 15s; window_.empty() && Clock::now() < deadline;) {
        display_->xdotool({"search", "--name", "Program: +GOR"}, &window_);
        if (!window_.empty()) break;
        if (dosbox_->wait_for_exit(0ms) && dosbox_starts < 3 &&
            log("dosbox.log").find("Can't init SDL") != std::string::npos) {
            dosbox_ = start_dosbox();
            ++dosbox_starts;
        }
        std::this_thread::sleep_for(50ms);
    }
    if (window_.empty())
        return ::testing::AssertionFailure()
               << "no DOSBox window running GOR.EXE on " << display_name << "; DOSBox's log:\n"
               << log("dosbox.log") << "Xvfb's:\n"
               << log("xvfb.log");
    if (!display_->xdotool({"windowfocus", window_})) return ::testing::AssertionFailure() << "no focus on the window";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult DosboxWindow::wait_for_the_end() {
    if (!dosbox_->wait_for_exit(std::chrono::seconds(timeout_seconds + 5)))
        return ::testing::AssertionFailure() << "DOSBox still runs; its log:\n" << log("dosbox.log");
    xvfb_->stop();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult DosboxWindow::ended_by_itself() const {
    if (dosbox_->exit_status() == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "DOSBox did not end by itself; its log:\n" << log("dosbox.log");
}
