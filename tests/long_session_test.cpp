// A long session through the whole program on the emulated PC: a hundred
// thousand keys going round the form again and again (the three names, the
// four dates, all five planet boxes with their texts scrolled, reports to
// the file and to the printer) must leave the process's memory where it was
// after the first ten thousand keys, and the last keys must cost what the
// first did.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/navigation.h"
#include "app/program.h"
#include "platform/emulated/emulated_pc.h"
#include "platform/terminal/lp_printer.h"
#include "tests/support/keys.h"
#include "tests/support/scripted_pc.h"

namespace {

constexpr long total_keys = 100000;
constexpr long tenth = total_keys / 10;
constexpr long chunk = 1000;  // keys between two readings of the CPU clock

// Memory of the process in KiB, from /proc/self/status.
struct Memory {
    long resident = 0;  // VmRSS
    long peak = 0;      // VmHWM
};

Memory memory_now() {
    std::ifstream status("/proc/self/status");
    Memory memory;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) memory.resident = std::atol(line.c_str() + 6);
        if (line.rfind("VmHWM:", 0) == 0) memory.peak = std::atol(line.c_str() + 6);
    }
    return memory;
}

// CPU time of the process (user and system) in seconds: what the keys cost,
// whatever else the machine is doing meanwhile.
double cpu_seconds() {
    // (Read into a vector reserved beforehand: the session allocates nothing.)
    timespec now = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// One round of the form, from the first-name field back to it. Every fourth
// round reports the birth-time planet to the file, every fortieth prints the
// main planet. The names grow by a few letters a round until their fields
// are full, and from then on the last cell takes the new letters.
std::vector<ScriptEvent> round_of_keys(long round) {
    // The first name's planet with its text scrolled, then the other names
    // and the four dates.
    std::string keys =
        "Иван<BS><BS><Right><PgDn><Down><PgUp><Up><Left><Enter>Петpович<BS><Enter>Сидоpов<BS><Enter>"
        "15<Enter>7<Enter>1980<Enter>12<Enter>";
    // The birth-time planet, then the main planet, then back by the first
    // name's planet; the space tells the printer is ready.
    if (round % 4 == 0) keys += "<F10>";
    keys += "<Up>";
    if (round % 40 == 0) keys += "<F9> ";
    keys += "<Left><Left>";
    return script_events(keys);
}

// The session: one key each time the program waits, round after round,
// with the measurements taken on the way; Esc once the keys are used up.
struct Session {
    long keys_fed = 0;
    long round = 0;
    // The three kinds of round, made before the session so that it
    // allocates nothing while it runs: plain, with a report to the file,
    // and with a print too.
    std::vector<ScriptEvent> rounds[3];
    const std::vector<ScriptEvent>* keys = nullptr;
    std::size_t next_in_round = 0;
    long reports_to_file = 0;
    long prints = 0;
    bool ended = false;
    bool lost = false;  // a round did not come back to the first-name field
    Memory after_first_tenth;
    Memory at_end;
    std::vector<double> cpu_at;  // at 0, 1000, 2000, ... keys
};
Session session;

void feed(const ScriptEvent& event) {
    if (event.kind == ScriptEvent::Kind::extended_key) {
        pc_queue_extended_key(event.code, event.ctrl);
        if (event.code == scan_f10) ++session.reports_to_file;
        if (event.code == scan_f9) ++session.prints;
    } else {
        pc_queue_key(event.code, event.ctrl);
    }
}

void session_wait() {
    Session& s = session;
    if (s.keys_fed % chunk == 0 && s.cpu_at.size() == static_cast<std::size_t>(s.keys_fed / chunk))
        s.cpu_at.push_back(cpu_seconds());
    if (s.keys_fed == tenth) s.after_first_tenth = memory_now();
    if (s.keys_fed == 0) {
        pc_queue_key(' ');  // leaves the title
        ++s.keys_fed;
        return;
    }
    if (s.keys == nullptr || s.next_in_round == s.keys->size()) {
        // Each round starts in the first-name field, its caret showing.
        if (focus_row_now() != 3 || focus_column_now() != 9 || !pc_cursor().visible) {
            s.lost = true;
            throw ScriptExhausted{screen_text()};
        }
        if (s.keys_fed >= total_keys) {
            if (s.ended) throw ScriptExhausted{screen_text()};
            s.at_end = memory_now();
            s.ended = true;
            pc_queue_key(key_escape);
            return;
        }
        const long round = s.round++;
        s.keys = &s.rounds[round % 40 == 0 ? 2 : round % 4 == 0 ? 1 : 0];
        s.next_in_round = 0;
    }
    feed((*s.keys)[s.next_in_round++]);
    ++s.keys_fed;
}

class LongSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A printer that takes every job: lp is cat, first on PATH.
        const std::filesystem::path bin = directory.path() / "bin";
        std::filesystem::create_directory(bin);
        std::filesystem::create_symlink("/bin/cat", bin / "lp");
        const char* path = std::getenv("PATH");
        saved_path_ = path != nullptr ? path : "";
        setenv("PATH", (bin.string() + ":" + saved_path_).c_str(), 1);
        script_reset(true);
        pc_set_printer(lp_printer());
        pc_set_input_wait(session_wait);
        session = Session{};
        session.cpu_at.reserve(total_keys / chunk + 2);
        for (const long round : {1, 4, 40}) session.rounds[round == 1 ? 0 : round == 4 ? 1 : 2] = round_of_keys(round);
    }
    void TearDown() override {
        pc_set_printer(nullptr);
        setenv("PATH", saved_path_.c_str(), 1);
    }

    ScratchDirectory directory;
    std::string saved_path_;
};

TEST_F(LongSessionTest, AHundredThousandKeysKeepMemoryFlatAndEveryKeyAsQuick) {
    int status = -1000;
    try {
        status = run_program();
    } catch (const ScriptExhausted& stuck) {
        FAIL() << "after " << session.keys_fed << " keys the session "
               << (session.lost ? "lost its way" : "did not end with Esc") << "; the screen:\n"
               << stuck.screen;
    }
    ASSERT_EQ(status, 0) << "the report file closed with a failure";
    ASSERT_GE(session.keys_fed, total_keys);

    // Every report to the file is in it, after its header, each an empty
    // line and the block; every print was taken.
    const std::string report = directory.read("gor.rep");
    long blocks = 0;
    for (std::size_t at = report.find("\r\n\r\n"); at != std::string::npos; at = report.find("\r\n\r\n", at + 4))
        ++blocks;
    EXPECT_GT(session.reports_to_file, 400);
    EXPECT_EQ(blocks, session.reports_to_file) << "reports to the file lost or doubled";
    EXPECT_GT(session.prints, 40);

    // Memory: the resident size and its peak after 100 000 keys within a
    // few MiB of what they were after 10 000.
    constexpr long margin_kib = 4096;
    EXPECT_LE(session.at_end.resident, session.after_first_tenth.resident + margin_kib)
        << "VmRSS grew from " << session.after_first_tenth.resident << " KiB to " << session.at_end.resident << " KiB";
    EXPECT_LE(session.at_end.peak, session.after_first_tenth.peak + margin_kib)
        << "VmHWM grew from " << session.after_first_tenth.peak << " KiB to " << session.at_end.peak << " KiB";

    // Time: keys per second of CPU in the last tenth at least a third of
    // what they were in the first.
    ASSERT_GE(session.cpu_at.size(), static_cast<std::size_t>(total_keys / chunk + 1));
    const double first = session.cpu_at[tenth / chunk] - session.cpu_at[0];
    const double last = session.cpu_at[total_keys / chunk] - session.cpu_at[(total_keys - tenth) / chunk];
    EXPECT_LE(last, 3 * first) << "keys per second: " << tenth / first << " in the first tenth, " << tenth / last
                               << " in the last";
    RecordProperty("first_tenth_keys_per_cpu_second", static_cast<int>(tenth / first));
    RecordProperty("last_tenth_keys_per_cpu_second", static_cast<int>(tenth / last));
    RecordProperty("reports_to_file", static_cast<int>(session.reports_to_file));
    RecordProperty("prints", static_cast<int>(session.prints));
    RecordProperty("vmrss_after_10k_kib", static_cast<int>(session.after_first_tenth.resident));
    RecordProperty("vmrss_after_100k_kib", static_cast<int>(session.at_end.resident));
}

}  // namespace
