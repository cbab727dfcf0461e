// The text setter that turns the planet texts' paragraphs into catalogue
// lines: reading the source, Russian hyphenation, justification, faults.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "numerology/texts.h"
#include "tools/text_setter.h"

namespace {

using text_setter::from_utf8;
using text_setter::to_utf8;

// A paragraph long enough to need several justified lines, with a compound
// word, a dash and a long word that hyphenation has to help with.
const std::string long_paragraph =
    "  Человек, рожденный под знаком этой планеты, наделен щедрым сердцем и ясным умом. "
    "Он стремится к первенству, любит быть на виду и умеет вести за собой других людей, "
    "не прибегая к принуждению - его уверенность заражает окружающих, а ответственность "
    "и восприимчивость вызывают уважение даже у соперников. Кто-нибудь скажет, что это "
    "гордыня, но северо-западный ветер переменчив, и достопримечательности остаются.";

// A paragraph of four lines that cannot take a line more or less.
const std::string teacher_paragraph =
    "   Старый учитель помнил каждого ученика по имени. Он знал, кто из них любит задачи, а кто стихи, "
    "кто боится отвечать у доски, а кто нарочно шумит, чтобы его заметили. Уроки его были похожи на "
    "разговор, и даже самые ленивые ждали их с нетерпением.";

// A paragraph that its best setting fills better than first fit does.
const std::string even_paragraph =
    "   В браке они постоянны и заботливы, а дом их опрятен, как ухоженный сад. Он не выносит ни лжи, ни "
    "закулисных интриг, держит слово, даже когда это невыгодно, и не умеет быть мелочным. Тело у него "
    "сильное, но бережет он его мало: ушибы, ожоги, головные боли, жар и воспаления - обычные его спутники.";

// Runs source text through both stages of the setter, reading and setting, and keeps the faults of
// both in one list. GoogleTest builds a new fixture for each test, so neither the hyphenator nor
// the errors carry over from one test to the next.
class TextSetterTest : public ::testing::Test {
protected:
    // Starts the error list afresh, so errors describes the latest call alone. A test that sets
    // twice has to check errors after the first call, before the second one wipes it.
    text_setter::SetText set(const std::string& source, const text_setter::SetOptions& options = {}) {
        errors.clear();
        const auto paragraphs = text_setter::read_paragraphs(source, errors);
        text_setter::SetText result = text_setter::set_paragraphs(paragraphs, hyphenator, options);
        // Setting faults go in behind the reading faults already there. An empty errors therefore
        // means that both stages accepted the source, and a single check covers the two.
        errors.insert(errors.end(), result.errors.begin(), result.errors.end());
        return result;
    }
    std::string all_errors() const {
        std::string text;
        for (const auto& error : errors) text += error + "\n";
        return text;
    }

    text_setter::Hyphenator hyphenator{GOR_HYPHEN_RU_DICTIONARY};
    std::vector<std::string> errors;
};

// Letters only: what must survive setting, whatever the breaks and spaces.
std::u32string letters_of(const std::u32string& text) {
    // Spaces and hyphens go because setting adds and moves both: a line break may put a hyphen
    // into a word, and justification doubles spaces. A word's own hyphen and a dash go too, so
    // "Кто-нибудь" becomes "Ктонибудь" on either side of a comparison. Other punctuation stays and
    // has to match.
    std::u32string letters;
    // The source spells with the Cyrillic р and the set lines with the Latin p. Folding one into
    // the other lets "Первый" from the source equal "Пеpвый" from a set line.
    for (char32_t c : text)
        if (c != U' ' && c != U'-') letters.push_back(c == U'р' ? U'p' : c);
    return letters;
}

// Tells a hyphen at the end of a word from a dash standing on its own: "сло-" is a broken end,
// "слово -" is not. A compound parted at its own hyphen, as "северо-", counts as broken as well.
// The size test comes first so that the look at the last character but one stays inside the line.
bool broken_end(const std::u32string& line) {
    return line.size() >= 2 && line.back() == U'-' && line[line.size() - 2] != U' ';
}

std::size_t cyrillic_letters(const std::u32string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char32_t c) {
        // Ё and ё lie outside the run from А to я and need naming, and the Latin p counts because
        // set lines hold it in place of р. Punctuation does not count: "миp," has three letters.
        return (c >= U'\u0410' && c <= U'\u044F') || c == U'\u0401' || c == U'\u0451' || c == U'p';
    }));
}

// The rules one set paragraph breaks, read off its lines alone: what a
// reader of the catalogue would see.
std::vector<std::string> rules_broken(const std::vector<std::u32string>& lines, std::size_t indent) {
    // Stays empty when the paragraph keeps the rules. The lines must belong to one paragraph,
    // since the last of them is judged by the last-line rules and the others by the rules for
    // justified lines.
    std::vector<std::string> broken;
    // Puts the rule's wording first and counts lines from one.
    // KeepsTheRulesWhereFirstFitBreaksThem searches the result for these same wordings, so a
    // change to one here needs the same change in its table.
    auto note = [&](const std::string& rule, std::size_t line) {
        broken.push_back(rule + " (line " + std::to_string(line + 1) + ": \"" + to_utf8(lines[line]) + "\")");
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::u32string& line = lines[i];
        // The indent must not pass for a gap, so the first line is read from behind it. The scan
        // below expects a letter at start: a space there would have no word before it and no gap
        // to widen.
        const std::size_t start = i == 0 ? indent : 0;
        // For a line of nothing but spaces find_last_not_of gives npos, and adding one wraps to 0,
        // so the scan below does not run.
        const std::size_t end = line.find_last_not_of(U' ') + 1;
        // The words and the widths of the gaps between them.
        std::vector<std::u32string> words{U""};
        // gaps[g] is the gap that follows words[g], so there is one word more than there are gaps.
        // "он  любит сад" gives the words "он", "любит", "сад" and the gaps 2, 1.
        std::vector<std::size_t> gaps;
        for (std::size_t at = start; at < end; ++at) {
            if (line[at] != U' ') {
                words.back().push_back(line[at]);
            } else if (line[at - 1] != U' ') {
                // The first space after a letter opens a gap of one and starts the next word;
                // further spaces of the same run only widen that gap.
                gaps.push_back(1);
                words.emplace_back();
            } else {
                ++gaps.back();
            }
        }
        if (i + 1 < lines.size()) {
            // The size alone would not do, because a line padded with spaces also has the full
            // width. The end of the text must coincide with the end of the line.
            if (line.size() != text_setter::line_width || end != line.size()) note("not flush to both edges", i);
            // Two spaces being the widest gap, a line can gain at most one column per gap. With
            // eight gaps its words and single spaces must already fill all but eight columns.
            if (std::any_of(gaps.begin(), gaps.end(), [](std::size_t g) { return g > 2; }))
                note("a gap over two spaces", i);
            if (text_setter::is_one_letter_word(words.back())) note("a one-letter word ends the line", i);
            // Set when some gap after a longer word is still a single space and could have been
            // widened instead. If the gaps after longer words are all doubled already, widening
            // the one after a one-letter word breaks no rule.
            bool single_elsewhere = false;
            for (std::size_t g = 0; g < gaps.size(); ++g)
                single_elsewhere = single_elsewhere || (gaps[g] == 1 && !text_setter::is_one_letter_word(words[g]));
            for (std::size_t g = 0; g < gaps.size(); ++g)
                if (gaps[g] > 1 && text_setter::is_one_letter_word(words[g]) && single_elsewhere)
                    note("the gap after a one-letter word widened", i);
            // The line before the last is the one with i + 2 equal to the line count. A dash with
            // a space before it may end this line; a word parted by a hyphen may not.
            if (i + 2 == lines.size() && line.back() == U'-' && line[line.size() - 2] != U' ')
                note("a broken word before the last line", i);
            if (broken_end(line)) {
                // The letters either side of the break, the word's own hyphens aside.
                const std::u32string& left = words.back();
                // The search starts one character before the break's own hyphen, so it finds an
                // earlier hyphen of the same word or nothing. In "кое-како-" it finds index 3, and
                // the four letters of "како" are counted; in "уверен-" it finds none and the whole
                // piece counts.
                const std::size_t left_from = left.find_last_of(U'-', left.size() - 2);
                const std::u32string& next = lines[i + 1];
                // The carried part ends at the first space or hyphen of the next line. With
                // neither, right_end is npos and substr takes the whole line.
                const std::size_t right_end = next.find_first_of(U" -");
                if (cyrillic_letters(left.substr(left_from == std::u32string::npos ? 0 : left_from + 1)) < 3 ||
                    cyrillic_letters(next.substr(0, right_end)) < 3)
                    note("fewer than three letters at a break", i);
                // Looks back over two lines, hence the guard on i. The note falls on the third
                // broken end, and a fourth in succession is noted again.
                if (i >= 2 && broken_end(lines[i - 1]) && broken_end(lines[i - 2]))
                    note("the third broken line end in a row", i);
            }
        } else {
            // Measures the text without the spaces that fill the line and, in a paragraph of one
            // line, without its indent.
            if (end - start < text_setter::shortest_last_line) note("a last line under 15 characters", i);
            // At least as many spaces must remain behind the text as the indent has. With an
            // indent of 3, a last line that leaves 2 free columns is noted and one that leaves 3
            // is not.
            if (line.size() - end < indent) note("a last line filled to within the indent", i);
        }
    }
    return broken;
}

std::string joined(const std::vector<std::string>& texts) {
    std::string text;
    for (const auto& t : texts) text += t + "\n";
    return text;
}

std::size_t lines_with_doubled_gaps(const text_setter::SetText& set) {
    std::size_t count = 0;
    for (std::size_t i = 0; i + 1 < set.lines.size(); ++i)
        if (set.lines[i].find(U"  ", i == 0 ? 3 : 0) != std::u32string::npos) ++count;
    return count;
}

}  // namespace

// The other tests do not ask whether the dictionary loaded, so when hyphenation tests fail
// together this is the one to look at first.
TEST_F(TextSetterTest, DictionaryLoads) {
    ASSERT_TRUE(hyphenator.loaded());
}

TEST_F(TextSetterTest, JustifiesEveryLineButTheLast) {
    const auto result = set(long_paragraph);
    ASSERT_TRUE(errors.empty()) << all_errors();
    // Fewer lines would leave too few inner ones for the checks on justified lines to say much.
    ASSERT_GE(result.lines.size(), 4u);
    for (std::size_t i = 0; i < result.lines.size(); ++i) {
        const std::u32string& line = result.lines[i];
        const bool last = i + 1 == result.lines.size();
        // Asserted rather than expected, because the calls to front() and back() below need a line
        // that is not empty.
        ASSERT_EQ(line.size(), text_setter::line_width) << to_utf8(line);
        if (i == 0) EXPECT_EQ(line.substr(0, 3), U"  Ч") << "the indent lost: " << to_utf8(line);
        else EXPECT_NE(line.front(), U' ') << "an inner line indented: " << to_utf8(line);
        if (!last) {
            EXPECT_NE(line.back(), U' ') << "not flush right: " << to_utf8(line);
            // The search begins at column 2, behind the indent of this paragraph.
            EXPECT_EQ(line.find(U"   ", 2), std::u32string::npos) << "a gap over two spaces: " << to_utf8(line);
            EXPECT_NE(line.front(), U'-') << "a dash starting a line: " << to_utf8(line);
        } else {
            EXPECT_EQ(line.back(), U' ') << "the last line not filled with spaces: " << to_utf8(line);
        }
    }
}

TEST_F(TextSetterTest, KeepsEveryLetterInOrderAndWritesLatinP) {
    const auto result = set(long_paragraph);
    std::u32string joined;
    for (const auto& line : result.lines) {
        // This has to be checked on its own: letters_of folds р into p, so the comparison at the
        // end would pass even if a р had been left in place.
        EXPECT_EQ(line.find(U'р'), std::u32string::npos) << "Cyrillic р left in " << to_utf8(line);
        joined += line;
    }
    EXPECT_EQ(letters_of(joined), letters_of(from_utf8(long_paragraph)));
}

TEST_F(TextSetterTest, BreaksWordsOnlyWhereRussianAllows) {
    // Among them words that the patterns alone would break with two letters
    // on one side ("ду-ше", "те-атре", "чувству-ет", "учит-ся").
    const char* words[] = {"человек",
                           "уверенность",
                           "ответственность",
                           "восприимчивость",
                           "подъезд",
                           "разыграть",
                           "война",
                           "майский",
                           "сестра",
                           "взбираться",
                           "достопримечательности",
                           "душе",
                           "дело",
                           "театре",
                           "мастера",
                           "чувствует",
                           "вытягивает",
                           "учится",
                           "слово"};
    for (const char* word : words) {
        const std::u32string letters = from_utf8(word);
        // A break point is the number of letters that stay on the line: 3 in "сестра" would give
        // "сес" and "тра".
        for (std::size_t k : hyphenator.break_points(letters)) {
            const std::u32string left = letters.substr(0, k), right = letters.substr(k);
            const std::string shown = to_utf8(left) + "-" + to_utf8(right);
            EXPECT_GE(left.size(), 3u) << shown << ": fewer than three letters left";
            EXPECT_GE(right.size(), 3u) << shown << ": fewer than three letters carried";
            EXPECT_EQ(std::u32string(U"ьъйы").find(right.front()), std::u32string::npos) << shown;
            EXPECT_NE(left.find_first_of(U"аеёиоуыэюя"), std::u32string::npos) << shown << ": no vowel left";
            EXPECT_NE(right.find_first_of(U"аеёиоуыэюя"), std::u32string::npos) << shown << ": no vowel right";
        }
    }
    // The loop above passes for a hyphenator that finds no breaks at all, so one long word must
    // yield some.
    EXPECT_FALSE(hyphenator.break_points(from_utf8("ответственность")).empty()) << "the patterns do nothing";
    // With three letters needed on both sides, a word must have at least six to be broken. "слово"
    // has five, and a break after the third would carry only two.
    for (const char* word : {"мир", "душе", "дело", "слово"})
        EXPECT_TRUE(hyphenator.break_points(from_utf8(word)).empty()) << word << ": a short word broken";
}

TEST_F(TextSetterTest, ReadsParagraphsAcrossSourceLines) {
    const std::string source =
        "# a comment, not text\n"
        "   Первый абзац\n"
        "продолжается здесь.\n"
        "\n"
        "# another comment\n"
        " Второй.\n";
    // Reading is checked by itself first, with a list of its own, so a fault in it shows before
    // setting comes into play.
    std::vector<std::string> read_errors;
    const auto paragraphs = text_setter::read_paragraphs(source, read_errors);
    ASSERT_TRUE(read_errors.empty());
    ASSERT_EQ(paragraphs.size(), 2u);
    EXPECT_EQ(paragraphs[0].indent, 3);
    EXPECT_EQ(paragraphs[0].words.size(), 4u);
    EXPECT_EQ(paragraphs[1].indent, 1);
    const auto result = set(source);
    ASSERT_EQ(result.lines.size(), 2u);
    // The text takes 35 columns with its indent, and 36 spaces fill the line to 71. In the second
    // paragraph 8 and 63 make the same sum.
    EXPECT_EQ(to_utf8(result.lines[0]), "   Пеpвый абзац пpодолжается здесь." + std::string(36, ' '));
    EXPECT_EQ(to_utf8(result.lines[1]), " Втоpой." + std::string(63, ' '));
}

TEST_F(TextSetterTest, RefusesFaultySources) {
    struct Case {
        std::string source;
        const char* fault;
    };
    // The sources of digits are measured against the width of 71. An indent of 1, 60 ones, a space
    // and 15 twos make 77, so the twos move down and leave one word that has no gap to stretch.
    // One space and 70 threes fill all 71 columns; three spaces and 67 fours leave one free column
    // where the indent asks for three.
    const Case cases[] = {
        {"Без отступа.\n", "a paragraph without indent"},
        {"    Четыре пробела.\n", "an indent of four spaces"},
        {" Тире \u2014 длинное.\n", "a long dash that code page 866 lacks"},
        {" \u00ABКавычки\u00BB.\n", "typographic quotes"},
        {" Слово с латинской pукой.\n", "a Latin p inside a Cyrillic word"},
        {" Достопримечательностидостопримечательностидостопримечательности и еще.\n", "a word too long for a line"},
        {" " + std::string(60, '1') + " " + std::string(15, '2') + "\n",
         "a line that cannot be justified with double spaces"},
        {" " + std::string(70, '3') + "\n", "a paragraph's last line without a space to end it"},
        {std::string(3, ' ') + std::string(67, '4') + "\n",
         "a paragraph's last line with fewer spaces at its end than its indent"},
        {" Коротко.\n", "a paragraph's last line under 15 characters"},
    };
    for (const Case& c : cases) {
        set(c.source);
        // Any error satisfies the test. The fault is only the test's own description, shown on
        // failure, and is not compared with the setter's message.
        EXPECT_FALSE(errors.empty()) << c.fault;
    }
}

// The setter's line counts must agree with the catalogue's, title aside.
TEST(TextSetter, WantedLinesAgreeWithTheCatalogue) {
    // The order must follow PlanetIndex, because the same k picks the stem here and the count in
    // text_count.
    const char* stems[planet_count] = {"sun",    "moon",    "mars",  "mercury", "jupiter",    "venus", "saturn",
                                       "uranus", "neptune", "pluto", "vulcan",  "proserpina", "chiron"};
    for (PlanetIndex k = 0; k < planet_count; ++k)
        EXPECT_EQ(text_setter::wanted_body_lines(stems[k]) + 1, text_count[k]) << stems[k];
    // A stem that is not in the catalogue gives -1, which cannot be mistaken for a number of
    // lines.
    EXPECT_EQ(text_setter::wanted_body_lines("earth"), -1);
}

// Paragraphs that a setter filling each line as far as it goes sets against
// the rules; the setter's own choice of breaks keeps every rule.
TEST_F(TextSetterTest, KeepsTheRulesWhereFirstFitBreaksThem) {
    struct Case {
        const char* rule;  // what first fit breaks
        std::string source;
    };
    const Case cases[] = {
        {"a one-letter word ends the line",
         "   Спокойный мастер любит работу, тихий вечер в саду, старые книги и неторопливые беседы с друзьями."},
        {"a last line under 15 characters",
         "   Он любит честный разговор, добрые песни, утренний туман, свою работу и шум дождя."},
        {"a last line filled to within the indent",
         "   Он любит зимние праздники, запах хлеба, утренний туман, крепкий чай, теплый дом, свою работу, "
         "старые книги, долгие прогулки и горные тропы."},
        {"a broken word before the last line",
         "   Говорит в лицо то, что думает, не хитрит, не держит камня за пазухой; накричав, быстро отходит "
         "и зла не помнит. Обстановка для него значит не меньше, чем само дело."},
        {"the third broken line end in a row",
         "   Его место там, где нужны отвага и выносливость: армия, служба спасения, спорт, хирургия, "
         "металлургия, техника, строительство, а также собственное дело, которое приходится отвоевывать "
         "у конкурентов. Он разбрасывается, торопится, берется за десять дел сразу и до конца доводит два, "
         "а ради красного словца порой готов приукрасить правду."},
    };
    for (const Case& c : cases) {
        const auto first_fit = set(c.source, {text_setter::Fit::first_fit, -1});
        // Shows that the source really is a hard case. If first fit kept the rule too, the success
        // of the total fit below would prove nothing. The 3 is the indent shared by the sources in
        // the table.
        EXPECT_NE(joined(rules_broken(first_fit.lines, 3)).find(c.rule), std::string::npos)
            << c.rule << ": the fixture no longer shows it\n"
            << joined(rules_broken(first_fit.lines, 3));
        // The setter has to report the broken rule itself, apart from what rules_broken reads off
        // the lines. This must stand before the next call to set, which clears errors.
        EXPECT_FALSE(errors.empty()) << c.rule << ": the setter does not see first fit break it";
        const auto result = set(c.source);
        EXPECT_TRUE(errors.empty()) << c.rule << "\n" << all_errors();
        EXPECT_EQ(joined(rules_broken(result.lines, 3)), "") << c.rule;
        // Guards against keeping the rules at the cost of the text: the letters of the joined
        // lines must be those of the source, in the same order.
        std::u32string all;
        for (const auto& line : result.lines) all += line;
        EXPECT_EQ(letters_of(all), letters_of(from_utf8(c.source))) << c.rule;
    }
}

// A line with gaps to widen widens those after words of more than one letter
// first: here spreading the spaces evenly would widen the gap after "у".
TEST_F(TextSetterTest, WidensTheGapAfterAOneLetterWordOnlyWhenNoOtherCan) {
    const auto result =
        set("   Он любит зимние праздники, шум дождя, беседы у огня, добрые песни, морской ветер, "
            "утренний туман и запах хлеба.");
    ASSERT_TRUE(errors.empty()) << all_errors();
    ASSERT_EQ(result.lines.size(), 2u);
    EXPECT_NE(result.lines[0].find(U"  "), std::u32string::npos) << "the fixture needs a widened line";
    // Matches only when a single space stands between "у" and "огня"; a doubled gap there would
    // fail.
    EXPECT_NE(result.lines[0].find(U" у огня"), std::u32string::npos) << to_utf8(result.lines[0]);
    EXPECT_EQ(joined(rules_broken(result.lines, 3)), "");
}

// Choosing the breaks of the whole paragraph fills more lines exactly than
// first fit does, with the same number of lines and no rule broken by either.
TEST_F(TextSetterTest, TotalFitDoublesFewerGapsThanFirstFit) {
    const auto first_fit = set(even_paragraph, {text_setter::Fit::first_fit, -1});
    ASSERT_TRUE(errors.empty()) << all_errors();
    const auto total = set(even_paragraph);
    ASSERT_TRUE(errors.empty()) << all_errors();
    // Equal line counts make the comparison fair, as a setting with another number of lines has
    // different gaps to fill.
    ASSERT_EQ(total.lines.size(), first_fit.lines.size());
    EXPECT_LT(lines_with_doubled_gaps(total), lines_with_doubled_gaps(first_fit));
    std::size_t doubled = 0;
    // A shape counts once however many gaps it doubled, to match lines_with_doubled_gaps, which
    // counts lines.
    for (const auto& shape : total.shapes) doubled += shape.doubled > 0 ? 1 : 0;
    EXPECT_EQ(doubled, lines_with_doubled_gaps(total)) << "the report counts other lines than it sets";
}

// A text must take an exact number of lines: the paragraphs are set looser
// or tighter, within the rules, to reach it; where they cannot, each takes
// its best and the range shows what they can take.
TEST_F(TextSetterTest, SetsParagraphsLooserToReachTheWantedLines) {
    const std::string loose =
        "   Мастер встает рано и первым делом идет в мастерскую. Там пахнет стружкой и маслом, на верстаке "
        "ждут начатые вещи, а за окном светлеет сад. Он не спешит: сначала точит инструмент, потом долго "
        "смотрит на заготовку и только тогда берется за работу. Соседи говорят, что у него золотые руки, "
        "но сам он считает, что дело не в руках, а в терпении.";
    const std::string text = loose + "\n\n" + teacher_paragraph + "\n";
    // Set without a wanted count first: the first paragraph takes 5 lines and can take 6, the
    // second takes 4 and no other number. Together they can make 9 or 10.
    const auto best = set(text);
    ASSERT_TRUE(errors.empty()) << all_errors();
    ASSERT_EQ(best.paragraphs.size(), 2u);
    EXPECT_EQ(best.paragraphs[0].lines, 5);
    EXPECT_EQ(best.paragraphs[0].fewest_lines, 5);
    EXPECT_EQ(best.paragraphs[0].most_lines, 6);
    EXPECT_EQ(best.paragraphs[1].fewest_lines, 4);
    EXPECT_EQ(best.paragraphs[1].most_lines, 4);
    ASSERT_EQ(best.lines.size(), 9u);

    // Ten lines can be had in one way, 6 + 4, so the first paragraph must loosen while best_lines
    // still reports the 5 it would take by itself.
    const auto looser = set(text, {text_setter::Fit::total, 10});
    ASSERT_TRUE(errors.empty()) << all_errors();
    ASSERT_EQ(looser.lines.size(), 10u);
    EXPECT_EQ(looser.paragraphs[0].lines, 6);
    EXPECT_EQ(looser.paragraphs[0].best_lines, 5);
    EXPECT_EQ(looser.paragraphs[1].first_line, 6);
    // Only the first paragraph's lines are passed, since rules_broken would otherwise judge its
    // last line as a justified one.
    EXPECT_EQ(joined(rules_broken({looser.lines.begin(), looser.lines.begin() + 6}, 3)), "");
    // The second paragraph starts one line later than in the best setting, hence 6 against 5, but
    // its lines must be identical.
    EXPECT_EQ(std::vector<std::u32string>(looser.lines.begin() + 6, looser.lines.end()),
              std::vector<std::u32string>(best.lines.begin() + 5, best.lines.end()))
        << "the paragraph that cannot loosen changed";

    // One below and one above the reachable 9 and 10. In both cases the lines must be those of the
    // best setting, not the nearest count that can be reached.
    for (int unreachable : {8, 11}) {
        const auto result = set(text, {text_setter::Fit::total, unreachable});
        EXPECT_EQ(result.lines, best.lines) << unreachable << " lines";
    }
}

// Rivers as the eye finds them: gaps within a column of one another down
// five lines of a paragraph make one, four lines or a gap that wanders off
// do not, and a river never runs on into the next paragraph.
TEST(TextSetterRivers, FoundWhereGapsStackDownFiveLines) {
    struct Case {
        const char* what;
        std::vector<std::u32string> lines;  // one paragraph each, "." for a letter
        std::vector<int> paragraph_lines;
        std::vector<text_setter::River> rivers;
    };
    // A river is given as its first line, its length in lines and the column of its gap. In the
    // drifting case the gaps stand at 3, 4 to 5, 6, 7 and 8: the doubled gap touches both 3 and 6,
    // and the column expected is 8, that of the last line.
    const Case cases[] = {
        {"five lines straight down",
         {U"..... ....", U"..... ....", U"..... ....", U"..... ....", U"..... ...."},
         {5},
         {{0, 5, 5}}},
        {"four lines",
         {U"..... ....", U"..... ....", U"..... ....", U"..... ....", U"..........", U"..... ...."},
         {6},
         {}},
        {"drifting a column a line, a doubled gap among them",
         {U"... ......", U"....  ....", U"...... ...", U"....... ..", U"........ ."},
         {5},
         {{0, 5, 8}}},
        {"two columns apart", {U"..... ....", U"... ......", U"..... ....", U"... ......", U"..... ...."}, {5}, {}},
        {"across a paragraph's end",
         {U"..... ....", U"..... ....", U"..... ....", U"..... ....", U"..... ....", U"..... ...."},
         {3, 3},
         {}},
        {"six lines, counted once",
         {U". ........", U". ........", U". ........", U". ........", U". ........", U". ........"},
         {6},
         {{0, 6, 1}}},
    };
    for (const Case& c : cases) {
        // Built by hand, with just the lines and the paragraphs' extents filled in, so the search
        // is tested apart from the setter's choice of breaks.
        text_setter::SetText set;
        set.lines = c.lines;
        int first = 0;
        for (int lines : c.paragraph_lines) {
            text_setter::ParagraphSetting paragraph;
            paragraph.first_line = first;
            paragraph.lines = lines;
            set.paragraphs.push_back(paragraph);
            first += lines;
        }
        const auto found = text_setter::rivers_of(set);
        // Asserted so that the loop below cannot index past the expected rivers.
        ASSERT_EQ(found.size(), c.rivers.size()) << c.what;
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].first_line, c.rivers[i].first_line) << c.what;
            EXPECT_EQ(found[i].lines, c.rivers[i].lines) << c.what;
            EXPECT_EQ(found[i].column, c.rivers[i].column) << c.what;
        }
    }
}

// A paragraph whose best setting, blind to rivers, stacks its gaps down five
// lines: the setter trades a little evenness for a page without them.
TEST_F(TextSetterTest, KeepsGapsFromStackingIntoRivers) {
    const std::string source =
        "   А лучшее из того, что он делает, кажется ему самому не сделанным, а услышанным: мелодия пришла, "
        "строка сложилась, нужное слово нашлось словно само собой. Так же живет лунный человек. Человек "
        "Вулкана думает руками, и за него красноречивее слов говорит сделанная работа. Изобретатель по "
        "складу, он докапывается до устройства вещей, ищет, как сделать иначе, и скучает там, где все давно "
        "известно.";
    const auto result = set(source);
    ASSERT_TRUE(errors.empty()) << all_errors();
    std::string shown;
    // The bars show where a line ends, which the spaces filling the last line would otherwise hide
    // in a failure message.
    for (const auto& line : result.lines) shown += "|" + to_utf8(line) + "|\n";
    EXPECT_TRUE(text_setter::rivers_of(result).empty()) << shown;
    // Avoiding the river must not be paid for with a broken rule, so the same lines pass through
    // both checks.
    EXPECT_EQ(joined(rules_broken(result.lines, 3)), "") << shown;
}
