// The in-process benchmark: the system on the emulated PC with the terminal
// out of the loop. Keys per second through the whole program (the terminal
// benchmark's session, from the title key to Esc, the program started and
// ended every time), the form's drawing, one turn of the viewer and one
// report to file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/form.h"
#include "app/form_state.h"
#include "app/program.h"
#include "app/report.h"
#include "app/viewer.h"
#include "platform/cp866.h"
#include "platform/emulated/emulated_pc.h"
#include "tests/support/keys.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/text.h"

namespace {

struct PcKeyPress {
    bool extended = false;
    std::uint8_t code = 0;
};

// The terminal benchmark's session, in the tests' key notation
// (tests/support/keys.h): the title key, three names and Enter after each,
// the four date fields, Right into the birth-time box, Down twenty times,
// PgDn, Esc.
std::vector<PcKeyPress> make_session() {
    std::string notation = "<Enter>Иван<Enter>Петpович<Enter>Сидоpов<Enter>15<Enter>6<Enter>1990<Enter>12<Right>";
    for (int i = 0; i < 20; ++i) notation += "<Down>";
    notation += "<PgDn><Esc>";
    std::vector<PcKeyPress> keys;
    for (const KeyStep& step : key_steps(notation)) {
        if (step.kind == KeyStep::Kind::key) keys.push_back({step.extended, step.code});
        for (const char byte : cp866_bytes(step.text)) keys.push_back({false, static_cast<std::uint8_t>(byte)});
    }
    return keys;
}

const std::vector<PcKeyPress> session_keys = make_session();
std::size_t next_key = 0;

void queue(const PcKeyPress& key) {
    if (key.extended) pc_queue_extended_key(key.code);
    else pc_queue_key(key.code);
}

// The input wait: the session's next key, as a user would type it.
void feed_session() {
    if (next_key == session_keys.size()) {
        std::fprintf(stderr, "the program still waits after the session's last key\n");
        std::abort();
    }
    queue(session_keys[next_key++]);
}

void power_on_with_mouse() {
    pc_power_on();
    pc_mouse_install(true);  // as in a terminal that reports the mouse
}

void BM_WholeSessionKeys(benchmark::State& state) {
    ScratchDirectory scratch;
    power_on_with_mouse();
    pc_set_input_wait(feed_session);
    for (auto _ : state) {
        next_key = 0;
        benchmark::DoNotOptimize(run_program());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * session_keys.size()));
    state.SetLabel(std::to_string(session_keys.size()) + " keys a session, items = keys");
}
BENCHMARK(BM_WholeSessionKeys);

void BM_DrawForm(benchmark::State& state) {
    power_on_with_mouse();
    for (auto _ : state) {
        draw_form();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawForm);

// One turn of the viewer: a key that moves nothing, the hint and the redraw
// of the window's ten rows. The input wait keeps the viewer turning while
// the benchmark runs, then leaves it with Left.
benchmark::State* viewer_state = nullptr;
void feed_viewer() {
    if (viewer_state->KeepRunning()) pc_queue_key('x');
    else pc_queue_extended_key(scan_left);
}

void BM_ViewerRedraw(benchmark::State& state) {
    power_on_with_mouse();
    draw_form();
    viewer_state = &state;
    pc_set_input_wait(feed_viewer);
    std::int16_t header_printed = header_not_out;
    constexpr PlanetNumber saturn = 7;
    static constexpr auto heading = cp866<4>("Иван");
    benchmark::DoNotOptimize(show_planet(header_printed, saturn, heading.c_str()));
}
BENCHMARK(BM_ViewerRedraw);

// One report as F10 makes it, header included (the first of a run), written
// out to the file at once; the file, in a scratch directory, is emptied
// every thousand reports (outside the timing) so that it does not grow.
void BM_ReportToFile(benchmark::State& state) {
    power_on_with_mouse();
    draw_form();
    form_state = FormState{};
    ScratchDirectory scratch;
    const std::string file = (scratch.path() / "gor.rep").string();
    form_state.report_file = stream_create(file.c_str());
    if (form_state.report_file == nullptr) {
        state.SkipWithError("cannot create the report file");
        return;
    }
    static constexpr auto heading = cp866<4>("Иван");
    constexpr PlanetIndex saturn = 6;
    long reports = 0;
    for (auto _ : state) {
        std::int16_t header_printed = header_not_out;
        file_report(header_printed, saturn, heading.c_str());
        if (++reports % 1000 == 0) {
            state.PauseTiming();
            stream_close(form_state.report_file);
            std::filesystem::remove(file);
            form_state.report_file = stream_create(file.c_str());
            state.ResumeTiming();
        }
    }
    stream_close(form_state.report_file);
    form_state.report_file = nullptr;
}
BENCHMARK(BM_ReportToFile);

}  // namespace

BENCHMARK_MAIN();
