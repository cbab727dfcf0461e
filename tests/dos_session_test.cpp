// A whole session typed on a keyboard, given to GOR.EXE in DOSBox and to the
// Linux program: the title key, the three names in Cyrillic, the birth date,
// the planet boxes, two reports to the file and Esc. DOSBox runs in its own
// window on a virtual X display (Xvfb) and gets the keys as real keystrokes
// (xdotool), through its keyboard, the BIOS and DOS, with the Russian layout
// of keyb ru 866: Left Alt+Right Shift switches to Cyrillic, Left Alt+Left
// Shift back to Latin, as a user does for the Latin p that the names are
// written with. KEYRUN.COM (tests/dos/keyrun.S) runs GOR.EXE and keeps the
// screen at the latest key read, the one that takes the Esc.
//
// Checked: GOR.REP byte for byte against the gor.rep of the same keys on the
// emulated PC, and the DOS screen before the Esc (characters, attributes,
// cursor) against the Linux program's video memory at the same point.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include "platform/emulated/emulated_pc.h"
#include "tests/support/scripted_pc.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int dosbox_timeout_seconds = 30;

// A program started by the test in a process group of its own, stopped (the
// whole group) when the object goes, so that nothing outlives the test.
class Child {
public:
    // Starts argv with the given variables added to the environment, its
    // output into log; keep_fd stays open in the child.
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& environment, const fs::path& log,
          int keep_fd = -1) {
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
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { stop(); }

    bool started() const { return pid_ > 0; }

    // True when the program ended within the limit; its wait status is kept.
    bool wait_for_exit(std::chrono::milliseconds limit) {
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

    int exit_status() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

    void stop() {
        if (pid_ <= 0) return;
        kill(-pid_, SIGTERM);
        if (!wait_for_exit(2000ms)) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
            pid_ = 0;
        }
    }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
};

bool installed(const char* tool) {
    return std::system(("command -v " + std::string(tool) + " > /dev/null 2>&1").c_str()) == 0;
}

// One key of the session: what xdotool presses and what the PC gets.
struct Key {
    const char* xdotool;  // a key name, or nullptr for text
    const char* text;     // UTF-8, typed in the layout its letters need
    int code;             // a key: the byte, or 0x100 plus the scan code of an extended key
};

constexpr int extended = 0x100;

// clang-format off
const Key session[] = {
    {"Return", nullptr, 13},          // the title's key
    {nullptr, "Иван", 0},
    {"Return", nullptr, 13},
    {nullptr, "Петpович", 0},         // the system's names write р as a Latin p
    {"Return", nullptr, 13},
    {nullptr, "Сидоpов", 0},
    {"Return", nullptr, 13},
    {nullptr, "15", 0}, {"Return", nullptr, 13},
    {nullptr, "6", 0}, {"Return", nullptr, 13},
    {nullptr, "1990", 0}, {"Return", nullptr, 13},
    {nullptr, "12", 0}, {"Return", nullptr, 13},  // on into the birth-time box and its text
    {"Right", nullptr, extended + 77},
    {"F10", nullptr, extended + 68},
    {"F10", nullptr, extended + 68},
};
// clang-format on
const Key escape = {"Escape", nullptr, 27};

// The keys of the Russian layout, in the order а..я, then ё: the Latin key
// that gives each small letter, and with Shift each capital.
const char russian_keys[] = "f,dult;pbqrkvyjghcnea[wxio]sm'.z`";
const char russian_shifted_keys[] = "F<DULT:PBQRKVYJGHCNEA{WXIO}SM\">Z~";

// The next character of UTF-8 text, as a code point.
char32_t next_code_point(const std::string& text, std::size_t& at) {
    const auto byte = static_cast<unsigned char>(text[at++]);
    if (byte < 0x80) return byte;
    char32_t point = byte & 0x1F;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        point = (point << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
    return point;
}

// The PC behind the X display: xdotool on it, every call bounded.
class Display {
public:
    Display(std::string name, fs::path directory) : name_(std::move(name)), directory_(std::move(directory)) {}

    // Runs xdotool with the arguments; true when it succeeded, with the first
    // line of its output.
    bool xdotool(const std::vector<std::string>& arguments, std::string* output = nullptr) {
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const fs::path out = directory_ / "xdotool.out";
        Child tool(argv, {"DISPLAY=" + name_}, out);
        if (!tool.wait_for_exit(5000ms)) return false;
        if (output) {
            std::ifstream in(out);
            std::getline(in, *output);
        }
        return tool.exit_status() == 0;
    }

    // Types UTF-8 text: Cyrillic letters in the Russian layout, everything
    // else (the Latin p, digits) in the Latin one.
    bool type(const std::string& text) {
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

    bool press(const Key& key) { return key.xdotool ? xdotool({"key", key.xdotool}) : type(key.text); }

private:
    std::string name_;
    fs::path directory_;
    bool russian_ = false;
};

// The same session on the emulated PC.
void script_session(bool with_escape) {
    script_reset(true);
    for (const Key& key : session) {
        if (key.text) script_text(key.text);
        else if (key.code >= extended) script_extended(static_cast<std::uint8_t>(key.code - extended));
        else script_key(static_cast<std::uint8_t>(key.code));
    }
    if (with_escape) script_key(static_cast<std::uint8_t>(escape.code));
}

std::uint16_t word_at(const std::string& bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[offset]) |
                                      (static_cast<std::uint8_t>(bytes[offset + 1]) << 8));
}

// A 4000-byte screen as the golden form (characters, then attributes).
std::string form_of(const std::string& screen) {
    pc_power_on();
    for (std::size_t i = 0; i < 4000; ++i) pc_memory[0xB8000 + i] = static_cast<std::uint8_t>(screen[i]);
    return screen_golden_form();
}

// GOR.EXE under KEYRUN.COM in a DOSBox window on a virtual X display of its
// own, with the Russian layout loaded, waiting at its title for real
// keystrokes. Everything started is stopped when the test ends.
class DosSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string(GOR_DOS_DIR).empty()) GTEST_SKIP() << "this build has no DOS programs (they need g++)";
        for (const char* tool : {"dosbox", "Xvfb", "xdotool"})
            if (!installed(tool)) GTEST_SKIP() << tool << " is not installed (apt-get install dosbox xvfb xdotool)";
    }
    void TearDown() override {
        dosbox.reset();
        xvfb.reset();
        if (display_lock >= 0) close(display_lock);
    }

    // Starts it all; the fixture's display, dosbox and window are set when
    // no fatal failure was reported.
    void start_gor() {
        const fs::path dir = directory.path();
        for (const char* program : {"GOR.EXE", "KEYRUN.COM"})
            fs::copy_file(fs::path(GOR_DOS_DIR) / program, dir / program, fs::copy_options::overwrite_existing);
        std::ofstream(dir / "dosbox.conf") << "[sdl]\nfullscreen=false\nautolock=false\n"
                                           << "[dosbox]\nmachine=svga_s3\nmemsize=16\n"
                                           << "[cpu]\ncore=dynamic\ncputype=auto\ncycles=fixed 300000\n"
                                           << "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\ntandy=off\n"
                                           << "[sblaster]\nsbtype=none\n[gus]\ngus=false\n"
                                           << "[midi]\nmpu401=none\n[dos]\nems=false\n";

        // One virtual display at a time from these tests, also across test
        // runs side by side: two Xvfb started at once can both take the same
        // number. The lock file is opened read-only (flock needs no more), so
        // that one left by another user's run (root's, say; 0644 under its
        // umask) serves this run too; it is made only when there is none, as
        // a sticky /tmp may refuse O_CREAT on another user's file.
        const char* const lock_path = "/tmp/gor-test-xvfb.lock";
        display_lock = open(lock_path, O_RDONLY | O_CLOEXEC);
        if (display_lock < 0) display_lock = open(lock_path, O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
        ASSERT_GE(display_lock, 0);
        ASSERT_EQ(flock(display_lock, LOCK_EX), 0);

        // The X display: Xvfb picks a free number itself and writes it to the pipe.
        int pipe_fds[2];
        ASSERT_EQ(pipe(pipe_fds), 0);
        xvfb = std::make_unique<Child>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(pipe_fds[1]), "-screen", "0", "800x600x24",
                                     "-nolisten", "tcp"},
            std::vector<std::string>{}, dir / "xvfb.log", pipe_fds[1]);
        close(pipe_fds[1]);
        std::string number;
        pollfd ready = {pipe_fds[0], POLLIN, 0};
        for (char c; number.empty() || number.back() != '\n';) {
            if (poll(&ready, 1, 10000) <= 0 || read(pipe_fds[0], &c, 1) != 1) break;
            number += c;
        }
        close(pipe_fds[0]);
        ASSERT_TRUE(!number.empty() && number.back() == '\n') << "Xvfb did not start:\n" << directory.read("xvfb.log");
        number.pop_back();
        const std::string display_name = ":" + number;
        display = std::make_unique<Display>(display_name, dir);
        bool display_open = false;
        for (const auto deadline = Clock::now() + 10s; !display_open && Clock::now() < deadline;) {
            display_open = display->xdotool({"getmouselocation"});
            if (!display_open) std::this_thread::sleep_for(20ms);
        }
        ASSERT_TRUE(display_open) << "the display " << display_name << " does not open; Xvfb's log:\n"
                                  << directory.read("xvfb.log");

        // DOSBox in a window on that display: the Russian layout, then KEYRUN
        // running GOR.EXE; DOSBox quits when they end.
        auto start_dosbox = [&] {
            return std::make_unique<Child>(
                std::vector<std::string>{"timeout", "-k", "2", std::to_string(dosbox_timeout_seconds), "dosbox",
                                         "-conf", (dir / "dosbox.conf").string(), "-noconsole", "-c",
                                         "mount c " + dir.string(), "-c", "c:", "-c", "keyb ru 866", "-c",
                                         "KEYRUN GOR.EXE", "-c", "exit"},
                std::vector<std::string>{"DISPLAY=" + display_name, "HOME=" + dir.string(), "SDL_AUDIODRIVER=dummy",
                                         "SDL_VIDEODRIVER=x11"},
                dir / "dosbox.log");
        };
        dosbox = start_dosbox();
        ASSERT_TRUE(dosbox->started());

        // The window names the program running in it: once it says GOR, the
        // layout is loaded and GOR.EXE is reading the keyboard. On a loaded
        // machine SDL has been seen to miss the display once at start ("Can't
        // init SDL"); DOSBox then ends at once, before GOR.EXE ran, and is
        // started again, at most twice more.
        int dosbox_starts = 1;
        for (const auto deadline = Clock::now() + 15s; window.empty() && Clock::now() < deadline;) {
            display->xdotool({"search", "--name", "Program: +GOR"}, &window);
            if (!window.empty()) break;
            if (dosbox->wait_for_exit(0ms) && dosbox_starts < 3 &&
                directory.read("dosbox.log").find("Can't init SDL") != std::string::npos) {
                dosbox = start_dosbox();
                ++dosbox_starts;
            }
            std::this_thread::sleep_for(50ms);
        }
        ASSERT_FALSE(window.empty()) << "no DOSBox window running GOR.EXE on " << display_name
                                     << "; DOSBox's log:\n" << directory.read("dosbox.log") << "Xvfb's:\n"
                                     << directory.read("xvfb.log");
        ASSERT_TRUE(display->xdotool({"windowfocus", window}));
    }

    // Waits for GOR.EXE, KEYRUN and DOSBox to end by themselves.
    void wait_for_the_end() {
        ASSERT_TRUE(dosbox->wait_for_exit(std::chrono::seconds(dosbox_timeout_seconds + 5)));
        EXPECT_EQ(dosbox->exit_status(), 0) << "DOSBox did not end by itself; its log:\n"
                                            << directory.read("dosbox.log");
        xvfb->stop();
    }

    ScratchDirectory directory;
    int display_lock = -1;
    std::unique_ptr<Child> xvfb;
    std::unique_ptr<Display> display;
    std::unique_ptr<Child> dosbox;
    std::string window;
};

TEST_F(DosSessionTest, TypedSessionGivesTheLinuxReportFileAndScreen) {
    const fs::path dir = directory.path();
    std::ofstream(dir / "GOR.REP") << "a report of an earlier run\r\n";
    const auto start = Clock::now();
    start_gor();
    if (HasFatalFailure()) return;
    Display& display = *this->display;
    const auto typing = Clock::now();

    for (const Key& key : session)
        ASSERT_TRUE(display.press(key)) << "xdotool failed on " << (key.xdotool ? key.xdotool : key.text);
    ASSERT_TRUE(display.press(escape));
    wait_for_the_end();
    if (HasFatalFailure()) return;
    const auto end = Clock::now();
    const auto milliseconds = [](Clock::duration d) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    };
    std::cout << "Xvfb and DOSBox up in " << milliseconds(typing - start) << " ms, the session typed and run in "
              << milliseconds(end - typing) << " ms\n";

    // What KEYRUN.COM recorded: seven slots while the program ran (the last
    // one the screen at the Esc's key read), and the end.
    const std::string run = directory.read("KEYRUN.OUT");
    ASSERT_EQ(run.size(), 16u + 8 * 4096) << "KEYRUN.COM's record; DOSBox's log:\n" << directory.read("dosbox.log");
    ASSERT_EQ(run.substr(0, 2), "KR");
    EXPECT_EQ(word_at(run, 2), 0) << "GOR.EXE was started";
    EXPECT_EQ(word_at(run, 4), 0) << "exit status 0, ended normally";
    const std::size_t before_escape = 16 + 6 * 4096;
    const std::string dos_screen = run.substr(before_escape, 4000);
    const std::uint16_t dos_cursor_type = word_at(run, before_escape + 4000);
    const std::uint16_t dos_cursor_position = word_at(run, before_escape + 4002);
    const std::string dos_report = directory.read("GOR.REP");

    // The Linux program on the same keys: up to the Esc, and the whole session.
    ScratchDirectory linux_directory;
    script_session(false);
    run_until_script_ends();
    const std::string linux_screen(reinterpret_cast<const char*>(pc_memory + 0xB8000), 4000);
    const PcCursor linux_cursor = pc_cursor();
    script_session(true);
    ASSERT_EQ(run_scripted_program(), 0);
    const std::string linux_report = linux_directory.read("gor.rep");

    ASSERT_NE(linux_report.find(cp866_bytes("Сидоpов")), std::string::npos) << "the Linux report names the person";
    EXPECT_TRUE(dos_report == linux_report) << "GOR.REP (" << dos_report.size() << " bytes) differs from gor.rep ("
                                            << linux_report.size() << " bytes); GOR.REP:\n"
                                            << utf8_text(dos_report);
    EXPECT_TRUE(dos_screen == linux_screen) << "GOR.EXE shows before the Esc:\n"
                                            << form_of(dos_screen) << "the Linux program shows:\n"
                                            << form_of(linux_screen);
    EXPECT_EQ(dos_cursor_type, (linux_cursor.first_line << 8) | linux_cursor.last_line);
    EXPECT_EQ(dos_cursor_position, (linux_cursor.row << 8) | linux_cursor.column);
}

// What a DOSBox user does first: a click in the window, at the title, to
// give DOSBox the mouse. DOSBox's driver reset keeps the press, which must
// not come to the form as Enter. Then Ctrl+C, Ctrl+S and Ctrl+P in the
// first-name field: in DOSBox they reach the program as the keys 3, 19 and
// 16 (DOS's key test acts on none of them), each read by its own key read,
// and the field answers each with its warning, as the Linux program does.
TEST_F(DosSessionTest, AClickAtTheTitleIsNoEnterAndCtrlKeysArriveAsKeys) {
    start_gor();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(display->xdotool({"mousemove", "--window", window, "320", "200"}));
    ASSERT_TRUE(display->xdotool({"click", "1"}));
    std::this_thread::sleep_for(200ms);
    for (const char* key : {"x", "ctrl+c", "ctrl+s", "ctrl+p", "Escape"}) {
        ASSERT_TRUE(display->xdotool({"key", key})) << key;
        std::this_thread::sleep_for(100ms);
    }
    wait_for_the_end();
    if (HasFatalFailure()) return;

    // KEYRUN.COM's record: a snapshot at each of the five key reads, one at the end.
    const std::string run = directory.read("KEYRUN.OUT");
    ASSERT_GE(run.size(), 16u) << "KEYRUN.COM's record; DOSBox's log:\n" << directory.read("dosbox.log");
    EXPECT_EQ(word_at(run, 4), 0) << "exit status 0, ended normally";
    const std::uint16_t snapshots = word_at(run, 8);
    EXPECT_EQ(snapshots, 6) << "each of the five keys has a read of its own";
    auto screen_at_read = [&](std::size_t read) { return run.substr(16 + read * 4096, 4000); };

    // The Linux program at the same reads: after x, and after each control key.
    ScratchDirectory linux_directory;
    const std::uint8_t controls[] = {3, 19, 16};
    for (std::size_t read = 1; read < 5 && read < snapshots; ++read) {
        SCOPED_TRACE("at key read " + std::to_string(read + 1));
        script_reset(true);
        script_key('x');
        for (std::size_t control = 0; control + 1 < read; ++control) script_key(controls[control], true);
        run_until_script_ends();
        const std::string linux_screen(reinterpret_cast<const char*>(pc_memory + 0xB8000), 4000);
        const std::string dos_screen = screen_at_read(read);
        EXPECT_TRUE(dos_screen == linux_screen) << "GOR.EXE shows:\n"
                                                << form_of(dos_screen) << "the Linux program shows:\n"
                                                << form_of(linux_screen);
    }
}

}  // namespace
