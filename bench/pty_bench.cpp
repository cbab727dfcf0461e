// The terminal benchmark: gor as a terminal sees it, beside a reference
// program that does the least any program could, in the same run.
//
// Each round starts gor (and, interleaved, the reference) on a pseudo-
// terminal of 80x25 with TERM=xterm-256color, types a fixed session one key
// at a time and records, per key, the time from writing the key to the first
// byte of the answer and to the answer's end, and the answer's bytes; for the
// run, the time and bytes from the start to the complete title screen, the
// CPU time and wake-ups during a 2-second pause in a name field and in the
// viewer, the peak resident memory and the proportional memory (PSS). The
// figures are medians over the rounds; each of gor's figures is also given
// as the median of its per-round ratio to the reference's, since on a shared
// machine only ratios taken in the same stretch of time hold.
//
// With --installed, the installed gor (linked to the shared C library and
// tinfo) runs in the same rounds as the build's static one, and its start and
// memory are also given over the build's gor's, round by round.
//
// The end of an answer: after the first byte, reading goes on until nothing
// has come for the quiet period (15 ms); the answer ends at its last byte,
// so the quiet period itself is not counted. A key that gets no answer within
// 300 ms (gor) counts as answered with 0 bytes and has no latency.
//
// Usage: pty_bench [--installed INSTALLED_GOR] GOR REFERENCE [ROUNDS]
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

#include "tests/support/pty.h"
#include "title_screen.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int quiet_ms = 15;
constexpr int no_answer_ms = 300;
constexpr int idle_pause_ms = 2000;
constexpr int start_timeout_ms = 5000;
// No time limit on reading an answer to its end: it ends at the quiet.
constexpr std::chrono::milliseconds never = std::chrono::hours(1);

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
    long pss_kb = 0;            // proportional set size before the Esc
    double cpu_total_ms = NAN;  // user + system for the whole run, from wait4
    int exit_status = -1;
};

// Both programs run on the tests' pseudo-terminal (tests/support/pty.h) of
// 80x25, in the same few environment variables.
PtyOptions pty_options(const std::string& program) {
    PtyOptions options;
    options.program = program;
    const char* path = std::getenv("PATH");
    options.environment = {"TERM=xterm-256color", "LC_ALL=C.UTF-8",
                           std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin")};
    options.only_given_environment = true;
    return options;
}

// The bytes that came since the last call, taken out of the terminal's output.
std::string take_output(PtyProcess& child) {
    std::string bytes = child.output();
    child.clear_output();
    return bytes;
}

// ---- /proc -----------------------------------------------------------------

// A "Name: value" field of /proc/<pid>/status or smaps_rollup, in its unit
// (kB for sizes); -1 when there is none. smaps_rollup's Pss counts each page
// of a shared library once among all the processes that map it.
long proc_field(pid_t pid, const char* file, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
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

Idle idle_pause(PtyProcess& child) {
    Idle idle;
    const long ticks = cpu_ticks(child.pid());
    const long wakeups = proc_field(child.pid(), "status", "voluntary_ctxt_switches");
    const long involuntary = proc_field(child.pid(), "status", "nonvoluntary_ctxt_switches");
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(idle_pause_ms);
    take_output(child);
    for (;;) {
        const int left = static_cast<int>(ms_between(Clock::now(), end));
        if (left <= 0) break;
        child.read_some(std::chrono::milliseconds(left));
    }
    const std::string output = take_output(child);
    idle.cpu_ticks = cpu_ticks(child.pid()) - ticks;
    idle.wakeups = proc_field(child.pid(), "status", "voluntary_ctxt_switches") - wakeups;
    idle.involuntary = proc_field(child.pid(), "status", "nonvoluntary_ctxt_switches") - involuntary;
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
        PtyProcess child(directory, 80, 25, pty_options(program));
        // Start: everything until the title's last text, then quiet.
        const Clock::time_point deadline = child.started() + std::chrono::milliseconds(start_timeout_ms);
        Clock::time_point last = child.started();
        while (child.output().find(title_marker) == std::string::npos) {
            const int left = static_cast<int>(ms_between(Clock::now(), deadline));
            auto at = left > 0 ? child.read_some(std::chrono::milliseconds(left)) : std::nullopt;
            if (!at) {
                run.failure = "no title screen";
                break;
            }
            last = *at;
        }
        if (run.failure.empty()) {
            if (const auto at = child.read_until_quiet(std::chrono::milliseconds(quiet_ms), never)) last = *at;
            run.title_ms = ms_between(child.started(), last);
            run.title_bytes = take_output(child).size();

            for (const Step& step : steps) {
                if (step.key.label == "Esc") {
                    run.peak_rss_kb = proc_field(child.pid(), "status", "VmHWM");
                    run.pss_kb = proc_field(child.pid(), "smaps_rollup", "Pss");
                }
                Answer answer;
                const bool expect = !is_reference || reference_answers(step.key);
                const Clock::time_point written = Clock::now();
                child.write(step.key.bytes);
                if (step.key.label == "Esc") break;  // the run ends; its last bytes are not an answer
                if (auto first = child.read_some(std::chrono::milliseconds(expect ? no_answer_ms : quiet_ms))) {
                    const auto end = child.read_until_quiet(std::chrono::milliseconds(quiet_ms), never);
                    answer.answered = true;
                    answer.first_ms = ms_between(written, *first);
                    answer.end_ms = ms_between(written, end ? *end : *first);
                }
                answer.bytes = take_output(child).size();
                run.answers.push_back(answer);
                if (step.pause_after == Pause::name_field) run.idle_name = idle_pause(child);
                if (step.pause_after == Pause::viewer) run.idle_viewer = idle_pause(child);
            }
            run.exit_status = child.wait(std::chrono::milliseconds(5000));
            run.cpu_total_ms = child.cpu_ms();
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

// One program of the run: a gor or the reference, and its rounds.
struct Program {
    std::string heading;
    std::string path;
    bool is_reference = false;
    std::vector<Run> runs;
};

using Target = std::function<bool(double value, double reference, double ratio)>;

struct Figure {
    std::string name;
    std::string unit;
    int decimals;
    std::function<double(const Run&)> value;
    std::string target;
    Target met;  // on the medians; none for a figure without a target
};

std::vector<double> per_round(const Figure& figure, const Program& program) {
    std::vector<double> values;
    for (const Run& run : program.runs) values.push_back(figure.value(run));
    return values;
}

// The median of the per-round ratios of a figure, program over base.
double ratio_median(const Figure& figure, const Program& program, const Program& base) {
    const std::vector<double> over = per_round(figure, program);
    const std::vector<double> under = per_round(figure, base);
    std::vector<double> ratios;
    for (std::size_t i = 0; i < over.size() && i < under.size(); ++i)
        if (!std::isnan(under[i]) && under[i] != 0) ratios.push_back(over[i] / under[i]);
    return median(ratios);
}

std::string with_unit(double value, const Figure& figure) {
    if (std::isnan(value) || figure.unit.empty()) return format(value, figure.decimals);
    return format(value, figure.decimals) + " " + figure.unit;
}

}  // namespace

int main(int argc, char** argv) {
    std::string installed;
    if (argc >= 3 && std::strcmp(argv[1], "--installed") == 0) {
        installed = argv[2];
        argv += 2;
        argc -= 2;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: pty_bench [--installed INSTALLED_GOR] GOR REFERENCE [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
    const std::vector<Step> steps = session();

    // Each runs in a scratch directory of its own: absolute paths. The
    // reference comes last in the list and in the tables.
    std::vector<Program> programs;
    auto make_program = [](std::string heading, const char* path, bool is_reference) {
        return Program{std::move(heading), std::filesystem::absolute(path).string(), is_reference, {}};
    };
    programs.push_back(make_program(installed.empty() ? "gor" : "build's gor", argv[1], false));
    if (!installed.empty()) programs.push_back(make_program("installed gor", installed.c_str(), false));
    programs.push_back(make_program("reference", argv[2], true));
    const Program& reference = programs.back();
    const std::size_t gors = programs.size() - 1;

    for (int round = 0; round < rounds; ++round) {
        // Interleaved, and each program first in its turn of the rounds.
        for (std::size_t turn = 0; turn < programs.size(); ++turn) {
            Program& program = programs[(round + turn) % programs.size()];
            Run run = run_program(program.path, program.is_reference, steps);
            if (!run.ok) {
                std::fprintf(stderr, "round %d, %s: %s\n", round + 1, program.heading.c_str(), run.failure.c_str());
                return 1;
            }
            program.runs.push_back(run);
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
    const Target none;

    const Figure start = {"Start to the complete title",
                          "ms",
                          2,
                          [](const Run& run) { return run.title_ms; },
                          "≤ 2x reference",
                          [](double, double, double ratio) { return ratio <= 2.0; }};
    const Figure peak = {"Peak resident memory (VmHWM)",
                         "kB",
                         0,
                         [](const Run& run) { return double(run.peak_rss_kb); },
                         "≤ 3072 kB",
                         [](double g, double, double) { return g <= 3072; }};
    const Figure proportional = {"Proportional memory (PSS) before the Esc",        "kB", 0,
                                 [](const Run& run) { return double(run.pss_kb); }, "",   none};

    // clang-format off
    // One figure a line: name, unit, decimals, the value of a run, the target and its test.
    const std::vector<Figure> figures = {
        start,
        {"Bytes to the complete title", "B", 0, [](const Run& run) { return double(run.title_bytes); },
         "≤ 1.25x minimal (" + std::to_string(TITLE_MINIMAL_BYTES) + " B)",
         [](double g, double, double) { return g <= 1.25 * TITLE_MINIMAL_BYTES; }},
        {"Bytes per Cyrillic letter typed (most in the round)", "B", 0,
         [&](const Run& run) { return maximum(over_keys(steps, run, is_cyrillic, bytes_of)); }, "= 2 (ratio 1.0)",
         [](double g, double, double) { return g == 2; }},
        {"Bytes per Latin letter typed (most in the round)", "B", 0,
         [&](const Run& run) { return maximum(over_keys(steps, run, is_latin, bytes_of)); }, "= 1 (ratio 1.0)",
         [](double g, double, double) { return g == 1; }},
        {"Key to first byte, letters and digits (median)", "ms", 3,
         [&](const Run& run) { return median(over_keys(steps, run, both_answer, first_of)); }, "", none},
        {"Key to end of answer, letters and digits (median)", "ms", 3,
         [&](const Run& run) { return median(over_keys(steps, run, both_answer, end_of)); }, "≤ reference + 0.2 ms",
         [](double g, double r, double) { return g <= r + 0.2; }},
        {"Key to end of answer, letters only (median)", "ms", 3,
         [&](const Run& run) { return median(over_keys(steps, run, is_letter, end_of)); }, "≤ reference + 0.2 ms",
         [](double g, double r, double) { return g <= r + 0.2; }},
        {"Key to end of answer, every answered key (median)", "ms", 3,
         [&](const Run& run) { return median(over_keys(steps, run, any_key, end_of)); }, "", none},
        {"Key to end of answer, every answered key (slowest)", "ms", 3,
         [&](const Run& run) { return maximum(over_keys(steps, run, any_key, end_of)); }, "", none},
        {"Bytes per one-line viewer scroll (most in the round)", "B", 0,
         [&](const Run& run) { return maximum(over_keys(steps, run, is_scroll, bytes_of)); }, "≤ 250",
         [](double g, double, double) { return g <= 250; }},
        {"Bytes per one-line viewer scroll (median)", "B", 0,
         [&](const Run& run) { return median(over_keys(steps, run, is_scroll, bytes_of)); }, "", none},
        {"Bytes for the whole session after the title", "B", 0,
         [&](const Run& run) {
             double sum = 0;
             for (const Answer& a : run.answers) sum += a.bytes;
             return sum;
         },
         "", none},
        {"Idle 2 s in a name field: CPU", "ticks", 0, [](const Run& run) { return double(run.idle_name.cpu_ticks); },
         "0", [](double g, double, double) { return g == 0; }},
        {"Idle 2 s in a name field: wake-ups", "", 0, [](const Run& run) { return double(run.idle_name.wakeups); },
         "0", [](double g, double, double) { return g == 0; }},
        {"Idle 2 s in the viewer: CPU", "ticks", 0, [](const Run& run) { return double(run.idle_viewer.cpu_ticks); },
         "0", [](double g, double, double) { return g == 0; }},
        {"Idle 2 s in the viewer: wake-ups", "", 0, [](const Run& run) { return double(run.idle_viewer.wakeups); },
         "0", [](double g, double, double) { return g == 0; }},
        peak,
        proportional,
        {"CPU for the whole run (user + system)", "ms", 2, [](const Run& run) { return run.cpu_total_ms; }, "", none},
    };
    // clang-format on

    std::printf("## Terminal benchmark: gor and the reference on an 80x25 pseudo-terminal\n\n");
    std::printf(
        "Medians over %d interleaved rounds; a ratio is the median of the per-round ratios gor/reference; "
        "\"met\" is each gor's, in the order of the columns.\n\n",
        rounds);
    std::printf("| Figure |");
    for (std::size_t g = 0; g < gors; ++g) std::printf(" %s | ratio |", programs[g].heading.c_str());
    std::printf(" reference | target | met |\n|---|");
    for (std::size_t g = 0; g < gors; ++g) std::printf("---:|---:|");
    std::printf("---:|---|:---:|\n");
    for (const Figure& figure : figures) {
        const double r = median(per_round(figure, reference));
        std::string met;
        std::printf("| %s |", figure.name.c_str());
        for (std::size_t g = 0; g < gors; ++g) {
            const double value = median(per_round(figure, programs[g]));
            const double ratio = ratio_median(figure, programs[g], reference);
            std::printf(" %s | %s |", with_unit(value, figure).c_str(), format(ratio, 2).c_str());
            if (figure.met) met += std::string(g > 0 ? " / " : "") + (figure.met(value, r, ratio) ? "yes" : "**no**");
        }
        std::printf(" %s | %s | %s |\n", with_unit(r, figure).c_str(), figure.target.c_str(), met.c_str());
    }

    if (!installed.empty()) {
        // What linking the shared libraries costs: the installed gor's start
        // and memory over the build's static one's, round by round.
        const Program& built = programs[0];
        const Program& shared = programs[1];
        struct Comparison {
            const Figure& figure;
            const char* target;
            double most;  // of the ratio installed/build's; NaN: no target
        };
        const Comparison comparisons[] = {
            {start, "≤ 1.35x the build's", 1.35}, {peak, "", NAN}, {proportional, "≤ 1.2x the build's", 1.2}};
        std::printf("\n## The installed gor beside the build's\n\n");
        std::printf(
            "The build's gor is linked statically; the installed one (cmake --install, the Debian package) links "
            "the C library and tinfo. PSS counts a shared library's pages once among all that map it. The ratio is "
            "the median of the per-round ratios installed/build's.\n\n");
        std::printf("| Figure | build's gor | installed gor | reference | installed / build's | target | met |\n");
        std::printf("|---|---:|---:|---:|---:|---|:---:|\n");
        for (const Comparison& comparison : comparisons) {
            const Figure& figure = comparison.figure;
            const double ratio = ratio_median(figure, shared, built);
            const char* met = std::isnan(comparison.most) ? "" : ratio <= comparison.most ? "yes" : "**no**";
            std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", figure.name.c_str(),
                        with_unit(median(per_round(figure, built)), figure).c_str(),
                        with_unit(median(per_round(figure, shared)), figure).c_str(),
                        with_unit(median(per_round(figure, reference)), figure).c_str(), format(ratio, 2).c_str(),
                        comparison.target, met);
        }
    }

    std::printf("\n### Per key (medians over the rounds: first byte and end in ms, bytes)\n\n| # | key |");
    for (const Program& program : programs) std::printf(" %s first | end | bytes |", program.heading.c_str());
    std::printf("\n|---:|---|");
    for (std::size_t p = 0; p < programs.size(); ++p) std::printf("---:|---:|---:|");
    std::printf("\n");
    for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
        std::printf("| %zu | %s |", i + 1, steps[i].key.label.c_str());
        for (const Program& program : programs) {
            auto column = [&](auto value) {
                std::vector<double> values;
                for (const Run& run : program.runs) values.push_back(value(run.answers[i]));
                return median(values);
            };
            std::printf(" %s | %s | %s |", format(column(first_of), 3).c_str(), format(column(end_of), 3).c_str(),
                        format(column(bytes_of), 0).c_str());
        }
        std::printf("\n");
    }
    return 0;
}
