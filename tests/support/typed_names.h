// The table of names typed into the first-name field (tests/typed_names.txt)
// and what the form then shows, for every front end's test of it: the
// emulated PC, gor in tmux and on a pty, GOR.EXE in DOSBox (the page's test
// reads the same file).
#pragma once

#include <string>
#include <vector>

struct TypedName {
    bool pasted = false;   // the keys come in one paste, not key by key
    std::string keys;      // the tests' notation (tests/support/keys.h)
    std::string shows;     // the field's text, UTF-8
    std::string planet;    // the planet box's name, without its padding
    bool warning = false;  // the status line shows the warning while it is typed
    std::string guards;    // what the row guards against
};

std::vector<TypedName> typed_names();

// The status line's warning for a key that is no letter (66 characters).
extern const std::string name_warning;
