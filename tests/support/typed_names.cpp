// Reads tests/typed_names.txt (one name a line, its columns between " | ")
// and checks a screen against a row of it.
#include "tests/support/typed_names.h"

#include <fstream>
#include <stdexcept>

#include "tests/support/text.h"

// Loads the table of typed names and compares screens with its rows. typed_names splits the lines
// into columns and throws on one that does not fit; shows_the_name cuts fixed cells out of a
// screen and compares them with padded text, counting characters, not bytes. The spaces in
// name_warning matter, as it is compared whole with 66 cells.
const std::string name_warning = "                 Пеpейдите на pусский шpифт !                     ";

namespace {

std::vector<std::string> columns_of(const std::string& line) {
    std::vector<std::string> columns;
    std::size_t start = 0;
    for (;;) {
        // "a | b" has its bar at 1, giving "a", and the next column starts at 4. An empty column
        // stays as "", so the count of columns holds.
        const std::size_t bar = line.find(" | ", start);
        columns.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) return columns;
        start = bar + 3;
    }
}

// count characters of a row of text from column first on.
std::string cells_of_row(const std::string& row, int first, int count) {
    std::string text;
    std::size_t at = 0;
    // Columns are found by decoding from the row's start, as UTF-8 has no fixed width. Past the
    // row's end come spaces, so a row with its trailing blanks trimmed still matches padded text.
    for (int column = 0; column < first + count; ++column) {
        const std::size_t start = at;
        if (at < row.size()) next_code_point(row, at);
        if (column >= first) text += at > start ? row.substr(start, at - start) : " ";
    }
    return text;
}

}  // namespace

std::vector<TypedName> typed_names() {
    std::ifstream file(std::string(GOR_SOURCE_DIR) + "/tests/typed_names.txt");
    if (!file) throw std::runtime_error("tests/typed_names.txt cannot be read");
    std::vector<TypedName> names;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> columns = columns_of(line);
        // The two word columns are checked here because below they become booleans, where a
        // misspelt word would silently read as false.
        if (columns.size() != 6 || (columns[0] != "typed" && columns[0] != "pasted") ||
            (columns[4] != "letters" && columns[4] != "warning"))
            throw std::runtime_error("tests/typed_names.txt: a line not of the table: " + line);
        names.push_back(
            TypedName{columns[0] == "pasted", columns[1], columns[2], columns[3], columns[4] == "warning", columns[5]});
    }
    if (names.empty()) throw std::runtime_error("tests/typed_names.txt holds no names");
    return names;
}

// What the screen must show for a name typed by the table's protocol.
::testing::AssertionResult shows_the_name(const std::vector<std::string>& screen, const TypedName& name) {
    if (screen.size() < 25) return ::testing::AssertionFailure() << "no whole screen";
    const std::string field = padded_to(name.shows, 32);
    // One leading space and up to ten characters of the name fill the 11 cells.
    const std::string slot = padded_to(" " + name.planet, 11);
    auto failure = [&](const char* what) {
        auto result = ::testing::AssertionFailure() << what << "; the screen:\n";
        for (const std::string& row : screen) result << row << "\n";
        return result;
    };
    if (cells_of_row(screen[3], 9, 32) != field) return failure("the first-name field");
    if (cells_of_row(screen[3], 44, 11) != slot) return failure("the name's planet");
    if (cells_of_row(screen[5], 63, 11) != slot) return failure("the main planet");
    if (cells_of_row(screen[5], 9, 32) != field) return failure("the patronymic field, being typed");
    // Fails both ways: when the warning is missing and when it shows without being due.
    if ((cells_of_row(screen[24], 8, 66) == name_warning) != name.warning)
        return failure(name.warning ? "no warning" : "a warning");
    return ::testing::AssertionSuccess();
}

void expect_the_cyrillic_er_reports_as_the_latin_p(const std::function<std::string(const std::string&)>& report_of) {
    const std::string cyrillic = report_of("Пет\u0440ов");
    const std::string latin = report_of("Петpов");
    // Comes before the comparison, since two reports that both lack the person could still be
    // equal.
    ASSERT_NE(latin.find(cp866_bytes("Петpов")), std::string::npos) << "the report names the person";
    EXPECT_TRUE(cyrillic == latin) << "typed with the Cyrillic р (" << cyrillic.size() << " bytes):\n"
                                   << utf8_text(cyrillic) << "with the Latin p (" << latin.size() << " bytes)";
}
