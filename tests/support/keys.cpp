// The tests' one notation of keys read into steps; owns only the table of
// key names.
#include "tests/support/keys.h"

#include <iterator>
#include <stdexcept>

namespace {

// A named key of the notation: a character code or an extended key's scan
// code, and the code of its Ctrl form (0: none).
struct NamedKey {
    // The spelling between the brackets once a ^ or Ctrl+ prefix is off; matched with case.
    const char* name;
    bool extended;
    std::uint8_t code;
    // Used only for the Ctrl+ prefix; the ^ prefix keeps the plain code.
    std::uint8_t ctrl_code;
};

// clang-format off
// name, extended, code, Ctrl form
constexpr NamedKey named_keys[] = {
    {"Enter", false, key_enter,      0},
    {"Esc",   false, key_escape,     0},
    {"Tab",   false, key_tab,        0},
    {"BS",    false, key_backspace,  0},
    {"Up",    true,  scan_up,        scan_ctrl_up},
    {"Down",  true,  scan_down,      scan_ctrl_down},
    {"Left",  true,  scan_left,      scan_ctrl_left},
    {"Right", true,  scan_right,     scan_ctrl_right},
    {"Home",  true,  scan_home,      scan_ctrl_home},
    {"End",   true,  scan_end,       scan_ctrl_end},
    {"PgUp",  true,  scan_page_up,   scan_ctrl_page_up},
    {"PgDn",  true,  scan_page_down, scan_ctrl_page_down},
    {"Ins",   true,  scan_insert,    scan_ctrl_insert},
    {"Del",   true,  scan_delete,    scan_ctrl_delete},
    {"F1",    true,  scan_f1,        94},
    {"F2",    true,  scan_f2,        95},
    {"F3",    true,  61,             96},
    {"F4",    true,  62,             97},
    {"F5",    true,  63,             98},
    {"F6",    true,  64,             99},
    {"F7",    true,  65,             100},
    {"F8",    true,  66,             101},
    {"F9",    true,  scan_f9,        102},
    {"F10",   true,  scan_f10,       103},
    {"F11",   true,  scan_f11,       137},
    {"F12",   true,  scan_f12,       138},
};
// clang-format on
static_assert(std::size(named_keys) == 26);

// Quotes the whole key string, not just the bad part, so that a failing test shows which input was
// wrong. It never returns, which is what lets named_step use found after its null check.
[[noreturn]] void bad_notation(const std::string& keys, const std::string& why) {
    throw std::invalid_argument("keys \"" + keys + "\": " + why);
}

// One <...> of the notation, its brackets taken off.
KeyStep named_step(const std::string& keys, std::string name) {
    KeyStep step;
    step.kind = KeyStep::Kind::key;
    // Both prefixes set ctrl, but only Ctrl+ sets ctrl_form, which picks the key's Ctrl code:
    // <^Up> keeps scan_up, <Ctrl+Up> gives scan_ctrl_up.
    if (name.rfind("^", 0) == 0) step.ctrl = true, name.erase(0, 1);
    else if (name.rfind("Ctrl+", 0) == 0) step.ctrl = step.ctrl_form = true, name.erase(0, 5);
    // Stored without its prefix, so the modifier lives in the flags alone: <Ctrl+F1> becomes name
    // F1 with both flags set and code 94.
    step.name = name;
    const std::int16_t mickeys = mouse_step_mickeys;
    // A raw code in decimal, for keys the table has no name for: <scan 59> is an extended key with
    // code 59, while <code 59> is a plain one.
    if (name.rfind("scan ", 0) == 0) {
        step.extended = true;
        step.code = static_cast<std::uint8_t>(std::stoi(name.substr(5)));
    } else if (name.rfind("code ", 0) == 0) {
        step.code = static_cast<std::uint8_t>(std::stoi(name.substr(5)));
    } else if (name == "click") {
        step.kind = KeyStep::Kind::mouse_press;
    } else if (name == "mouse-up" || name == "mouse-down" || name == "mouse-left" || name == "mouse-right") {
        step.kind = KeyStep::Kind::mouse_move;
        // Up and left are negative. Negating an int16_t gives an int, hence the cast back.
        if (name == "mouse-up") step.vertical = static_cast<std::int16_t>(-mickeys);
        if (name == "mouse-down") step.vertical = mickeys;
        if (name == "mouse-left") step.horizontal = static_cast<std::int16_t>(-mickeys);
        if (name == "mouse-right") step.horizontal = mickeys;
    } else if (step.ctrl_form && name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') {
        // Ctrl+A is 1 and Ctrl+Z is 26. Only capitals after Ctrl+ come here; <^A> and <Ctrl+a> go
        // on to the table, which has no such names, and are refused.
        step.code = static_cast<std::uint8_t>(name[0] - 'A' + 1);
    } else {
        const NamedKey* found = nullptr;
        for (const NamedKey& key : named_keys)
            if (name == key.name) found = &key;
        if (found == nullptr) bad_notation(keys, "no key is named <" + name + ">");
        // Must come before the code is chosen, or <Ctrl+Enter> would become a step with code 0.
        if (step.ctrl_form && found->ctrl_code == 0) bad_notation(keys, "<Ctrl+" + name + "> has no Ctrl form");
        step.extended = found->extended;
        step.code = step.ctrl_form ? found->ctrl_code : found->code;
    }
    return step;
}

}  // namespace

// "ab<Enter>c" gives three steps: the text ab, the key Enter, the text c. An empty string gives
// none.
std::vector<KeyStep> key_steps(const std::string& keys) {
    std::vector<KeyStep> steps;
    auto add_text = [&](std::size_t from, std::size_t to) {
        // Brackets side by side, or at either end of the string, leave no empty text step between
        // or around them.
        if (to <= from) return;
        KeyStep step;
        step.text = keys.substr(from, to - from);
        steps.push_back(step);
    };
    std::size_t text_start = 0;
    for (std::size_t at = 0; at < keys.size(); ++at) {
        // Scanning byte by byte suits UTF-8 text, as no byte of a multibyte letter equals '<'. A
        // '>' outside brackets is ordinary text, but a '<' always opens a name.
        if (keys[at] != '<') continue;
        const std::size_t end = keys.find('>', at);
        if (end == std::string::npos) bad_notation(keys, "a < without its >");
        add_text(text_start, at);
        steps.push_back(named_step(keys, keys.substr(at + 1, end - at - 1)));
        // Leaves at on the '>', which the loop's own increment then steps over.
        at = end;
        text_start = end + 1;
    }
    // The text after the last bracket, or the whole string when it has none.
    add_text(text_start, keys.size());
    return steps;
}
