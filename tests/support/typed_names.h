// The table of names typed into the first-name field (tests/typed_names.txt)
// and what the form then shows, for every front end's test of it: the
// emulated PC, gor in tmux and on a pty, GOR.EXE in DOSBox (the page's test
// reads the same file).
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

struct TypedName {
    bool pasted = false;   // the keys come in one paste, not key by key
    std::string keys;      // the tests' notation (tests/support/keys.h)
    std::string shows;     // the field's text, UTF-8
    std::string planet;    // the planet box's name, without its padding
    bool warning = false;  // the status line shows the warning while it is typed
    std::string guards;    // what the row guards against
};

std::vector<TypedName> typed_names();

// A row as a test's parameter: its keys.
inline void PrintTo(const TypedName& name, std::ostream* out) {
    *out << name.keys;
}

// The status line's warning for a key that is no letter (66 characters).
extern const std::string name_warning;

// A screen (25 rows of UTF-8 text, as a terminal or the DOS screen shows
// it) after the name was typed into the first-name field, Enter, and typed
// again into the patronymic field: the first field shows the name, its
// planet box and the main-planet box the planet, the second field the name
// being typed, and the status line the warning only where the table has one.
::testing::AssertionResult shows_the_name(const std::vector<std::string>& screen, const TypedName& name);

// The report of a session with a name, as report_of gives it, for Петpов
// typed with the Cyrillic р and with the Latin p: the Latin one names the
// person, and the two are byte for byte the same.
void expect_the_cyrillic_er_reports_as_the_latin_p(const std::function<std::string(const std::string&)>& report_of);
