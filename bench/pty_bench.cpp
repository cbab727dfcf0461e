// The terminal benchmark: gor as a terminal sees it, beside a reference
// program that does the least any program could, in the same run.
//
// Each round starts gor (and, interleaved, the reference) on a pseudo-
// terminal of 80x25 with TERM=xterm-256color, types a fixed session one key
// at a time and records, per key, the time from writing the key to the first
// byte of the answer and to the answer's end, and the answer's bytes; for the
// run, the time and bytes from the start to the complete title screen, the
// CPU time and wake-ups during a 2-second pause in a name field and in the
// viewer, and the peak resident memory. The figures are medians over the
// rounds; each of gor's figures is also given as the median of its per-round
// ratio to the reference's, since on a shared machine only ratios taken in
// the same stretch of time hold.
//
// The end of an answer: after the first byte, reading goes on until nothing
// has come for the quiet period (15 ms); the answer ends at its last byte,
// so the quiet period itself is not counted. A key that gets no answer within
// 300 ms (gor) counts as answered with 0 bytes and has no latency.
//
// Usage: pty_bench GOR REFERENCE [ROUNDS]
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "title_screen.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int quiet_ms = 15;
constexpr int no_answer_ms = 300;
constexpr int idle_pause_ms = 2000;
constexpr int start_timeout_ms = 5000;

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// ---- The session -----------------------------------------------------------

enum class KeyKind { title, cyrillic, latin, digit, control, scroll, other };

struct Key {
    std::string bytes;
    std::string label;
    KeyKind kind;
};

enum class Pause { none, name_field, viewer };

struct Step {
    Key key;
    Pause pause_after = Pause::none;
};

void add_text(std::vector<Step>& steps, const std::string& utf8) {
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::string character = utf8.substr(at, length);
        KeyKind kind = KeyKind::latin;
        if (length > 1) kind = KeyKind::cyrillic;
        else if (lead >= '0' && lead <= '9') kind = KeyKind::digit;
        steps.push_back({{character, character, kind}});
        at += length;
    }
}

void add_key(std::vector<Step>& steps, const std::string& bytes, const std::string& label, KeyKind kind) {
    steps.push_back({{bytes, label, kind}});
}

// The title key; the three names in Cyrillic (the Cyrillic "р" typed as a
// Latin "p", as the form asks), each ended by Enter; the four date fields;
// Right into the birth-time box; Down twenty times and PgDn; Esc. A pause
// after the first name's letters (the cursor in the name field) and after
// the twentieth Down (in the viewer).
std::vector<Step> session() {
    std::vector<Step> steps;
    add_key(steps, "\r", "Enter (title)", KeyKind::title);
    add_text(steps, "Иван");
    steps.back().pause_after = Pause::name_field;
    add_key(steps, "\r", "Enter", KeyKind::control);
    add_text(steps, "Петpович");
    add_key(steps, "\r", "Enter", KeyKind::control);
    add_text(steps, "Сидоpов");
    add_key(steps, "\r", "Enter", KeyKind::control);
    for (const char* value : {"15", "6", "1990"}) {
        add_text(steps, value);
        add_key(steps, "\r", "Enter", KeyKind::control);
    }
    add_text(steps, "12");
    add_key(steps, "\x1b[C", "Right", KeyKind::other);
    for (int i = 0; i < 20; ++i) add_key(steps, "\x1b[B", "Down", KeyKind::scroll);
    steps.back().pause_after = Pause::viewer;
    add_key(steps, "\x1b[6~", "PgDn", KeyKind::other);
    add_key(steps, "\x1b", "Esc", KeyKind::other);
    return steps;
}

bool reference_answers(const Key& key) {
    return key.kind == KeyKind::cyrillic || key.kind == KeyKind::latin || key.kind == KeyKind::digit;
}

// ---- One program on a pseudo-terminal -------------------------------------

struct Answer {
    bool answered = false;
    double first_ms = NAN;
    double end_ms = NAN;
    std::size_t bytes = 0;
};

struct Idle {
    long cpu_ticks = 0;
    long wakeups = 0;  // voluntary context switches
    long involuntary = 0;
    std::size_t bytes = 0;  // written while nobody typed
};

struct Run {
    bool ok = false;
    std::string failure;
    double title_ms = NAN;
    std::size_t title_bytes = 0;
    std::vector<Answer> answers;
    Idle idle_name;
    Idle idle_viewer;
    long peak_rss_kb = 0;
    double cpu_total_ms = NAN;  // user + system for the whole run, from wait4
    int exit_status = -1;
};

class Child {
public:
    Child(const std::string& program, const std::string& directory) {
        struct winsize size = {};
        size.ws_col = 80;
        size.ws_row = 25;
        started_ = Clock::now();
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ < 0) {
            std::perror("forkpty");
            std::exit(1);
        }
        if (pid_ == 0) {
            if (chdir(directory.c_str()) != 0) _exit(99);
            const char* path = std::getenv("PATH");
            const std::string path_word = std::string("PATH=") + (path ? path : "/usr/bin:/bin");
            char* environment[] = {const_cast<char*>("TERM=xterm-256color"), const_cast<char*>("LC_ALL=C.UTF-8"),
                                   const_cast<char*>(path_word.c_str()), nullptr};
            execle(program.c_str(), program.c_str(), static_cast<char*>(nullptr), environment);
            _exit(98);
        }
    }
    ~Child() {
        if (!reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(master_);
    }

    pid_t pid() const { return pid_; }
    Clock::time_point started() const { return started_; }

    void write_bytes(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t written = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (written > 0) done += static_cast<std::size_t>(written);
            else if (written < 0 && errno != EINTR && errno != EAGAIN) return;
        }
    }

    // Waits up to timeout_ms for bytes; appends them, returns when they came
    // (nullopt when nothing came or the terminal closed).
    std::optional<Clock::time_point> read_some(int timeout_ms, std::string& into) {
        struct pollfd watched = {master_, POLLIN, 0};
        if (poll(&watched, 1, timeout_ms) <= 0) return std::nullopt;
        char buffer[65536];
        const ssize_t count = ::read(master_, buffer, sizeof buffer);
        const Clock::time_point now = Clock::now();
        if (count <= 0) return std::nullopt;
        into.append(buffer, static_cast<std::size_t>(count));
        return now;
    }

    // After a first byte: reads until quiet; the time of the last byte.
    Clock::time_point read_until_quiet(Clock::time_point last, std::string& into) {
        while (auto at = read_some(quiet_ms, into)) last = *at;
        return last;
    }

    // Waits for the end; the wait status, with the child's CPU time.
    int wait_exit(int timeout_ms, double& cpu_ms) {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        std::string discard;
        while (Clock::now() < deadline) {
            int status = 0;
            struct rusage usage = {};
            if (wait4(pid_, &status, WNOHANG, &usage) == pid_) {
                reaped_ = true;
                cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
                return status;
            }
            if (!read_some(5, discard)) usleep(1000);
        }
        return -1;
    }

private:
    int master_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    Clock::time_point started_;
};

// ---- /proc -----------------------------------------------------------------

long status_field(pid_t pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::size_t length = std::strlen(name);
    while (std::getline(in, line))
        if (line.compare(0, length, name) == 0 && line.size() > length && line[length] == ':')
            return std::strtol(line.c_str() + length + 1, nullptr, 10);
    return -1;
}

// utime + stime in clock ticks (fields 14 and 15 of /proc/<pid>/stat).
long cpu_ticks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = all.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(all.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int number = 3; fields >> field; ++number) {
        if (number == 14) utime = std::strtol(field.c_str(), nullptr, 10);
        if (number == 15) {
            stime = std::strtol(field.c_str(), nullptr, 10);
            break;
        }
    }
    return utime + stime;
}

Idle idle_pause(Child& child) {
    Idle idle;
    const long ticks = cpu_ticks(child.pid());
    const long wakeups = status_field(child.pid(), "voluntary_ctxt_switches");
    const long involuntary = status_field(child.pid(), "nonvoluntary_ctxt_switches");
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(idle_pause_ms);
    std::string output;
    for (;;) {
        const int left = static_cast<int>(ms_between(Clock::now(), end));
        if (left <= 0) break;
        child.read_some(left, output);
    }
    idle.cpu_ticks = cpu_ticks(child.pid()) - ticks;
    idle.wakeups = status_field(child.pid(), "voluntary_ctxt_switches") - wakeups;
    idle.involuntary = status_field(child.pid(), "nonvoluntary_ctxt_switches") - involuntary;
    idle.bytes = output.size();
    return idle;
}

// ---- A round ---------------------------------------------------------------

const std::string title_marker = "для пpодолжения";

Run run_program(const std::string& program, bool is_reference, const std::vector<Step>& steps) {
    Run run;
    char directory[] = "/tmp/gor-bench-XXXXXX";
    if (mkdtemp(directory) == nullptr) {
        run.failure = "mkdtemp";
        return run;
    }
    {
        Child child(program, directory);
        std::string output;
        // Start: everything until the title's last text, then quiet.
        const Clock::time_point deadline = child.started() + std::chrono::milliseconds(start_timeout_ms);
        Clock::time_point last = child.started();
        while (output.find(title_marker) == std::string::npos) {
            const int left = static_cast<int>(ms_between(Clock::now(), deadline));
            auto at = left > 0 ? child.read_some(left, output) : std::nullopt;
            if (!at) {
                run.failure = "no title screen";
                break;
            }
            last = *at;
        }
        if (run.failure.empty()) {
            last = child.read_until_quiet(last, output);
            run.title_ms = ms_between(child.started(), last);
            run.title_bytes = output.size();

            for (const Step& step : steps) {
                if (step.key.label == "Esc") run.peak_rss_kb = status_field(child.pid(), "VmHWM");
                Answer answer;
                std::string bytes;
                const bool expect = !is_reference || reference_answers(step.key);
                const Clock::time_point written = Clock::now();
                child.write_bytes(step.key.bytes);
                if (step.key.label == "Esc") break;  // the run ends; its last bytes are not an answer
                if (auto first = child.read_some(expect ? no_answer_ms : quiet_ms, bytes)) {
                    const Clock::time_point end = child.read_until_quiet(*first, bytes);
                    answer.answered = true;
                    answer.first_ms = ms_between(written, *first);
                    answer.end_ms = ms_between(written, end);
                }
                answer.bytes = bytes.size();
                run.answers.push_back(answer);
                if (step.pause_after == Pause::name_field) run.idle_name = idle_pause(child);
                if (step.pause_after == Pause::viewer) run.idle_viewer = idle_pause(child);
            }
            run.exit_status = child.wait_exit(5000, run.cpu_total_ms);
            run.ok = run.exit_status == 0;
            if (!run.ok) run.failure = "exit status " + std::to_string(run.exit_status);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return run;
}

// ---- Figures ---------------------------------------------------------------

double median(std::vector<double> values) {
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return std::isnan(v); }), values.end());
    if (values.empty()) return NAN;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double maximum(const std::vector<double>& values) {
    double most = NAN;
    for (double v : values)
        if (!std::isnan(v) && (std::isnan(most) || v > most)) most = v;
    return most;
}

// The values of one figure over the keys of a round that pass the filter.
template <typename Filter, typename Value>
std::vector<double> over_keys(const std::vector<Step>& steps, const Run& run, Filter filter, Value value) {
    std::vector<double> values;
    for (std::size_t i = 0; i < run.answers.size(); ++i)
        if (filter(steps[i].key)) values.push_back(value(run.answers[i]));
    return values;
}

std::string format(double value, int decimals) {
    if (std::isnan(value)) return "—";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

struct Figure {
    std::string name;
    std::string unit;
    int decimals;
    std::vector<double> gor;        // one value per round
    std::vector<double> reference;  // one value per round (may be NaN)
    std::string target;
    std::function<bool(double gor, double reference, double ratio)> met;  // on the medians
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: pty_bench GOR REFERENCE [ROUNDS]\n");
        return 2;
    }
    // Both run in a scratch directory of their own: absolute paths.
    const std::string gor = std::filesystem::absolute(argv[1]).string();
    const std::string reference = std::filesystem::absolute(argv[2]).string();
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
    const std::vector<Step> steps = session();

    std::vector<Run> gor_runs;
    std::vector<Run> reference_runs;
    for (int round = 0; round < rounds; ++round) {
        // Interleaved, and each program first in every other round.
        for (int turn = 0; turn < 2; ++turn) {
            const bool is_reference = (turn == 1) == (round % 2 == 0);
            Run run = run_program(is_reference ? reference : gor, is_reference, steps);
            if (!run.ok) {
                std::fprintf(stderr, "round %d, %s: %s\n", round + 1, is_reference ? "reference" : "gor",
                             run.failure.c_str());
                return 1;
            }
            (is_reference ? reference_runs : gor_runs).push_back(run);
        }
        std::fprintf(stderr, "round %d of %d done\n", round + 1, rounds);
    }

    auto is_letter = [](const Key& key) { return key.kind == KeyKind::cyrillic || key.kind == KeyKind::latin; };
    auto is_cyrillic = [](const Key& key) { return key.kind == KeyKind::cyrillic; };
    auto is_latin = [](const Key& key) { return key.kind == KeyKind::latin; };
    auto both_answer = [](const Key& key) { return reference_answers(key); };
    auto is_scroll = [](const Key& key) { return key.kind == KeyKind::scroll; };
    auto any_key = [](const Key&) { return true; };
    auto bytes_of = [](const Answer& a) { return static_cast<double>(a.bytes); };
    auto first_of = [](const Answer& a) { return a.first_ms; };
    auto end_of = [](const Answer& a) { return a.end_ms; };

    std::vector<Figure> figures;
    auto per_round = [&](auto value) {
        std::pair<std::vector<double>, std::vector<double>> both;
        for (const Run& run : gor_runs) both.first.push_back(value(run));
        for (const Run& run : reference_runs) both.second.push_back(value(run));
        return both;
    };
    auto add = [&](std::string name, std::string unit, int decimals, auto value, std::string target,
                   std::function<bool(double, double, double)> met) {
        auto [g, r] = per_round(value);
        figures.push_back({std::move(name), std::move(unit), decimals, g, r, std::move(target), std::move(met)});
    };
    auto none = std::function<bool(double, double, double)>();

    // clang-format off
    // One figure a call: name, unit, decimals, the value of a run, the target and its test.
    add("Start to the complete title", "ms", 2, [](const Run& run) { return run.title_ms; }, "≤ 2x reference",
        [](double, double, double ratio) { return ratio <= 2.0; });
    add("Bytes to the complete title", "B", 0, [](const Run& run) { return double(run.title_bytes); },
        "≤ 1.25x minimal (" + std::to_string(TITLE_MINIMAL_BYTES) + " B)",
        [](double g, double, double) { return g <= 1.25 * TITLE_MINIMAL_BYTES; });
    add("Bytes per Cyrillic letter typed (most in the round)", "B", 0,
        [&](const Run& run) { return maximum(over_keys(steps, run, is_cyrillic, bytes_of)); }, "= 2 (ratio 1.0)",
        [](double g, double, double) { return g == 2; });
    add("Bytes per Latin letter typed (most in the round)", "B", 0,
        [&](const Run& run) { return maximum(over_keys(steps, run, is_latin, bytes_of)); }, "= 1 (ratio 1.0)",
        [](double g, double, double) { return g == 1; });
    add("Key to first byte, letters and digits (median)", "ms", 3,
        [&](const Run& run) { return median(over_keys(steps, run, both_answer, first_of)); }, "", none);
    add("Key to end of answer, letters and digits (median)", "ms", 3,
        [&](const Run& run) { return median(over_keys(steps, run, both_answer, end_of)); }, "≤ reference + 0.2 ms",
        [](double g, double r, double) { return g <= r + 0.2; });
    add("Key to end of answer, letters only (median)", "ms", 3,
        [&](const Run& run) { return median(over_keys(steps, run, is_letter, end_of)); }, "≤ reference + 0.2 ms",
        [](double g, double r, double) { return g <= r + 0.2; });
    add("Key to end of answer, every answered key (median)", "ms", 3,
        [&](const Run& run) { return median(over_keys(steps, run, any_key, end_of)); }, "", none);
    add("Key to end of answer, every answered key (slowest)", "ms", 3,
        [&](const Run& run) { return maximum(over_keys(steps, run, any_key, end_of)); }, "", none);
    add("Bytes per one-line viewer scroll (most in the round)", "B", 0,
        [&](const Run& run) { return maximum(over_keys(steps, run, is_scroll, bytes_of)); }, "≤ 250",
        [](double g, double, double) { return g <= 250; });
    add("Bytes per one-line viewer scroll (median)", "B", 0,
        [&](const Run& run) { return median(over_keys(steps, run, is_scroll, bytes_of)); }, "", none);
    add("Bytes for the whole session after the title", "B", 0,
        [&](const Run& run) {
            double sum = 0;
            for (const Answer& a : run.answers) sum += a.bytes;
            return sum;
        },
        "", none);
    add("Idle 2 s in a name field: CPU", "ticks", 0, [](const Run& run) { return double(run.idle_name.cpu_ticks); },
        "0", [](double g, double, double) { return g == 0; });
    add("Idle 2 s in a name field: wake-ups", "", 0, [](const Run& run) { return double(run.idle_name.wakeups); },
        "0", [](double g, double, double) { return g == 0; });
    add("Idle 2 s in the viewer: CPU", "ticks", 0, [](const Run& run) { return double(run.idle_viewer.cpu_ticks); },
        "0", [](double g, double, double) { return g == 0; });
    add("Idle 2 s in the viewer: wake-ups", "", 0, [](const Run& run) { return double(run.idle_viewer.wakeups); },
        "0", [](double g, double, double) { return g == 0; });
    add("Peak resident memory (VmHWM)", "kB", 0, [](const Run& run) { return double(run.peak_rss_kb); }, "≤ 3072 kB",
        [](double g, double, double) { return g <= 3072; });
    add("CPU for the whole run (user + system)", "ms", 2, [](const Run& run) { return run.cpu_total_ms; }, "", none);
    // clang-format on

    std::printf("## Terminal benchmark: gor and the reference on an 80x25 pseudo-terminal\n\n");
    std::printf(
        "Medians over %d interleaved rounds; the ratio is the median of the per-round ratios gor/reference.\n\n",
        rounds);
    std::printf("| Figure | gor | reference | ratio | target | met |\n|---|---:|---:|---:|---|:---:|\n");
    for (const Figure& figure : figures) {
        std::vector<double> ratios;
        for (std::size_t i = 0; i < figure.gor.size(); ++i)
            if (!std::isnan(figure.reference[i]) && figure.reference[i] != 0)
                ratios.push_back(figure.gor[i] / figure.reference[i]);
        const double g = median(figure.gor);
        const double r = median(figure.reference);
        const double ratio = median(ratios);
        std::string unit = figure.unit.empty() ? "" : " " + figure.unit;
        std::string met = figure.met ? (figure.met(g, r, ratio) ? "yes" : "**no**") : "";
        std::printf("| %s | %s%s | %s%s | %s | %s | %s |\n", figure.name.c_str(), format(g, figure.decimals).c_str(),
                    unit.c_str(), format(r, figure.decimals).c_str(), std::isnan(r) ? "" : unit.c_str(),
                    format(ratio, 2).c_str(), figure.target.c_str(), met.c_str());
    }

    std::printf("\n### Per key (medians over the rounds)\n\n");
    std::printf(
        "| # | key | gor first (ms) | gor end (ms) | gor bytes | ref first (ms) | ref end (ms) | ref bytes |\n");
    std::printf("|---:|---|---:|---:|---:|---:|---:|---:|\n");
    for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
        auto column = [&](const std::vector<Run>& runs, auto value) {
            std::vector<double> values;
            for (const Run& run : runs) values.push_back(value(run.answers[i]));
            return median(values);
        };
        std::printf("| %zu | %s | %s | %s | %s | %s | %s | %s |\n", i + 1, steps[i].key.label.c_str(),
                    format(column(gor_runs, first_of), 3).c_str(), format(column(gor_runs, end_of), 3).c_str(),
                    format(column(gor_runs, bytes_of), 0).c_str(), format(column(reference_runs, first_of), 3).c_str(),
                    format(column(reference_runs, end_of), 3).c_str(),
                    format(column(reference_runs, bytes_of), 0).c_str());
    }
    return 0;
}
