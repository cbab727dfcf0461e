// Reads tests/typed_names.txt: one name a line, its columns between " | ".
#include "tests/support/typed_names.h"

#include <fstream>
#include <stdexcept>

const std::string name_warning = "                 Пеpейдите на pусский шpифт !                     ";

namespace {

std::vector<std::string> columns_of(const std::string& line) {
    std::vector<std::string> columns;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = line.find(" | ", start);
        columns.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) return columns;
        start = bar + 3;
    }
}

}  // namespace

std::vector<TypedName> typed_names() {
    std::ifstream file(std::string(GOR_SOURCE_DIR) + "/tests/typed_names.txt");
    if (!file) throw std::runtime_error("tests/typed_names.txt cannot be read");
    std::vector<TypedName> names;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> columns = columns_of(line);
        if (columns.size() != 6 || (columns[0] != "typed" && columns[0] != "pasted") ||
            (columns[4] != "letters" && columns[4] != "warning"))
            throw std::runtime_error("tests/typed_names.txt: a line not of the table: " + line);
        names.push_back(
            TypedName{columns[0] == "pasted", columns[1], columns[2], columns[3], columns[4] == "warning", columns[5]});
    }
    if (names.empty()) throw std::runtime_error("tests/typed_names.txt holds no names");
    return names;
}
