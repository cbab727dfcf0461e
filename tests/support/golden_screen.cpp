// The golden files of tests/golden/, compared and read back: owns nothing
// beyond the file being read; the screens' format is described in
// golden_screen.h.
#include "tests/support/golden_screen.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace {

std::string golden_path(const std::string& name) {
    return std::string(GOR_SOURCE_DIR) + "/tests/golden/" + name;
}

}  // namespace

::testing::AssertionResult matches_golden_file(const std::string& name, const std::string& actual,
                                               const std::string& shown) {
    const std::string path = golden_path(name);
    if (const char* update = std::getenv("GOR_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << actual;
        return ::testing::AssertionSuccess() << "wrote " << path;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return ::testing::AssertionFailure() << "no golden file " << path << "; got:\n" << shown;
    std::stringstream expected;
    expected << in.rdbuf();
    if (expected.str() == actual) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "differs from " << path << "; got:\n" << shown;
}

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
    std::ifstream in(golden_path(name));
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
