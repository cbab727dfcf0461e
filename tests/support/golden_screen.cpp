// The golden files of tests/golden/, compared and read back: owns nothing
// beyond the file being read; the screens' format is described in
// golden_screen.h.
#include "tests/support/golden_screen.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/terminal/palette.h"

namespace {

// The root is the GOR_SOURCE_DIR macro, fixed when the tests are built. Comparing, updating and
// read_golden all build their path here, so a golden just written is the one read next.
std::string golden_path(const std::string& name) {
    return std::string(GOR_SOURCE_DIR) + "/tests/golden/" + name;
}

}  // namespace

::testing::AssertionResult matches_golden_file(const std::string& name, const std::string& actual,
                                               const std::string& shown) {
    const std::string path = golden_path(name);
    // Only the exact value 1 switches to writing; unset, empty or "true" still compares.
    if (const char* update = std::getenv("GOR_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1") {
        // Binary mode on both the write and the read keeps line ends as they are, since the
        // comparison below is byte for byte.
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
        // The lead byte alone gives the length: Cyrillic я is D1 8F, and D1 is at least C0 but
        // below E0, so 2 bytes. Anything below C0 counts as a cell of one byte.
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // substr stops at the end of the line, so a character cut short there gives a shorter last
        // cell and the loop ends.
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
    // The row count is tested before getline: after 25 rows no further line is taken, which leaves
    // the legend line for the next read.
    for (int row = 0; row < 25 && std::getline(in, line); ++row) golden.characters.push_back(utf8_cells(line));
    std::getline(in, line);  // "# attributes: a=47 b=78"
    std::map<char, int> legend;
    std::istringstream words(line.substr(line.find(':') + 1));
    // For "a=47" the key is word[0], 'a', and the decimal number starts after the two characters
    // "a=".
    for (std::string word; words >> word;) legend[word[0]] = std::stoi(word.substr(2));
    for (int row = 0; row < 25 && std::getline(in, line); ++row) {
        std::vector<int> attributes;
        for (const char letter : line) attributes.push_back(legend[letter]);
        golden.attributes.push_back(attributes);
    }
    return golden;
}

TerminalCell golden_terminal_cell(int attribute, int colours) {
    TerminalCell cell;
    // Attribute 78 is 4E in hex: foreground 14, background 4. The top bit is masked off, so a
    // background is never above 7.
    const int foreground = attribute & 15, background = (attribute >> 4) & 7;
    if (colours >= 256) {
        cell.foreground = cga_to_xterm256(foreground);
        cell.background = cga_to_xterm256(background);
    } else if (colours >= 16) {
        // Bit 3 marks a bright foreground and moves it to 8-15; the background needs no such step,
        // having only three bits.
        cell.foreground = cga_to_ansi(foreground) + ((foreground & 8) ? 8 : 0);
        cell.background = cga_to_ansi(background);
    } else {
        cell.foreground = cga_to_ansi(foreground);
        cell.background = cga_to_ansi(background);
        // With 8 colours brightness has no number of its own, so bold carries it.
        cell.bold = (foreground & 8) != 0;
    }
    return cell;
}

::testing::AssertionResult terminal_shows_golden(const TerminalScreen& screen, const GoldenScreen& golden,
                                                 int colours) {
    if (screen.size() < 25) return ::testing::AssertionFailure() << "only " << screen.size() << " rows";
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            // Cells the capture left out are held only to being blank in the golden; their colours
            // are not compared.
            if (static_cast<std::size_t>(column) >= screen[row].size()) {
                if (golden.characters[row][column] != " ")
                    return ::testing::AssertionFailure() << "row " << row << " ends at " << column;
                continue;
            }
            const TerminalCell& cell = screen[row][column];
            // The golden is indexed without a check, so it must hold 25 rows of at least 80
            // characters and attributes.
            const TerminalCell wanted = golden_terminal_cell(golden.attributes[row][column], colours);
            const bool blank = cell.text == " ";
            if (cell.text != golden.characters[row][column] || cell.background != wanted.background ||
                (!blank && (cell.foreground != wanted.foreground || cell.bold != wanted.bold)))
                return ::testing::AssertionFailure()
                       << "cell " << row << "," << column << ": \"" << cell.text << "\" " << cell.foreground
                       << (cell.bold ? " bold" : "") << " on " << cell.background << ", expected \""
                       << golden.characters[row][column] << "\" " << wanted.foreground << (wanted.bold ? " bold" : "")
                       << " on " << wanted.background;
        }
    }
    return ::testing::AssertionSuccess();
}
