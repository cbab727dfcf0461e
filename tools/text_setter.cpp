// The text setter: reading paragraphs, Russian hyphenation, and setting the
// paragraphs flush to both edges of the catalogue's 71 columns.
//
// The line breaks of a paragraph are chosen together: a shortest path over
// every line that may be set (from a place a line may start to one it may
// end: a word end, a point inside a word that the hyphenation patterns allow,
// or the hyphen of a compound word), line after line, kept apart for every
// number of lines, so that a text can be given its exact count. A path is
// priced first by the rules it breaks, then by its cost: lines with doubled
// gaps, lines with most of their gaps doubled, hyphens, gaps that go on down
// a river.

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
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libhyphen.so\n";
}

namespace text_setter {

namespace {

constexpr char32_t small_er = U'\u0440';  // Cyrillic small р
constexpr char32_t latin_small_p = U'p';

bool is_cyrillic_letter(char32_t c) {
    return (c >= U'\u0410' && c <= U'\u044F') || c == U'\u0401' || c == U'\u0451';
}

bool is_latin_letter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

bool is_digit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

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
    bool one_letter = false;    // a one-letter word: never ends a line
};

std::string quoted(const std::u32string& word) {
    std::string text = to_utf8(word);
    text.insert(text.begin(), '"');
    text.push_back('"');
    return text;
}

std::size_t letters_in(const std::u32string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), is_cyrillic_letter));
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
    token.one_letter = is_one_letter_word(word);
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
                is_cyrillic_letter(word[at + 1]) && letters >= shortest_broken_word &&
                letters_in(word.substr(0, at)) >= fewest_letters_at_a_break &&
                letters_in(word.substr(at + 1)) >= fewest_letters_at_a_break)
                token.breaks.push_back({at + 1, false});
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < word.size() && is_cyrillic_letter(word[end])) ++end;
        for (std::size_t k : hyphenator.break_points(word.substr(at, end - at))) token.breaks.push_back({at + k, true});
        at = end;
    }
    std::sort(token.breaks.begin(), token.breaks.end(), [](const Break& a, const Break& b) { return a.at < b.at; });
    return token;
}

// A place a line may start: (token, offset), offset 0 at a token's start.
struct Place {
    std::size_t token = 0, offset = 0;
    bool operator<(const Place& other) const {
        return token != other.token ? token < other.token : offset < other.offset;
    }
};

// One line of a paragraph as chosen: tokens [first_token, end_token), the
// first from first_offset, and when end_offset > 0 also token end_token up to
// end_offset (plus a hyphen when the break adds one).
struct Span {
    std::size_t first_token = 0, first_offset = 0;
    std::size_t end_token = 0, end_offset = 0;
    bool end_adds_hyphen = false;
    bool last = false;

    Place from() const { return {first_token, first_offset}; }
    Place to() const { return {end_token, end_offset}; }
    bool broken_end() const { return end_offset > 0; }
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

// What the choice of breaks needs to know of a candidate line.
struct LineFacts {
    std::size_t width = 0;  // with single gaps and the indent of a first line
    std::size_t gaps = 0;
    std::size_t after_one_letter = 0;  // gaps that follow a one-letter word
    bool ends_in_one_letter = false;
};

LineFacts facts_of(const std::vector<Token>& tokens, const Span& span, int indent) {
    LineFacts facts;
    const bool first_line = span.first_token == 0 && span.first_offset == 0;
    facts.width = first_line ? static_cast<std::size_t>(indent) : 0;
    std::size_t pieces = 0;
    bool previous_one_letter = false;
    auto add_piece = [&](std::size_t size, bool one_letter) {
        if (pieces > 0) {
            ++facts.width;
            ++facts.gaps;
            if (previous_one_letter) ++facts.after_one_letter;
        }
        facts.width += size;
        ++pieces;
        previous_one_letter = one_letter;
    };
    for (std::size_t t = span.first_token; t < span.end_token; ++t) {
        const std::size_t from = t == span.first_token ? span.first_offset : 0;
        add_piece(tokens[t].text.size() - from, from == 0 && tokens[t].one_letter);
    }
    if (span.end_offset > 0) {
        const std::size_t from = span.end_token == span.first_token ? span.first_offset : 0;
        add_piece(span.end_offset - from + (span.end_adds_hyphen ? 1 : 0), false);
        previous_one_letter = false;
    }
    facts.ends_in_one_letter = !span.last && previous_one_letter;
    return facts;
}

// The widths of a justified line's gaps: the extra spaces go first to the
// gaps that do not follow a one-letter word, one each and spread evenly, then
// to those that do; whatever is left (a line that cannot be justified) is
// spread over all gaps.
std::vector<std::size_t> gap_widths(std::size_t extra, const std::vector<bool>& after_one_letter) {
    const std::size_t gaps = after_one_letter.size();
    std::vector<std::size_t> widths(gaps, 1);
    auto spread = [&](std::size_t count, auto takes) {
        std::vector<std::size_t> chosen;
        for (std::size_t i = 0; i < gaps; ++i)
            if (takes(i)) chosen.push_back(i);
        const std::size_t n = chosen.size();
        for (std::size_t j = 0; j < n; ++j)
            widths[chosen[j]] += (count * (2 * j + 2) + n) / (2 * n) - (count * (2 * j) + n) / (2 * n);
    };
    const auto plain = static_cast<std::size_t>(std::count(after_one_letter.begin(), after_one_letter.end(), false));
    const std::size_t first = std::min(extra, plain);
    const std::size_t second = std::min(extra - first, gaps - plain);
    spread(first, [&](std::size_t i) { return !after_one_letter[i]; });
    spread(second, [&](std::size_t i) { return bool(after_one_letter[i]); });
    spread(extra - first - second, [](std::size_t) { return true; });
    return widths;
}

struct BuiltLine {
    std::u32string text;
    LineShape shape;
};

// Joins the pieces of a line, its gaps widened to fill the width; a last line
// is filled on the right instead.
BuiltLine build_line(const std::vector<Token>& tokens, const Span& span, int indent) {
    const std::vector<std::u32string> pieces = pieces_of(tokens, span);
    std::vector<bool> after_one_letter;
    std::size_t single = static_cast<std::size_t>(indent);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        single += pieces[i].size() + (i > 0 ? 1 : 0);
        if (i + 1 < pieces.size()) {
            const std::size_t t = span.first_token + i;
            const bool whole = i > 0 || span.first_offset == 0;
            after_one_letter.push_back(whole && t < span.end_token && tokens[t].one_letter);
        }
    }
    const std::size_t extra = single < line_width && !span.last ? line_width - single : 0;
    const std::vector<std::size_t> widths = gap_widths(extra, after_one_letter);
    BuiltLine built;
    built.shape.last = span.last;
    built.shape.gaps = static_cast<int>(widths.size());
    built.shape.hyphen = span.broken_end();
    built.text.assign(static_cast<std::size_t>(indent), U' ');
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            built.text.append(widths[i - 1], U' ');
            if (widths[i - 1] > 1) ++built.shape.doubled;
        }
        built.text += pieces[i];
    }
    if (built.text.size() < line_width) built.text.append(line_width - built.text.size(), U' ');
    for (char32_t& c : built.text)
        if (c == small_er) c = latin_small_p;
    return built;
}

// The price of a setting: first the rules it breaks, then its cost.
struct Score {
    int faults = 0;
    double cost = 0;
    Score operator+(const Score& other) const { return {faults + other.faults, cost + other.cost}; }
    bool operator<(const Score& other) const {
        return faults != other.faults ? faults < other.faults : cost < other.cost;
    }
};

// What a line costs. A doubled gap anywhere in a line is what the eye sees,
// so a line with any at all pays most; a line with most of its gaps doubled
// pays again; hyphens pay less (but more than half a doubled line), two
// broken line ends in a row much more.
constexpr double cost_of_a_doubled_line = 100;
constexpr double cost_of_doubling = 100;  // times the share of gaps doubled, squared
constexpr double cost_of_most_doubled = 400;
constexpr double cost_of_widened_one_letter_gap = 40;
constexpr double cost_of_a_hyphen = 60;
constexpr double cost_of_a_compound_break = 15;
constexpr double cost_of_two_broken_ends = 150;
constexpr double cost_of_a_lone_word_end = 200;
constexpr double cost_of_a_fault = 1e4;  // per column a faulty line misses by
// A gap that continues the gaps of the two lines above it starts a river the
// eye follows down the page; each further line of it pays more.
constexpr double cost_of_a_river_line = 40;

Score inner_line_score(const LineFacts& facts, const Span& span) {
    Score score;
    if (facts.width > line_width) {
        // Only a word too long for any line gets here.
        score.faults += 1;
        score.cost += cost_of_a_fault * static_cast<double>(facts.width - line_width);
        return score;
    }
    const std::size_t extra = line_width - facts.width;
    if (extra > facts.gaps) {
        score.faults += 1;
        score.cost += cost_of_a_fault * static_cast<double>(extra - facts.gaps);
    } else if (extra > 0) {
        const double share = static_cast<double>(extra) / static_cast<double>(facts.gaps);
        score.cost += cost_of_a_doubled_line + cost_of_doubling * share * share;
        if (2 * extra > facts.gaps) score.cost += cost_of_most_doubled;
        const std::size_t plain = facts.gaps - facts.after_one_letter;
        if (extra > plain) score.cost += cost_of_widened_one_letter_gap * static_cast<double>(extra - plain);
    }
    if (facts.ends_in_one_letter) score.faults += 1;
    if (span.broken_end()) {
        score.cost += span.end_adds_hyphen ? cost_of_a_hyphen : cost_of_a_compound_break;
        if (span.first_offset > 0) score.cost += cost_of_two_broken_ends;
    }
    return score;
}

Score last_line_score(const LineFacts& facts, const Span& span, int indent) {
    Score score;
    const bool first_line = span.first_token == 0 && span.first_offset == 0;
    if (facts.width > line_width) {
        score.faults += 1;
        score.cost += cost_of_a_fault * static_cast<double>(facts.width - line_width);
        return score;
    }
    const std::size_t text_width = facts.width - (first_line ? static_cast<std::size_t>(indent) : 0);
    if (line_width - facts.width < static_cast<std::size_t>(indent)) score.faults += 1;
    if (text_width < shortest_last_line) score.faults += 1;
    if (span.first_offset > 0) {
        score.faults += 1;  // the line before ends in a broken word
        if (span.end_token == span.first_token + 1) score.cost += cost_of_a_lone_word_end;
    }
    return score;
}

// Every line a paragraph may have that starts at from, with its score.
struct Candidate {
    Span span;
    Score score;
    std::size_t width = 0;
};

std::vector<Candidate> candidates_from(const std::vector<Token>& tokens, const Place& from, int indent) {
    std::vector<Candidate> found;
    auto add = [&](const Span& span) {
        const LineFacts facts = facts_of(tokens, span, indent);
        found.push_back(
            {span, span.last ? last_line_score(facts, span, indent) : inner_line_score(facts, span), facts.width});
        return facts.width;
    };
    std::size_t pieces = 0;
    for (std::size_t t = from.token; t < tokens.size(); ++t) {
        const std::size_t start = t == from.token ? from.offset : 0;
        for (const Break& b : tokens[t].breaks) {
            if (b.at <= start) continue;
            if (add({from.token, from.offset, t, b.at, b.adds_hyphen, false}) > line_width) break;
        }
        ++pieces;
        const Span span{from.token, from.offset, t + 1, 0, false, t + 1 == tokens.size()};
        // A line never starts with a dash: the line goes on to take it.
        if (!span.last && tokens[t + 1].glued) {
            const LineFacts facts = facts_of(tokens, span, indent);
            if (facts.width > line_width) break;
            continue;
        }
        const std::size_t width = add(span);
        // A word too long for a line is let through on a line of its own, for
        // the writer to see.
        if (width > line_width) {
            if (pieces > 1) found.pop_back();
            break;
        }
    }
    return found;
}

using Setting = std::vector<Span>;

// The columns of a set line's gaps, each as its first and last space.
std::vector<Gap> gaps_of(const std::u32string& line) {
    std::vector<Gap> gaps;
    const std::size_t start = line.find_first_not_of(U' ');
    if (start == std::u32string::npos) return gaps;
    const std::size_t end = line.find_last_not_of(U' ') + 1;
    for (std::size_t at = start; at < end; ++at) {
        if (line[at] != U' ') continue;
        std::size_t last = at;
        while (line[last + 1] == U' ') ++last;
        gaps.push_back({static_cast<int>(at), static_cast<int>(last)});
        at = last;
    }
    return gaps;
}

bool gaps_touch(const Gap& a, const Gap& b) {
    return a.first - 1 <= b.last && b.first - 1 <= a.last;
}

// How far down each gap of a line runs: one more than the deepest gap of the
// line above that it touches (within a column), one when none does.
std::vector<int> river_depths(const std::vector<Gap>& above, const std::vector<int>& above_depths,
                              const std::vector<Gap>& gaps) {
    std::vector<int> depths(gaps.size(), 1);
    std::size_t from = 0;
    for (std::size_t g = 0; g < gaps.size(); ++g) {
        while (from < above.size() && above[from].last + 1 < gaps[g].first) ++from;
        for (std::size_t a = from; a < above.size() && above[a].first - 1 <= gaps[g].last; ++a)
            if (gaps_touch(above[a], gaps[g])) depths[g] = std::max(depths[g], above_depths[a] + 1);
    }
    return depths;
}

// What a line's gaps add to the rivers they continue: nothing for a gap the
// line above does not continue into, then more for every line further down.
double river_cost(const std::vector<int>& depths) {
    double cost = 0;
    for (int depth : depths)
        if (depth >= 3) cost += cost_of_a_river_line * (depth - 2);
    return cost;
}

// The best setting of a paragraph for every number of lines it can take,
// by number of lines. The choice goes line by line: a line's price depends on
// the line above it (a third broken end in a row, gaps continuing a river),
// so each line is reached from the best way to each line that may precede
// it. How deep the rivers above run is taken from that best way alone.
std::map<int, std::pair<Score, Setting>> settings_by_lines(const std::vector<Token>& tokens, int indent) {
    std::vector<Place> places;
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        places.push_back({t, 0});
        for (const Break& b : tokens[t].breaks) places.push_back({t, b.at});
    }
    places.push_back({tokens.size(), 0});  // the paragraph's end
    std::map<Place, std::size_t> index;
    for (std::size_t i = 0; i < places.size(); ++i) index[places[i]] = i;

    // Every line that may be set, by the place it starts at.
    struct Line {
        Candidate candidate;
        std::size_t to = 0;  // index of the place it ends at
        std::vector<Gap> gaps;
    };
    std::vector<Line> lines;
    std::vector<std::vector<std::size_t>> lines_from(places.size());
    for (std::size_t i = 0; i + 1 < places.size(); ++i)
        for (const Candidate& candidate : candidates_from(tokens, places[i], indent)) {
            const std::size_t to = index.at(candidate.span.last ? places.back() : candidate.span.to());
            const bool first = i == 0;
            lines_from[i].push_back(lines.size());
            lines.push_back({candidate, to, gaps_of(build_line(tokens, candidate.span, first ? indent : 0).text)});
        }

    struct Step {
        bool reached = false;
        Score score;
        std::size_t previous = 0;  // the line above, when n > 1
        std::vector<int> depths;   // of this line's gaps
    };
    // best[l][n]: the best way to set n lines, line l the n-th.
    std::vector<std::vector<Step>> best(lines.size());
    for (std::size_t l : lines_from[0]) {
        best[l].resize(2);
        best[l][1] = {true, lines[l].candidate.score, 0, std::vector<int>(lines[l].gaps.size(), 1)};
    }
    // Lines are taken in the order of the places they start at, so every line
    // is final before the lines that may follow it are priced from it.
    for (std::size_t i = 0; i + 1 < places.size(); ++i)
        for (std::size_t l : lines_from[i]) {
            const Line& above = lines[l];
            if (above.candidate.span.last) continue;
            for (std::size_t n = 1; n < best[l].size(); ++n) {
                const Step& from = best[l][n];
                if (!from.reached) continue;
                for (std::size_t m : lines_from[above.to]) {
                    const Line& line = lines[m];
                    Score total = from.score + line.candidate.score;
                    const bool third_broken_end = line.candidate.span.broken_end() &&
                                                  above.candidate.span.broken_end() &&
                                                  above.candidate.span.first_offset > 0;
                    if (third_broken_end) total.faults += 1;
                    std::vector<int> depths = river_depths(above.gaps, from.depths, line.gaps);
                    total.cost += river_cost(depths);
                    if (best[m].size() < n + 2) best[m].resize(n + 2);
                    Step& step = best[m][n + 1];
                    if (!step.reached || total < step.score) step = {true, total, l, std::move(depths)};
                }
            }
        }

    std::map<int, std::pair<Score, Setting>> settings;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (!lines[l].candidate.span.last) continue;
        for (std::size_t n = 1; n < best[l].size(); ++n) {
            if (!best[l][n].reached) continue;
            auto known = settings.find(static_cast<int>(n));
            if (known != settings.end() && !(best[l][n].score < known->second.first)) continue;
            Setting spans;
            std::size_t at = l;
            for (std::size_t k = n; k > 0; --k) {
                spans.push_back(lines[at].candidate.span);
                at = best[at][k].previous;
            }
            std::reverse(spans.begin(), spans.end());
            settings[static_cast<int>(n)] = {best[l][n].score, spans};
        }
    }
    return settings;
}

// First fit, the way a simple setter goes: each line takes all it can hold
// and still be justified, the rules aside; the paragraph's last line comes as
// soon as the rest fits.
std::pair<Score, Setting> first_fit(const std::vector<Token>& tokens, int indent) {
    Score total;
    Setting spans;
    Place at{0, 0};
    while (at.token < tokens.size()) {
        const std::vector<Candidate> candidates = candidates_from(tokens, at, indent);
        const Candidate* chosen = nullptr;
        for (const Candidate& candidate : candidates) {
            const bool fits = candidate.width <= line_width;
            if (candidate.span.last && fits) {
                chosen = &candidate;
                break;
            }
            const bool justifies =
                fits && line_width - candidate.width <= facts_of(tokens, candidate.span, indent).gaps;
            if (chosen == nullptr || (justifies && candidate.width > chosen->width)) chosen = &candidate;
        }
        spans.push_back(chosen->span);
        total = total + chosen->score;
        at = chosen->span.last ? Place{tokens.size(), 0} : chosen->span.to();
    }
    return {total, spans};
}

// The faults of a set paragraph, line by line, as the writer reads them.
void check_paragraph(const std::vector<Token>& tokens, const Setting& spans, int indent,
                     const std::vector<BuiltLine>& built, std::size_t first_body_line, const std::string& where,
                     std::vector<std::string>& errors) {
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const std::u32string& line = built[i].text;
        const std::string at = where + ": body line " + std::to_string(first_body_line + i + 1) + " ";
        if (line.size() != line_width) {
            errors.push_back(at + "is " + std::to_string(line.size()) + " characters wide");
            continue;
        }
        if (i >= 2 && spans[i].broken_end() && spans[i - 1].broken_end() && spans[i - 2].broken_end())
            errors.push_back(at + "is the third line in a row to end in a broken word");
        if (!spans[i].last) {
            if (line.find(U"   ", static_cast<std::size_t>(i == 0 ? indent : 0)) != std::u32string::npos)
                errors.push_back(at + "needs more than two spaces in a gap (cannot be justified)");
            if (!spans[i].broken_end() && tokens[spans[i].end_token - 1].one_letter)
                errors.push_back(at + "ends in the one-letter word " + quoted(tokens[spans[i].end_token - 1].text));
            continue;
        }
        const std::size_t trailing = line.size() - 1 - line.find_last_not_of(U' ');
        const std::size_t text_width = line_width - trailing - static_cast<std::size_t>(i == 0 ? indent : 0);
        if (trailing < static_cast<std::size_t>(indent))
            errors.push_back(at + "ends the paragraph " + (trailing == 0 ? "flush with" : "too near") +
                             " the right edge (leave at least " + std::to_string(indent) +
                             " spaces, as many as the indent)");
        if (text_width < shortest_last_line)
            errors.push_back(at + "ends the paragraph with only " + std::to_string(text_width) +
                             " characters (at least " + std::to_string(shortest_last_line) + ")");
        if (i > 0 && spans[i - 1].broken_end())
            errors.push_back(where + ": body line " + std::to_string(first_body_line + i) +
                             " breaks a word right before the paragraph's last line");
    }
}

}  // namespace

std::vector<River> rivers_of(const SetText& set) {
    std::vector<River> rivers;
    for (const ParagraphSetting& paragraph : set.paragraphs) {
        std::vector<std::vector<Gap>> gaps;
        std::vector<std::vector<int>> depths;
        for (int i = 0; i < paragraph.lines; ++i) {
            gaps.push_back(gaps_of(set.lines[static_cast<std::size_t>(paragraph.first_line + i)]));
            depths.push_back(i == 0 ? std::vector<int>(gaps.back().size(), 1)
                                    : river_depths(gaps[gaps.size() - 2], depths.back(), gaps.back()));
        }
        // A river ends at a gap deep enough that no gap below goes on from.
        for (std::size_t i = 0; i < gaps.size(); ++i)
            for (std::size_t g = 0; g < gaps[i].size(); ++g) {
                if (depths[i][g] < river_lines) continue;
                bool goes_on = false;
                if (i + 1 < gaps.size())
                    for (std::size_t b = 0; b < gaps[i + 1].size(); ++b)
                        goes_on =
                            goes_on || (gaps_touch(gaps[i][g], gaps[i + 1][b]) && depths[i + 1][b] == depths[i][g] + 1);
                if (!goes_on)
                    rivers.push_back({paragraph.first_line + static_cast<int>(i) + 1 - depths[i][g], depths[i][g],
                                      gaps[i][g].first});
            }
    }
    return rivers;
}

bool is_one_letter_word(const std::u32string& word) {
    static const std::u32string words = U"вкиосуаяВКИОСУАЯ";
    const std::size_t at = word.find_first_not_of(U"(\"'");
    return at != std::u32string::npos && word.size() == at + 1 && words.find(word[at]) != std::u32string::npos;
}

Hyphenator::Hyphenator(const std::string& dictionary_path) {
    dictionary_ = hnj_hyphen_load(dictionary_path.c_str());
}

Hyphenator::~Hyphenator() {
    if (dictionary_ != nullptr) hnj_hyphen_free(static_cast<HyphenDict*>(dictionary_));
}

std::vector<std::size_t> Hyphenator::break_points(const std::u32string& letters) const {
    std::vector<std::size_t> points;
    if (dictionary_ == nullptr || letters.size() < shortest_broken_word) return points;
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
        if (k < fewest_letters_at_a_break || letters.size() - k < fewest_letters_at_a_break) continue;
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
        int trail = lead < 0x80             ? 0
                    : (lead & 0xE0) == 0xC0 ? 1
                    : (lead & 0xF0) == 0xE0 ? 2
                    : (lead & 0xF8) == 0xF0 ? 3
                                            : -1;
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
                errors.push_back("line " + std::to_string(line_number) + ", character " + std::to_string(i + 1) + " (" +
                                 to_utf8(std::u32string(1, line[i])) + ") " + fault);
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

SetText set_paragraphs(const std::vector<Paragraph>& paragraphs, const Hyphenator& hyphenator,
                       const SetOptions& options) {
    SetText set;
    struct Prepared {
        int indent = 0;
        std::vector<Token> tokens;
        std::map<int, std::pair<Score, Setting>> settings;  // the lawful ones, or the least faulty
        int best_lines = 0;
    };
    std::vector<Prepared> prepared;
    for (const Paragraph& paragraph : paragraphs) {
        Prepared p;
        p.indent = std::clamp(paragraph.indent, 1, 3);
        for (const auto& word : paragraph.words)
            p.tokens.push_back(make_token(word, hyphenator, paragraph.source_line, set.errors));
        if (!p.tokens.empty() && p.tokens[0].glued) p.tokens[0].glued = false;
        if (options.fit == Fit::first_fit) {
            auto setting = first_fit(p.tokens, p.indent);
            p.settings[static_cast<int>(setting.second.size())] = setting;
        } else {
            p.settings = settings_by_lines(p.tokens, p.indent);
            // Keep only the settings that break the fewest rules.
            int fewest_faults = std::numeric_limits<int>::max();
            for (const auto& [lines, setting] : p.settings)
                fewest_faults = std::min(fewest_faults, setting.first.faults);
            std::erase_if(p.settings, [&](const auto& entry) { return entry.second.first.faults > fewest_faults; });
        }
        p.best_lines = p.settings.empty() ? 0 : p.settings.begin()->first;
        for (const auto& [lines, setting] : p.settings)
            if (setting.first < p.settings.at(p.best_lines).first) p.best_lines = lines;
        prepared.push_back(std::move(p));
    }

    // How many lines each paragraph takes: its best, unless the text must
    // have a given number of lines and the paragraphs can reach it; then the
    // cheapest choice of settings that does.
    std::vector<int> chosen;
    for (const Prepared& p : prepared) chosen.push_back(p.best_lines);
    if (options.wanted_lines >= 0) {
        const auto wanted = static_cast<std::size_t>(options.wanted_lines);
        struct Reach {
            bool reached = false;
            double cost = 0;
            int lines = 0;  // of the last paragraph
        };
        // reach[k][n]: the cheapest way for the first k paragraphs to take n lines.
        std::vector<std::vector<Reach>> reach(prepared.size() + 1, std::vector<Reach>(wanted + 1));
        reach[0][0].reached = true;
        for (std::size_t k = 0; k < prepared.size(); ++k)
            for (std::size_t n = 0; n <= wanted; ++n) {
                if (!reach[k][n].reached) continue;
                for (const auto& [lines, setting] : prepared[k].settings) {
                    const std::size_t total = n + static_cast<std::size_t>(lines);
                    if (total > wanted) break;
                    const double cost = reach[k][n].cost + setting.first.cost;
                    Reach& next = reach[k + 1][total];
                    if (!next.reached || cost < next.cost) next = {true, cost, lines};
                }
            }
        if (reach[prepared.size()][wanted].reached) {
            std::size_t n = wanted;
            for (std::size_t k = prepared.size(); k > 0; --k) {
                chosen[k - 1] = reach[k][n].lines;
                n -= static_cast<std::size_t>(reach[k][n].lines);
            }
        }
    }

    for (std::size_t k = 0; k < prepared.size(); ++k) {
        const Prepared& p = prepared[k];
        const std::string where = "paragraph at line " + std::to_string(paragraphs[k].source_line);
        ParagraphSetting report;
        report.source_line = paragraphs[k].source_line;
        report.first_line = static_cast<int>(set.lines.size());
        if (p.settings.empty()) {
            report.lawful = false;
            set.errors.push_back(where + " has no words");
            set.paragraphs.push_back(report);
            continue;
        }
        const auto& [score, spans] = p.settings.at(chosen[k]);
        report.lines = chosen[k];
        report.best_lines = p.best_lines;
        report.fewest_lines = p.settings.begin()->first;
        report.most_lines = p.settings.rbegin()->first;
        report.lawful = score.faults == 0;
        if (!report.lawful) {
            report.fewest_lines = report.most_lines = report.best_lines = report.lines;
            set.errors.push_back(where + " cannot be set by the rules: reword it (the faulty lines are named next)");
        }
        std::vector<BuiltLine> built;
        for (std::size_t i = 0; i < spans.size(); ++i)
            built.push_back(build_line(p.tokens, spans[i], i == 0 ? p.indent : 0));
        check_paragraph(p.tokens, spans, p.indent, built, set.lines.size(), where, set.errors);
        for (const BuiltLine& line : built) {
            set.lines.push_back(line.text);
            set.shapes.push_back(line.shape);
        }
        set.paragraphs.push_back(report);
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
