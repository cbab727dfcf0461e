// The golden screens of tests/golden/ read back: owns nothing beyond the file
// being read; the file's format is described in golden_screen.h.
#include "tests/support/golden_screen.h"

#include <fstream>
#include <map>
#include <sstream>

std::vector<std::string> utf8_cells(const std::string& line) {
    std::vector<std::string> cells;
    for (std::size_t at = 0; at < line.size();) {
        const auto lead = static_cast<unsigned char>(line[at]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        cells.push_back(line.substr(at, length));
        at += length;
    }
    return cells;
}

GoldenScreen read_golden(const std::string& name) {
    std::ifstream in(std::string(GOR_SOURCE_DIR) + "/tests/golden/" + name);
    std::string line;
    GoldenScreen golden;
    std::getline(in, line);  // "# characters"
    for (int row = 0; row < 25 && std::getline(in, line); ++row) golden.characters.push_back(utf8_cells(line));
    std::getline(in, line);  // "# attributes: a=47 b=78"
    std::map<char, int> legend;
    std::istringstream words(line.substr(line.find(':') + 1));
    for (std::string word; words >> word;) legend[word[0]] = std::stoi(word.substr(2));
    for (int row = 0; row < 25 && std::getline(in, line); ++row) {
        std::vector<int> attributes;
        for (const char letter : line) attributes.push_back(legend[letter]);
        golden.attributes.push_back(attributes);
    }
    return golden;
}
