// A golden screen file of tests/golden/, read back for the end-to-end tests:
// 25 rows of characters, then 25 rows of attribute letters with a legend.
#pragma once

#include <string>
#include <vector>

struct GoldenScreen {
    std::vector<std::vector<std::string>> characters;  // UTF-8 per cell
    std::vector<std::vector<int>> attributes;
};

// The UTF-8 characters of a line, one string each.
std::vector<std::string> utf8_cells(const std::string& line);

// Reads tests/golden/<name>.
GoldenScreen read_golden(const std::string& name);
