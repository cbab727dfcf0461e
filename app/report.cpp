// The report: the header, with the title and the summary of the form, once
// in a run for both destinations together, and the block of the planet being
// viewed with every report. Each record is one formatted print; the printer
// and the report file get the same bytes, apart from the line ends their
// streams write.
//
// A report goes out at once: the file's stream is flushed after each report,
// so the report is in "gor.rep" while the program still runs, and a print job
// ends with its report. A report that did not reach its destination says so
// with a warning on the status line.
//
// The header counts as written only once a report carrying it has reached
// its destination: a printer that could not be reached or did not take the
// job, a report file that is not there or refused the report, leave it for
// the next report. A report that the file's stream keeps until the disk has
// room again is ahead of every later report in the file: the file's later
// reports do not repeat the header, but a printed one still carries it until
// the file has taken it.
#include "app/report.h"

#include "app/form_state.h"
#include "app/report_records.h"
#include "app/status.h"
#include "app/title.h"
#include "numerology/texts.h"
#include "platform/cp866.h"
#include "screen/vid.h"

namespace {

constexpr auto printer_prompt = cp866<66>("      Пpовеpьте готовность пpинтеpа и нажмите любую клавишу       ");
constexpr auto printer_warning = cp866<66>("             Пpинтеp недоступен, отчет не напечатан !             ");
constexpr auto file_warning = cp866<66>("                Файл gor.rep не удалось записать !                ");

// Whether a print of the report being written failed.
bool print_failed = false;
// Whether the last report left its warning on the status line.
bool warning_shown = false;

// A print answers a negative count when its stream failed.
void note_print(int result) {
    if (result < 0) print_failed = true;
}

// H1 to H29: the title lines and the form's summary, as the form stands now.
void write_header(Stream* stream) {
    const FormState& form = form_state;
    note_print(stream_print(stream, record_h1.c_str(), title_lines[0]));
    for (std::int16_t line = 2; line <= title_line_count; ++line)
        note_print(stream_print(stream, record_title.c_str(), title_lines[line - 1]));
    note_print(stream_print(stream, record_h19.c_str()));
    note_print(stream_print(stream, record_h20.c_str(), form.first_name, form.slot_first_name.text));
    note_print(stream_print(stream, record_h21.c_str()));
    note_print(
        stream_print(stream, record_h22.c_str(), form.patronymic, form.slot_patronymic.text, form.slot_main.text));
    note_print(stream_print(stream, record_h23.c_str()));
    note_print(stream_print(stream, record_h24.c_str(), form.surname, form.slot_surname.text));
    note_print(stream_print(stream, record_h25.c_str()));
    note_print(stream_print(stream, record_h26.c_str(), form.day, form.month, form.year, form.hour));
    note_print(stream_print(stream, record_h27.c_str()));
    note_print(stream_print(stream, record_h28.c_str(), form.slot_birth.text));
    note_print(stream_print(stream, record_h29.c_str()));
}

// Ends a report: shows the warning when it did not get through.
void finish_report(bool delivered, const char* warning) {
    warning_shown = !delivered;
    if (!delivered) show_warning(warning);
}

}  // namespace

// The header when the report carries it; then B1, the heading, and B2 for
// each line of the text, its title first.
void write_report(Stream* stream, bool with_header, PlanetIndex planet, const char* heading) {
    if (with_header) write_header(stream);
    note_print(stream_print(stream, record_b1.c_str(), heading));
    const std::int16_t first = text_first[planet];
    for (std::int16_t line = 0; line < text_count[planet]; ++line)
        note_print(stream_print(stream, record_b2.c_str(), text_lines[first + line].c_str()));
}

// The answer is read before anything is sent, with the console's own read, so
// the mouse does not answer; both bytes of an extended key are read. A
// printer that cannot be reached at all gets nothing.
std::uint8_t print_report(std::int16_t& header_printed, PlanetIndex planet, const char* heading) {
    vid_puts(0, status_row, status_column, printer_prompt.c_str());
    std::uint8_t answer = console_read_key();
    // An extended answer is read whole and is no answer of its own: a scan
    // code of 27 is no Esc here either, as everywhere on the form.
    if (answer == 0) console_read_key();
    print_failed = false;
    bool delivered = false;
    Stream* printer = stream_printer();
    if (printer != nullptr) {
        write_report(printer, header_printed != header_reached, planet, heading);
        delivered = stream_flush(printer) == 0 && !print_failed;
    }
    if (delivered) header_printed = header_reached;
    finish_report(delivered, printer_warning.c_str());
    return answer;
}

// A report file that was never created gets nothing. A report that the
// stream refused is not in the file and never will be; one whose flush
// failed waits in the stream for room, ahead of every later report.
void file_report(std::int16_t& header_printed, PlanetIndex planet, const char* heading) {
    print_failed = false;
    bool delivered = false;
    Stream* file = form_state.report_file;
    if (file != nullptr) {
        const bool with_header = header_printed == header_not_out;
        write_report(file, with_header, planet, heading);
        delivered = stream_flush(file) == 0 && !print_failed;
        if (delivered) header_printed = header_reached;
        else if (with_header && !print_failed) header_printed = header_waits_in_file;
    }
    finish_report(delivered, file_warning.c_str());
}

// Read by the viewer, which keeps the warning until the next key.
bool report_warning_shown() {
    return warning_shown;
}
