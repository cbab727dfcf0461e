// The printer on Linux: each report one job of the print spooler `lp`, found
// on PATH, that reads the report in UTF-8 with bare line feeds; the prompt and
// its answer; and the warning when lp cannot be run or refuses the job.
//
// A stand-in lp, first on PATH, saves each job it is given into a file.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/form_state.h"
#include "app/report.h"
#include "app/viewer.h"
#include "numerology/texts.h"
#include "platform/emulated/emulated_pc.h"
#include "platform/terminal/lp_printer.h"
#include "screen/vid.h"
#include "tests/support/keys.h"
#include "tests/support/scripted_pc.h"

namespace {

// The numbers count from 1 while the text tables count from 0: the moon, number 2, has its text at
// text_first[1], as ASlowLpGetsTheWholeJob uses it.
constexpr PlanetNumber moon = 2;
constexpr PlanetNumber vulcan = 11;

// These three are compared with the whole status line byte for byte once in code page 866, so the
// spaces at both ends count, and the p in the Russian words is the Latin letter: a Cyrillic one
// looks the same and fails the comparison.
const std::string viewer_hint = " Стpелки-пpосмотp текста, F9-печать на пpинтеp, F10-печать в файл ";
const std::string printer_prompt = "      Пpовеpьте готовность пpинтеpа и нажмите любую клавишу       ";
const std::string printer_warning = "             Пpинтеp недоступен, отчет не напечатан !             ";

// Binary, so that CR LF and control codes stay as written. A file that cannot be opened reads as
// an empty string, not as an error.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// A report as the file holds it (code page 866, CR LF) turned into what the
// printer must receive: UTF-8 and bare line feeds.
std::string as_printed(const std::string& file_bytes) {
    std::string printed;
    std::size_t start = 0;
    // Takes one line per round and steps over both bytes of its CR LF: "a\r\nb" gives "a\n" here,
    // with start at 3. The "b" that no CR LF ends is left for the return.
    for (std::size_t end; (end = file_bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        printed += utf8_text(file_bytes.substr(start, end - start)) + "\n";
    // The tail gets no line feed of its own; when the file ends in CR LF, the tail is empty and
    // adds nothing.
    return printed + utf8_text(file_bytes.substr(start));
}

class PrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With the default action, a write to an lp that has closed its input would kill the test
        // program; ignored, the signal leaves the write to fail with EPIPE, which the printer can
        // answer.
        std::signal(SIGPIPE, SIG_IGN);  // as the front end has it
        // The reset stands before stream_create because its power-on closes the report file; a
        // test that resets again and then needs the file must open it anew.
        script_reset(true);
        pc_set_printer(lp_printer());
        form_state = FormState{};
        form_state.report_file = stream_create("gor.rep");
        ASSERT_NE(form_state.report_file, nullptr);
        // Four letters are four bytes in code page 866 (they would be eight in UTF-8). No
        // terminator is copied, so the end of the name rests on what FormState{} left behind it.
        std::memcpy(form_state.first_name, cp866_bytes("Иван").c_str(), 4);
        form_state.first_name_planet = 8;
        planet_name(8, form_state.slot_first_name);
        form_state.year = 1990;
        // The 40 is the attribute the tests look for later under the hint and the prompt, against
        // the 78 of the warning.
        vid_fill(0, 24, 0, 1, 80, 40, ' ');
        std::filesystem::create_directory(bin_);
        std::filesystem::create_directory(jobs_);
        const char* path = std::getenv("PATH");
        // Copied into a string at once, since a later setenv may invalidate what getenv returned.
        // A PATH that is not set counts as empty.
        saved_path_ = path != nullptr ? path : "";
    }
    // The printer, the watched input, PATH and form_state outlive the fixture object, so they are
    // put back here for the next test in the same process.
    void TearDown() override {
        pc_set_printer(nullptr);
        lp_printer_watch_input(nullptr, nullptr, nullptr);
        setenv("PATH", saved_path_.c_str(), 1);
        if (form_state.report_file != nullptr) stream_close(form_state.report_file);
        form_state.report_file = nullptr;
    }

    // Puts a shell script as lp first on PATH; "$JOBS" in it is the jobs directory.
    void install_lp(const std::string& body, std::filesystem::perms perms = std::filesystem::perms::owner_all) {
        // The unnamed stream closes at the end of this statement. That matters: the script must be
        // complete before it is run, and Linux refuses to execute a file still open for writing. A
        // second call replaces the earlier script.
        std::ofstream(bin_ / "lp") << "#!/bin/sh\nJOBS='" << jobs_.string() << "'\n" << body;
        std::filesystem::permissions(bin_ / "lp", perms);
        // Built from the saved PATH, not the current one, so that repeated calls do not pile up
        // copies of bin_.
        setenv("PATH", (bin_.string() + ":" + saved_path_).c_str(), 1);
    }
    // An lp that keeps job n in jobs/job<n> and the count of its arguments in jobs/arguments<n>.
    void install_saving_lp() {
        // The script takes the first number with no job file, so emptying the jobs directory
        // starts again at job0. Its last command is cat, whose exit status becomes that of lp: 0
        // when the job was saved.
        install_lp(
            "n=0\nwhile [ -e \"$JOBS/job$n\" ]; do n=$((n + 1)); done\n"
            "echo $# > \"$JOBS/arguments$n\"\ncat > \"$JOBS/job$n\"\n");
    }
    // Works as long as install_lp has not run in the same test: bin_ is then empty, and with the
    // saved PATH left out an lp of the system is not found either.
    void path_without_lp() { setenv("PATH", bin_.string().c_str(), 1); }

    std::vector<std::string> jobs() const {
        std::vector<std::string> found;
        // Stops at the first missing number, which gives the jobs in the order they were printed.
        for (int n = 0; std::filesystem::exists(jobs_ / ("job" + std::to_string(n))); ++n)
            found.push_back(read_file(jobs_ / ("job" + std::to_string(n))));
        return found;
    }
    std::string job_arguments(int n) const { return read_file(jobs_ / ("arguments" + std::to_string(n))); }

    // A viewing in which F9 is answered with a space the given number of times.
    std::uint8_t view_and_print(PlanetNumber number, const char* heading, int reports) {
        // Two keys for one report: F9 brings the prompt, the space answers it.
        for (int i = 0; i < reports; ++i) {
            script_keys("<F9> ");
        }
        script_keys("<Esc>");
        std::uint8_t result = 0;
        // A viewer that wants more keys than scripted throws ScriptExhausted, which fails here and
        // leaves result at 0; one that ends too early leaves keys over, which the next check
        // finds.
        EXPECT_NO_THROW(result = show_planet(form_state.header_printed, number, heading));
        EXPECT_EQ(script_remaining(), 0u);
        return result;
    }

    // Must stay declared before bin_ and jobs_, whose initialisers call its path().
    ScratchDirectory directory;
    std::filesystem::path bin_ = directory.path() / "bin";
    std::filesystem::path jobs_ = directory.path() / "jobs";
    std::string saved_path_;
};

TEST_F(PrinterTest, EachReportIsOneJobOfTheFileReportInUtf8WithLineFeeds) {
    install_saving_lp();
    // Both reports come from one viewing, so the header goes with the first and the second is
    // without it.
    EXPECT_EQ(view_and_print(vulcan, form_state.first_name, 2), key_escape);
    EXPECT_FALSE(report_warning_shown());
    EXPECT_EQ(status_bytes(), cp866_bytes(viewer_hint));
    EXPECT_TRUE(status_attribute_is(40));
    const std::vector<std::string> printed = jobs();
    ASSERT_EQ(printed.size(), 2u) << "one job per report";
    EXPECT_EQ(job_arguments(0), "0\n") << "lp is given no arguments";
    EXPECT_EQ(printed[0].find('\r'), std::string::npos);
    EXPECT_NE(printed[0].find("Ш К О Л А  М И Д А Н\n"), std::string::npos);

    // The same two reports to the file, from a run with no header out yet.
    form_state.header_printed = 0;
    // One viewing for each report, so that the file can be read in between; the second report is
    // then what follows the size of the first.
    script_keys("<F10><Esc>");
    EXPECT_NO_THROW(show_planet(form_state.header_printed, vulcan, form_state.first_name));
    const std::string first_in_file = directory.read("gor.rep");
    script_keys("<F10><Esc>");
    EXPECT_NO_THROW(show_planet(form_state.header_printed, vulcan, form_state.first_name));
    const std::string second_in_file = directory.read("gor.rep").substr(first_in_file.size());
    EXPECT_EQ(printed[0], as_printed(first_in_file));
    EXPECT_EQ(printed[1], as_printed(second_in_file));
    EXPECT_TRUE(printed[1].starts_with("\n\n     Иван\n")) << "a later report is its block alone";
}

TEST_F(PrinterTest, ThePromptWaitsForAKeyOfItsOwn) {
    install_saving_lp();
    script_keys("<F9>");
    // The script runs dry while the prompt waits, and the exception leaves the prompt on the
    // screen to be examined. The tests of the warning stop the viewer in the same way.
    EXPECT_THROW(show_planet(form_state.header_printed, moon, main_heading), ScriptExhausted);
    EXPECT_EQ(status_bytes(), cp866_bytes(printer_prompt));
    EXPECT_TRUE(status_attribute_is(40)) << "the prompt writes characters only";
    EXPECT_TRUE(jobs().empty()) << "nothing is printed before the answer";
    EXPECT_EQ(form_state.header_printed, 0);

    struct Case {
        const char* fault;
        std::string answer_and_more;  // after F9
        std::uint8_t result;
    };
    // An extended key arrives as two reads, a zero and a scan code. If the prompt took just the
    // zero, the scan code would be left for the viewer: 27 from Alt+] would look like Esc and end
    // the viewing before the Up.
    const Case cases[] = {
        {"Esc as the answer must print and then end the viewing", "<Esc>", key_escape},
        {"another answer must leave the viewer running", "n<Up>", scan_up},
        {"an extended answer must be read whole, and not acted on", "<F10><Esc>", key_escape},
        {"an extended answer with scan code 27 (Alt+]) is no Esc", "<scan 27><Up>", scan_up},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // The old jobs go first, so that the count of one below is of this case alone.
        std::filesystem::remove_all(jobs_);
        std::filesystem::create_directory(jobs_);
        script_reset(true);
        script_keys("<F9>" + c.answer_and_more);
        std::uint8_t result = 0;
        EXPECT_NO_THROW(result = show_planet(form_state.header_printed, vulcan, main_heading));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(script_remaining(), 0u);
        EXPECT_EQ(pc_keyboard_queued(), 0u);
        EXPECT_EQ(jobs().size(), 1u);
    }
    EXPECT_EQ(directory.read("gor.rep"), "") << "an extended answer F10 is no F10";
}

TEST_F(PrinterTest, NoLpOnPathWarnsAndTheViewerGoesOn) {
    path_without_lp();
    script_keys("<F9> ");
    EXPECT_THROW(show_planet(form_state.header_printed, moon, main_heading), ScriptExhausted);
    EXPECT_EQ(status_bytes(), cp866_bytes(printer_warning));
    EXPECT_TRUE(status_attribute_is(78));
    EXPECT_EQ(form_state.header_printed, 0) << "the header went nowhere and is kept";

    // The second round goes one key past the warning: Down must bring the hint back, with its
    // attribute, before Esc ends the viewing.
    script_reset(true);
    script_keys("<F9> <Down><Esc>");
    EXPECT_NO_THROW(EXPECT_EQ(show_planet(form_state.header_printed, moon, main_heading), key_escape));
    EXPECT_EQ(status_bytes(), cp866_bytes(viewer_hint)) << "the hint is back after the next key";
    EXPECT_TRUE(status_attribute_is(40));
}

TEST_F(PrinterTest, AJobThatLpDoesNotTakeWarns) {
    struct Case {
        const char* fault;
        std::string body;
        std::filesystem::perms perms;
    };
    const auto executable = std::filesystem::perms::owner_all;
    const auto not_executable = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    // The cases differ in where the failure shows: in the exit status after or without reading, in
    // death by a signal, or in lp not starting at all. All must end in the same warning.
    const Case cases[] = {
        {"lp refusing the job after reading it", "cat > /dev/null\nexit 1\n", executable},
        {"lp refusing without reading", "exit 1\n", executable},
        {"lp whose program could not be run", "cat > /dev/null\nexit 127\n", executable},
        {"lp killed", "cat > /dev/null\nkill -9 $$\n", executable},
        {"an lp on PATH that cannot be executed", "cat > /dev/null\n", not_executable},
    };
    // header_printed is not reset between the cases. It stays 0 because no job is taken, and the
    // report to the file at the end depends on that.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        script_reset(true);
        // Wipes the warning of the case before, so that the text and the 78 checked below come
        // from this one.
        vid_fill(0, 24, 0, 1, 80, 40, ' ');
        install_lp(c.body, c.perms);
        script_keys("<F9> ");
        EXPECT_THROW(show_planet(form_state.header_printed, moon, main_heading), ScriptExhausted);
        EXPECT_TRUE(report_warning_shown());
        EXPECT_EQ(status_bytes(), cp866_bytes(printer_warning));
        EXPECT_TRUE(status_attribute_is(78));
        EXPECT_EQ(form_state.header_printed, 0) << "a header that was not printed goes with the next report";
        EXPECT_TRUE(pc_print_failure_unseen()) << "no key was read since";
    }
    // The next report, to the file, carries it.
    script_reset(true);
    form_state.report_file = stream_create("gor.rep");  // the power on closed it
    script_keys("<F10><Esc>");
    EXPECT_NO_THROW(show_planet(form_state.header_printed, moon, main_heading));
    EXPECT_FALSE(pc_print_failure_unseen()) << "a key was read after the warning";
    EXPECT_TRUE(directory.read("gor.rep").starts_with("\r\n" + std::string(30, ' ') + cp866_bytes("Ш К О Л А")));
    EXPECT_EQ(form_state.header_printed, 1);
}

// An lp that never ends is given up after its time and ended; the viewer
// goes on. The time is shortened here, as lp_printer() lets a caller.
TEST_F(PrinterTest, AnLpThatNeverEndsIsGivenUpAndEnded) {
    // Short for the test's sake, yet long enough for the shell to write its process id, which is
    // read back below.
    constexpr long limit_ms = 300;
    pc_set_printer(lp_printer(limit_ms));
    install_lp("echo $$ > \"$JOBS/pid\"\nexec sleep 1000\n");
    script_keys("<F9> ");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(show_planet(form_state.header_printed, moon, main_heading), ScriptExhausted);
    // The printer counts whole milliseconds, so its deadline may fall up to
    // one before the limit measured here.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(limit_ms - 1))
        << "the job was given up before its time";
    EXPECT_EQ(status_bytes(), cp866_bytes(printer_warning));
    EXPECT_EQ(form_state.header_printed, 0);
    // exec keeps the process id, so the number the shell wrote is that of the sleep itself.
    const pid_t spooler = std::stoi(read_file(jobs_ / "pid"));
    // Signal 0 sends nothing and just asks whether the process exists. An ended but unreaped child
    // still answers 0, so a failure here proves the reaping too.
    EXPECT_NE(kill(spooler, 0), 0) << "lp was ended and reaped";
    EXPECT_EQ(std::string(lp_printer_failure()), "lp не принял задание вовремя");
}

// Keys typed while lp is waited for, from a pipe standing in for the
// terminal: they are queued in order, and the Esc among them gives the job
// up, ends lp, and then ends the viewing. The warning was never seen: its
// keys were typed before it showed.
int typed_keys = -1;

bool read_typed_keys() {
    unsigned char bytes[64];
    // On end of file or an error count is 0 or -1, the loop does not run, and the answer is that
    // no Esc was typed.
    const ssize_t count = read(typed_keys, bytes, sizeof bytes);
    bool escape = false;
    for (ssize_t i = 0; i < count; ++i) {
        // The Esc is queued like any other key, and the loop goes on after it: the return value
        // gives up the print, while the queued Esc is what later ends the viewing.
        pc_queue_key(bytes[i]);
        escape = escape || bytes[i] == key_escape;
    }
    return escape;
}

TEST_F(PrinterTest, AnEscTypedWhileLpIsWaitedForGivesThePrintUp) {
    install_lp("echo $$ > \"$JOBS/pid\"\nexec sleep 1000\n");
    int typed[2] = {-1, -1};
    ASSERT_EQ(pipe(typed), 0);
    typed_keys = typed[0];
    lp_printer_watch_input([] { return typed_keys; }, read_typed_keys, nullptr);
    // Typed once lp runs.
    std::thread typist([&] {
        // Waits up to 500 times 5 ms, 2.5 s, for the process id file, so that the keys fall into
        // the wait for lp and not before it.
        for (int i = 0; i < 500 && !std::filesystem::exists(jobs_ / "pid"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        [[maybe_unused]] const ssize_t written = write(typed[1], "x\x1b", 2);
    });
    // No Esc is scripted, so a result of key_escape can come only from the pipe.
    script_keys("<F9> ");
    std::uint8_t result = 0;
    EXPECT_NO_THROW(result = show_planet(form_state.header_printed, moon, main_heading));
    // The thread uses typed and jobs_ and must be joined before the test can return: destroying a
    // joinable std::thread ends the program. Hence no ASSERT between its start and this line.
    typist.join();
    EXPECT_EQ(result, key_escape) << "the Esc typed during the print ends the viewing";
    EXPECT_EQ(script_remaining(), 0u);
    EXPECT_EQ(pc_keyboard_queued(), 0u) << "x and Esc were read, nothing more";
    EXPECT_EQ(std::string(lp_printer_failure()), "печать отменена клавишей Esc");
    EXPECT_EQ(form_state.header_printed, 0) << "the print was not taken";
    EXPECT_TRUE(pc_print_failure_unseen()) << "only keys typed before the warning were read";
    const pid_t spooler = std::stoi(read_file(jobs_ / "pid"));
    EXPECT_NE(kill(spooler, 0), 0) << "lp was ended and reaped";
    close(typed[0]);
    close(typed[1]);
}

TEST_F(PrinterTest, ASlowLpGetsTheWholeJob) {
    install_lp("sleep 0.3\ncat > \"$JOBS/job0\"\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(view_and_print(moon, main_heading, 1), key_escape);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(report_warning_shown());
    ASSERT_EQ(jobs().size(), 1u);
    // Index 30 from the start of the moon's text is its 31st line.
    EXPECT_TRUE(jobs()[0].ends_with(utf8_text(text_lines[text_first[1] + 30].c_str()) + "\n"))
        << "the job ends with the text's last line";
    EXPECT_GE(elapsed, std::chrono::milliseconds(300)) << "the report ends when lp has taken the job";
}

TEST_F(PrinterTest, LpSaysNothingOnTheTerminal) {
    install_lp("echo 'request id is lp-1 (1 file(s))'\necho 'lp: a message' >&2\ncat > /dev/null\n");
    const std::filesystem::path captured = directory.path() / "captured";
    // Text still buffered would otherwise be written after the switch and land in the captured
    // file.
    std::fflush(stdout);
    std::fflush(stderr);
    const int saved_out = dup(STDOUT_FILENO);
    const int saved_err = dup(STDERR_FILENO);
    const int capture = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(capture, STDOUT_FILENO);
    dup2(capture, STDERR_FILENO);
    close(capture);
    script_keys("<F9> <Esc>");
    std::uint8_t result = 0;
    // Caught by hand and checked after the descriptors are back: a failure reported here by a
    // gtest macro would itself go into the captured file.
    try {
        result = show_planet(form_state.header_printed, moon, main_heading);
    } catch (const ScriptExhausted&) {
    }
    dup2(saved_out, STDOUT_FILENO);
    dup2(saved_err, STDERR_FILENO);
    close(saved_out);
    close(saved_err);
    EXPECT_EQ(result, key_escape);
    EXPECT_FALSE(report_warning_shown());
    EXPECT_EQ(read_file(captured), "");
}

// The printer stream itself: a job whose lp has gone away answers EPIPE.
TEST_F(PrinterTest, AWriteToAnLpThatClosedItsInputFails) {
    // The file closed is made after the input is shut, as the sign that a write must now fail; the
    // sleep keeps lp running meanwhile.
    install_lp("exec 0<&-\n: > \"$JOBS/closed\"\nsleep 1\nexit 0\n");
    Stream* printer = stream_printer();
    ASSERT_NE(printer, nullptr);
    // Up to 5 s. A write made before lp has shut its input could still fit into the pipe and
    // succeed.
    for (int i = 0; i < 500 && !std::filesystem::exists(jobs_ / "closed"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(jobs_ / "closed"));
    EXPECT_EQ(stream_print(printer, "%s\n", "lost"), -1);
    EXPECT_EQ(stream_print(printer, "more"), -1) << "a failed job stays failed";
    EXPECT_EQ(stream_flush(printer), -1) << "even though lp exits with 0";
    EXPECT_EQ(stream_print(printer, "after"), -1) << "the job is over";
}

TEST_F(PrinterTest, ThePrinterStreamConvertsCodePage866AndKeepsControlCodes) {
    install_saving_lp();
    Stream* printer = stream_printer();
    ASSERT_NE(printer, nullptr);
    // The result counts code page 866 bytes, not the UTF-8 ones sent: 17 characters and the line
    // feed make 18.
    EXPECT_EQ(stream_print(printer, "%s\n", cp866_bytes("Пpинтеp ┌─┐ Ё ё №").c_str()), 18);
    EXPECT_EQ(stream_print(printer, "%s", "\x0C\x1B\x7F\xFF"), 4);
    // The flush ends the job and waits for lp, so the saved file is complete when it is read next.
    EXPECT_EQ(stream_flush(printer), 0);
    ASSERT_EQ(jobs().size(), 1u);
    // Form feed and Esc pass unchanged, while 7F and FF are converted as characters of the code
    // page, to the house sign and the no-break space.
    EXPECT_EQ(jobs()[0], "Пpинтеp ┌─┐ Ё ё №\n\x0C\x1B⌂\u00A0");
}

}  // namespace
