// Commands run from the tests through the shell, and words quoted for it.
#pragma once

#include <string>

// Runs a command with /bin/sh and gives what it wrote on its standard output.
std::string run_command(const std::string& command);

// A word quoted for the shell: 'text', each ' in it written as '\''.
std::string shell_quoted(const std::string& text);
