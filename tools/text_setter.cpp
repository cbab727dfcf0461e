// The text setter: reading paragraphs, Russian hyphenation, and setting the
// paragraphs flush to both edges of the catalogue's 71 columns.
//
// The line breaks of a paragraph are chosen together (a shortest path over
// every place a line may end), so that the doubled spaces spread evenly and
// hyphens stay rare; a place is a word end, a point inside a word that the
// hyphenation patterns allow, or the hyphen of a compound word.

#include "tools/text_setter.h"

#include <hyphen.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <sstream>

#include "platform/cp866.h"

// libhyphen keeps a few bytes of every dictionary it loads until exit; a build
// with the leak sanitizer must not fail on them, neither when the setter runs
// in the build nor in its test.
extern "C" const char* __lsan_default_suppressions() { return "leak:libhyphen.so\n"; }

namespace text_setter {

namespace {

constexpr char32_t small_er = U'\u0440';  // Cyrillic small р
constexpr char32_t latin_small_p = U'p';

bool is_cyrillic_letter(char32_t c) {
    return (c >= U'\u0410' && c <= U'\u044F') || c == U'\u0401' || c == U'\u0451';
}

bool is_latin_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

char32_t to_lower(char32_t c) {
    if (c >= U'\u0410' && c <= U'\u042F') return c + 0x20;
    if (c == U'\u0401') return U'\u0451';
    return c;
}

bool is_vowel(char32_t c) {
    static const std::u32string vowels = U"аеёиоуыэюя";
    return vowels.find(to_lower(c)) != std::u32string::npos;
}

// A line may never start with these: they belong to the syllable before.
bool may_not_start_a_line(char32_t c) {
    static const std::u32string letters = U"ьъйы";
    return letters.find(to_lower(c)) != std::u32string::npos;
}

// KOI8-R code of a small Cyrillic letter (the dictionary's encoding); ё is
// hyphenated as е, which the patterns know.
unsigned char koi8r_of_small_letter(char32_t c) {
    static const std::u32string order = U"юабцдефгхийклмнопярстужвьызшэщчъ";
    if (c == U'\u0451') c = U'е';
    const std::size_t at = order.find(c);
    return at == std::u32string::npos ? 0 : static_cast<unsigned char>(0xC0 + at);
}

// Where a token may be broken: before token[at]; adds_hyphen is false for a
// break after a compound word's own hyphen.
struct Break {
    std::size_t at = 0;
    bool adds_hyphen = true;
};

struct Token {
    std::u32string text;
    std::vector<Break> breaks;  // ascending by at
    bool glued = false;         // no letter or digit (a dash): never starts a line
    bool short_word = false;    // a one-letter word, not to be left at a line end
};

std::string quoted(const std::u32string& word) {
    std::string text = to_utf8(word);
    text.insert(text.begin(), '"');
    text.push_back('"');
    return text;
}

Token make_token(const std::u32string& word, const Hyphenator& hyphenator, int source_line,
                 std::vector<std::string>& errors) {
    Token token;
    token.text = word;
    bool has_cyrillic = false;
    bool has_latin = false;
    std::size_t letters = 0;
    for (char32_t c : word) {
        has_cyrillic = has_cyrillic || is_cyrillic_letter(c);
        has_latin = has_latin || is_latin_letter(c);
        if (is_cyrillic_letter(c) || is_latin_letter(c) || is_digit(c)) ++letters;
    }
    token.glued = letters == 0;
    token.short_word = letters == 1 && has_cyrillic;
    if (has_cyrillic && has_latin) {
        errors.push_back("line " + std::to_string(source_line) + ": the word " + quoted(word) +
                         " mixes Latin and Cyrillic letters (write the Cyrillic р; the setter "
                         "turns it into the Latin p)");
        return token;
    }
    // Each run of Cyrillic letters is hyphenated on its own; the hyphen of a
    // compound word ("кто-нибудь") is a break of its own that adds nothing.
    std::size_t at = 0;
    while (at < word.size()) {
        if (!is_cyrillic_letter(word[at])) {
            if (word[at] == U'-' && at > 0 && at + 1 < word.size() && is_cyrillic_letter(word[at - 1]) &&
                is_cyrillic_letter(word[at + 1]))
                token.breaks.push_back({at + 1, false});
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < word.size() && is_cyrillic_letter(word[end])) ++end;
        for (std::size_t k : hyphenator.break_points(word.substr(at, end - at)))
            token.breaks.push_back({at + k, true});
        at = end;
    }
    std::sort(token.breaks.begin(), token.breaks.end(),
              [](const Break& a, const Break& b) { return a.at < b.at; });
    return token;
}

// One line of a paragraph as chosen: tokens [first_token, end_token), the
// first from first_offset, and when end_offset > 0 also token end_token up to
// end_offset (plus a hyphen when the break adds one).
struct Span {
    std::size_t first_token = 0, first_offset = 0;
    std::size_t end_token = 0, end_offset = 0;
    bool end_adds_hyphen = false;
    bool last = false;
};

std::vector<std::u32string> pieces_of(const std::vector<Token>& tokens, const Span& span) {
    std::vector<std::u32string> pieces;
    for (std::size_t t = span.first_token; t < span.end_token; ++t)
        pieces.push_back(tokens[t].text.substr(t == span.first_token ? span.first_offset : 0));
    if (span.end_offset > 0) {
        const std::size_t from = span.end_token == span.first_token ? span.first_offset : 0;
        std::u32string piece = tokens[span.end_token].text.substr(from, span.end_offset - from);
        if (span.end_adds_hyphen) piece += U'-';
        pieces.push_back(piece);
    }
    return pieces;
}

// Joins the pieces of a line with its gaps widened to fill the width; the
// extra spaces are spread evenly over the gaps. A last line is filled on the
// right instead.
std::u32string build_line(int indent, const std::vector<std::u32string>& pieces, bool last) {
    std::size_t single = static_cast<std::size_t>(indent);
    for (const auto& piece : pieces) single += piece.size();
    single += pieces.size() - 1;
    const std::size_t gaps = pieces.size() - 1;
    const std::size_t extra = single < line_width ? line_width - single : 0;
    std::u32string line(static_cast<std::size_t>(indent), U' ');
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            std::size_t width = 1;
            if (!last && gaps > 0) {
                // Gap i-1 gets the extra units u whose even position falls in it.
                const std::size_t gap = i - 1;
                width += (extra * (2 * gap + 2) + gaps) / (2 * gaps) - (extra * (2 * gap) + gaps) / (2 * gaps);
            }
            line.append(width, U' ');
        }
        line += pieces[i];
    }
    if (line.size() < line_width) line.append(line_width - line.size(), U' ');
    for (char32_t& c : line)
        if (c == small_er) c = latin_small_p;
    return line;
}

constexpr double infeasible = std::numeric_limits<double>::infinity();

// A place a line may start: (token, offset), offset 0 at a token's start.
struct Place {
    std::size_t token = 0, offset = 0;
    bool operator<(const Place& other) const {
        return token != other.token ? token < other.token : offset < other.offset;
    }
};

struct Choice {
    double cost = infeasible;
    Place from;
    Span span;
};

// Cost of a line that is not a paragraph's last: how much of it had to be
// doubled, how it ends, whether the line before ended in a hyphen too.
// relaxed lets a line that cannot be justified through at a high price, so
// that a faulty paragraph is still set for the writer to see.
double inner_line_cost(std::size_t single_width, std::size_t gaps, const Span& span,
                       const std::vector<Token>& tokens, bool relaxed) {
    if (single_width > line_width) return infeasible;
    const std::size_t extra = line_width - single_width;
    double cost = 1;
    if (extra > gaps) {
        if (!relaxed) return infeasible;
        cost += 1e6 * static_cast<double>(extra - gaps);
    } else if (gaps > 0) {
        const double fill = static_cast<double>(extra) / static_cast<double>(gaps);
        cost += 100 * fill * fill;
    }
    if (span.end_offset > 0) {
        cost += span.end_adds_hyphen ? 60 : 20;
        if (span.first_offset > 0) cost += 150;  // two hyphenated line ends in a row
    } else if (tokens[span.end_token - 1].short_word) {
        cost += 40;  // a one-letter word hanging at the line end
    }
    return cost;
}

double last_line_cost(std::size_t single_width, int indent, const Span& span, bool relaxed) {
    if (single_width > line_width) return infeasible;
    double cost = 1;
    if (single_width == line_width) {
        // A paragraph's last line must show it ends: at least one space.
        if (!relaxed) return infeasible;
        cost += 1e6;
    }
    const std::size_t text_width = single_width - static_cast<std::size_t>(span.first_token == 0 && span.first_offset == 0 ? indent : 0);
    if (text_width < 8) cost += 100;
    if (span.first_offset > 0 && span.end_token == span.first_token + 1) cost += 200;  // a lone word end
    return cost;
}

// Chooses the line breaks of one paragraph; empty when none justify.
std::vector<Span> choose_breaks(const std::vector<Token>& tokens, int indent, bool relaxed) {
    std::map<Place, Choice> best;
    best[{0, 0}] = {0, {0, 0}, {}};
    const Place end{tokens.size(), 0};
    // Places in order: a line always ends after it starts.
    std::vector<Place> order;
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        order.push_back({t, 0});
        for (const Break& b : tokens[t].breaks) order.push_back({t, b.at});
    }
    auto relax = [&](const Place& from, const Place& to, const Span& span, double cost) {
        if (cost == infeasible) return;
        const double total = best[from].cost + cost;
        auto it = best.find(to);
        if (it == best.end() || total < it->second.cost) best[to] = {total, from, span};
    };
    for (const Place& from : order) {
        auto found = best.find(from);
        if (found == best.end() || found->second.cost == infeasible) continue;
        const bool first_line = from.token == 0 && from.offset == 0;
        std::size_t width = first_line ? static_cast<std::size_t>(indent) : 0;
        std::size_t pieces = 0;
        for (std::size_t t = from.token; t < tokens.size(); ++t) {
            const std::size_t start = t == from.token ? from.offset : 0;
            const std::size_t gap = pieces > 0 ? 1 : 0;
            for (const Break& b : tokens[t].breaks) {
                if (b.at <= start) continue;
                const std::size_t w = width + gap + (b.at - start) + (b.adds_hyphen ? 1 : 0);
                if (w > line_width) break;
                Span span{from.token, from.offset, t, b.at, b.adds_hyphen, false};
                relax(from, {t, b.at}, span, inner_line_cost(w, pieces, span, tokens, relaxed));
            }
            const std::size_t w = width + gap + (tokens[t].text.size() - start);
            if (w > line_width && !(relaxed && pieces == 0)) break;
            width = w;
            ++pieces;
            Span span{from.token, from.offset, t + 1, 0, false, t + 1 == tokens.size()};
            if (span.last) {
                relax(from, end, span, last_line_cost(std::min(width, line_width), indent, span, relaxed) +
                                           (width > line_width ? 1e6 : 0));
            } else if (!tokens[t + 1].glued) {
                double cost = inner_line_cost(std::min(width, line_width), pieces - 1, span, tokens, relaxed);
                if (width > line_width) cost += 1e6;
                relax(from, {t + 1, 0}, span, cost);
            }
            if (width > line_width) break;
        }
    }
    auto it = best.find(end);
    if (it == best.end() || it->second.cost == infeasible) return {};
    std::vector<Span> spans;
    for (Place at = end; !(at.token == 0 && at.offset == 0); at = best[at].from) spans.push_back(best[at].span);
    std::reverse(spans.begin(), spans.end());
    return spans;
}

// The check a set line must pass; the reason when it fails.
std::string line_fault(const std::u32string& line, bool last) {
    if (line.size() != line_width) return "is " + std::to_string(line.size()) + " characters wide";
    if (last && line.back() != U' ') return "ends a paragraph without a space";
    if (line.find(U"   ", 3) != std::u32string::npos && !last)
        return "needs more than two spaces in a gap (cannot be justified)";
    return {};
}

}  // namespace

Hyphenator::Hyphenator(const std::string& dictionary_path) {
    dictionary_ = hnj_hyphen_load(dictionary_path.c_str());
}

Hyphenator::~Hyphenator() {
    if (dictionary_ != nullptr) hnj_hyphen_free(static_cast<HyphenDict*>(dictionary_));
}

std::vector<std::size_t> Hyphenator::break_points(const std::u32string& letters) const {
    std::vector<std::size_t> points;
    if (dictionary_ == nullptr || letters.size() < 4) return points;
    std::string word;
    for (char32_t c : letters) {
        const unsigned char code = koi8r_of_small_letter(to_lower(c));
        if (code == 0) return points;
        word.push_back(static_cast<char>(code));
    }
    std::vector<char> hyphens(word.size() + 5, '0');
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    hnj_hyphen_hyphenate3(static_cast<HyphenDict*>(dictionary_), word.c_str(), static_cast<int>(word.size()),
                          hyphens.data(), nullptr, &rep, &pos, &cut, 2, 2, 2, 2);
    if (rep != nullptr) {
        for (std::size_t i = 0; i < word.size(); ++i) std::free(rep[i]);
        std::free(rep);
        std::free(pos);
        std::free(cut);
    }
    for (std::size_t i = 0; i + 1 < word.size(); ++i) {
        if ((hyphens[i] - '0') % 2 == 0) continue;
        const std::size_t k = i + 1;  // break between letters[i] and letters[i + 1]
        if (k < 2 || letters.size() - k < 2) continue;
        const auto left_has_vowel = std::any_of(letters.begin(), letters.begin() + k, is_vowel);
        const auto right_has_vowel = std::any_of(letters.begin() + k, letters.end(), is_vowel);
        if (!left_has_vowel || !right_has_vowel || may_not_start_a_line(letters[k])) continue;
        points.push_back(k);
    }
    return points;
}

std::u32string from_utf8(const std::string& utf8) {
    std::u32string text;
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        int trail = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
        if (trail < 0 || at + static_cast<std::size_t>(trail) >= utf8.size()) {
            text.push_back(U'\uFFFD');
            ++at;
            continue;
        }
        char32_t c = trail == 0 ? lead : trail == 1 ? (lead & 0x1F) : trail == 2 ? (lead & 0x0F) : (lead & 0x07);
        bool valid = true;
        for (int i = 1; i <= trail; ++i) {
            const auto next = static_cast<unsigned char>(utf8[at + static_cast<std::size_t>(i)]);
            if ((next & 0xC0) != 0x80) valid = false;
            c = (c << 6) | (next & 0x3F);
        }
        text.push_back(valid ? c : U'\uFFFD');
        at += valid ? static_cast<std::size_t>(trail) + 1 : 1;
    }
    return text;
}

std::string to_utf8(const std::u32string& text) {
    std::string utf8;
    for (char32_t c : text) {
        if (c < 0x80) {
            utf8.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            utf8.push_back(static_cast<char>(0xE0 | (c >> 12)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            utf8.push_back(static_cast<char>(0xF0 | (c >> 18)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return utf8;
}

namespace {

// Why a character may not stand in a text, or nothing when it may.
std::string character_fault(char32_t c) {
    if (c == U'\uFFFD') return "is not valid UTF-8";
    if (c == U'\u2014' || c == U'\u2013') return "is a long dash, which code page 866 lacks (write \"-\")";
    if (c == U'\u00AB' || c == U'\u00BB' || c == U'\u201C' || c == U'\u201D' || c == U'\u201E')
        return "is a typographic quote, which code page 866 lacks (write '\"')";
    if (c == U'\u2026') return "is an ellipsis sign, which code page 866 lacks (write \"...\")";
    if (c == U'\u00A0') return "is a no-break space (write a plain space)";
    if (c < 0x20 || c == 0x7F) return "is a control character";
    if (cp866_from_unicode(c) < 0) return "is not in code page 866";
    return {};
}

}  // namespace

std::vector<Paragraph> read_paragraphs(const std::string& utf8_source, std::vector<std::string>& errors) {
    std::vector<Paragraph> paragraphs;
    std::istringstream in(utf8_source);
    std::string raw;
    int line_number = 0;
    bool in_paragraph = false;
    while (std::getline(in, raw)) {
        ++line_number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (!raw.empty() && raw[0] == '#') continue;
        const std::u32string line = from_utf8(raw);
        if (line.find_first_not_of(U" \t") == std::u32string::npos) {
            in_paragraph = false;
            continue;
        }
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == U'\t') {
                errors.push_back("line " + std::to_string(line_number) + ": a tab (indent and separate with spaces)");
                continue;
            }
            const std::string fault = character_fault(line[i]);
            if (!fault.empty())
                errors.push_back("line " + std::to_string(line_number) + ", character " + std::to_string(i + 1) +
                                 " (" + to_utf8(std::u32string(1, line[i])) + ") " + fault);
        }
        if (!in_paragraph) {
            Paragraph paragraph;
            paragraph.source_line = line_number;
            paragraph.indent = static_cast<int>(line.find_first_not_of(U' '));
            if (paragraph.indent < 1 || paragraph.indent > 3)
                errors.push_back("line " + std::to_string(line_number) + ": a paragraph starts with " +
                                 std::to_string(paragraph.indent) + " spaces of indent, wanted 1 to 3");
            paragraphs.push_back(paragraph);
            in_paragraph = true;
        }
        std::u32string word;
        for (char32_t c : line + U' ') {
            if (c == U' ' || c == U'\t') {
                if (!word.empty()) paragraphs.back().words.push_back(word);
                word.clear();
            } else {
                word.push_back(c);
            }
        }
    }
    return paragraphs;
}

SetText set_paragraphs(const std::vector<Paragraph>& paragraphs, const Hyphenator& hyphenator) {
    SetText set;
    for (const Paragraph& paragraph : paragraphs) {
        const std::string where = "paragraph at line " + std::to_string(paragraph.source_line);
        const int indent = std::clamp(paragraph.indent, 1, 3);
        std::vector<Token> tokens;
        for (const auto& word : paragraph.words)
            tokens.push_back(make_token(word, hyphenator, paragraph.source_line, set.errors));
        if (!tokens.empty() && tokens[0].glued) tokens[0].glued = false;
        std::vector<Span> spans = choose_breaks(tokens, indent, false);
        if (spans.empty()) {
            set.errors.push_back(where + " cannot be justified with single and double spaces: reword it " +
                                 "(the faulty line is named next)");
            spans = choose_breaks(tokens, indent, true);
        }
        for (std::size_t i = 0; i < spans.size(); ++i) {
            const bool first = i == 0;
            const bool last = i + 1 == spans.size();
            const std::u32string line = build_line(first ? indent : 0, pieces_of(tokens, spans[i]), last);
            const std::string fault = line_fault(line, last);
            if (!fault.empty())
                set.errors.push_back(where + ": body line " + std::to_string(set.lines.size() + 1) + " " + fault);
            set.lines.push_back(line);
        }
    }
    return set;
}

int wanted_body_lines(const std::string& stem) {
    // clang-format off
    static const std::map<std::string, int> wanted = {
        {"sun", 28}, {"moon", 30}, {"mars", 24}, {"mercury", 21}, {"jupiter", 28},
        {"venus", 28}, {"saturn", 20}, {"uranus", 27}, {"neptune", 25}, {"pluto", 18},
        {"vulcan", 13}, {"proserpina", 15}, {"chiron", 23},
    };
    // clang-format on
    auto it = wanted.find(stem);
    return it == wanted.end() ? -1 : it->second;
}

}  // namespace text_setter
