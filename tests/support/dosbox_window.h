// GOR.EXE in a DOSBox window on a virtual X display of its own (Xvfb),
// typed at with real keystrokes (xdotool): through DOSBox's keyboard, the
// BIOS and DOS, with the Russian layout of keyb ru 866, as a user types.
// KEYRUN.COM (tests/dos/keyrun.S) runs GOR.EXE in the window and records the
// screen at each key read into KEYRUN.OUT. Everything started is stopped
// when the object goes, so that nothing outlives the test.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/keys.h"

// A program in a process group of its own, stopped (the whole group) when
// the object goes.
class ProcessGroup {
public:
    // Starts argv with the given variables added to the environment, its
    // output into log; keep_fd stays open in the child.
    ProcessGroup(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const std::filesystem::path& log, int keep_fd = -1);
    ProcessGroup(const ProcessGroup&) = delete;
    ProcessGroup& operator=(const ProcessGroup&) = delete;
    ~ProcessGroup() { stop(); }

    bool started() const { return pid_ > 0; }
    // True when the program ended within the limit; its wait status is kept.
    bool wait_for_exit(std::chrono::milliseconds limit);
    int exit_status() const;
    void stop();

private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
};

// The keyboard and mouse of an X display, through xdotool, every call bounded.
class XDisplay {
public:
    XDisplay(std::string name, std::filesystem::path directory);

    // Runs xdotool with the arguments; true when it succeeded, with the first
    // line of its output.
    bool xdotool(const std::vector<std::string>& arguments, std::string* output = nullptr);
    // Types keys written in the tests' one notation: Cyrillic letters in the
    // Russian layout, everything else (the Latin p, digits) in the Latin one,
    // each named key as X's own key; false when xdotool failed or a step has
    // no X key (a mouse event, <^Name>). pause comes after each step.
    bool type(const std::string& keys, std::chrono::milliseconds pause = std::chrono::milliseconds(0));

private:
    bool type_text(const std::string& text);

    std::string name_;
    std::filesystem::path directory_;
    bool russian_ = false;
};

// Xvfb, and DOSBox in a window on it running KEYRUN GOR.EXE in a directory.
class DosboxWindow {
public:
    static constexpr int timeout_seconds = 30;  // DOSBox is ended after this

    // The first of dosbox, Xvfb and xdotool that is not installed, or "".
    static std::string missing_tool();

    DosboxWindow() = default;
    DosboxWindow(const DosboxWindow&) = delete;
    DosboxWindow& operator=(const DosboxWindow&) = delete;
    ~DosboxWindow();

    // Copies GOR.EXE and KEYRUN.COM from programs into directory and starts
    // it all; succeeds once the window runs GOR.EXE and has the focus, with
    // the Russian layout loaded and GOR.EXE reading the keyboard.
    ::testing::AssertionResult start(const std::filesystem::path& programs, const std::filesystem::path& directory);
    // Waits for GOR.EXE, KEYRUN and DOSBox to end, and stops Xvfb.
    ::testing::AssertionResult wait_for_the_end();
    // Whether DOSBox ended by itself, with status 0, once it ended.
    ::testing::AssertionResult ended_by_itself() const;

    XDisplay& display() { return *display_; }
    const std::string& window() const { return window_; }

private:
    std::string log(const std::string& name) const;

    std::filesystem::path directory_;
    int display_lock_ = -1;
    std::unique_ptr<ProcessGroup> xvfb_;
    std::unique_ptr<XDisplay> display_;
    std::unique_ptr<ProcessGroup> dosbox_;
    std::string window_;
};
