// Start and end of the run. The report file is created before anything is
// shown and stays open until the very end; the exit status is what its close
// answers, so a report that could not be written out is not reported as
// success.
#include "app/program.h"

#include "app/dates.h"
#include "app/form.h"
#include "app/form_state.h"
#include "app/navigation.h"
#include "app/title.h"
#include "platform/cp866.h"
#include "platform/pc.h"
#include "screen/display.h"
#include "screen/keys.h"

namespace {

constexpr auto report_file_name = cp866<7>("gor.rep");
constexpr auto main_heading_text = cp866<15>("Главная планета");
constexpr auto birth_heading_text = cp866<14>("Вpемя pождения");

// Waits for one key at the title; an extended key's second byte is read too,
// so that nothing of it is left for the form.
void wait_for_title_key() {
    if (console_read_key() == 0) console_read_key();
}

}  // namespace

FormState form_state;
const char* const main_heading = main_heading_text.c_str();
const char* const birth_heading = birth_heading_text.c_str();

namespace {

// Everything the run keeps starts as the program is loaded, also when one
// process runs the program more than once (as the tests do).
void start_state() {
    form_state = FormState{};
    key_reader_start();
    dates_start();
}

}  // namespace

int run_program() {
    start_state();
    // A report file that cannot be created leaves report_file null: the run
    // goes on, and the report to file says it could not be written.
    form_state.report_file = stream_create(report_file_name.c_str());
    vid_cursor_shape(cursor_hidden_first_line, cursor_hidden_last_line);
    draw_title();
    wait_for_title_key();
    console_clear_screen();
    draw_form();
    vid_set_page(0);
    run_form();

    console_clear_screen();
    vid_cursor_shape(cursor_end_first_line, cursor_end_last_line);
    return stream_close(form_state.report_file);
}
