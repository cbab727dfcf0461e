// The tests' one notation of keys read into steps; its key names are the
// PC's table of named keys (platform/pc_keys.h).
#include "tests/support/keys.h"

#include <stdexcept>

namespace {

// Quotes the whole key string, not just the bad step, so that the failing test shows where it was
// written.
[[noreturn]] void bad_notation(const std::string& keys, const std::string& why) {
    throw std::invalid_argument("keys \"" + keys + "\": " + why);
}

// One <...> of the notation, its brackets taken off.
KeyStep named_step(const std::string& keys, std::string name) {
    KeyStep step;
    step.kind = KeyStep::Kind::key;
    // The prefix is cut off before the name is looked up: ^Left and Ctrl+Left both become Left.
    // They stay apart by ctrl_form, which the second sets and the first leaves false.
    if (name.rfind("^", 0) == 0) step.ctrl = true, name.erase(0, 1);
    else if (name.rfind("Ctrl+", 0) == 0) step.ctrl = step.ctrl_form = true, name.erase(0, 5);
    step.name = name;
    const std::int16_t mickeys = mouse_step_mickeys;
    // The number follows the five characters of the prefix, so <scan 75> gives code 75 with
    // extended set; <code 75> gives the same byte without it. stoi throws std::invalid_argument
    // when no number is there.
    if (name.rfind("scan ", 0) == 0) {
        step.extended = true;
        step.code = static_cast<std::uint8_t>(std::stoi(name.substr(5)));
    } else if (name.rfind("code ", 0) == 0) {
        step.code = static_cast<std::uint8_t>(std::stoi(name.substr(5)));
    } else if (name == "click") {
        step.kind = KeyStep::Kind::mouse_press;
    } else if (name == "mouse-up" || name == "mouse-down" || name == "mouse-left" || name == "mouse-right") {
        step.kind = KeyStep::Kind::mouse_move;
        if (name == "mouse-up") step.vertical = static_cast<std::int16_t>(-mickeys);
        if (name == "mouse-down") step.vertical = mickeys;
        if (name == "mouse-left") step.horizontal = static_cast<std::int16_t>(-mickeys);
        if (name == "mouse-right") step.horizontal = mickeys;
    } else if (step.ctrl_form && name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') {
        // Letters are computed, before the table is asked: <Ctrl+C> gives 'C' - 'A' + 1 = 3. A
        // small letter does not match here and goes on to the table.
        step.code = static_cast<std::uint8_t>(name[0] - 'A' + 1);
    } else {
        const PcNamedKey* found = pc_named_key(name.c_str());
        if (found == nullptr) bad_notation(keys, "no key is named <" + name + ">");
        // A ctrl_code of 0 in the table means that the key has no Ctrl form.
        if (step.ctrl_form && found->ctrl_code == 0) bad_notation(keys, "<Ctrl+" + name + "> has no Ctrl form");
        step.extended = found->extended;
        step.code = step.ctrl_form ? found->ctrl_code : found->code;
    }
    return step;
}

}  // namespace

std::vector<KeyStep> key_steps(const std::string& keys) {
    std::vector<KeyStep> steps;
    auto add_text = [&](std::size_t from, std::size_t to) {
        // Adjoining keys such as <Enter><Esc> leave no characters between them; no empty text step
        // is made for that.
        if (to <= from) return;
        KeyStep step;
        step.text = keys.substr(from, to - from);
        steps.push_back(step);
    };
    std::size_t text_start = 0;
    for (std::size_t at = 0; at < keys.size(); ++at) {
        if (keys[at] != '<') continue;
        const std::size_t end = keys.find('>', at);
        if (end == std::string::npos) bad_notation(keys, "a < without its >");
        add_text(text_start, at);
        steps.push_back(named_step(keys, keys.substr(at + 1, end - at - 1)));
        // In 12<Ctrl+Left>9 the < is at 2 and the > at 12, so the name is the 9 characters from 3,
        // and the next text starts at 13. The loop's own ++at then steps over the >.
        at = end;
        text_start = end + 1;
    }
    add_text(text_start, keys.size());
    return steps;
}

std::string typist_key_name(const KeyStep& step, const std::map<std::string, std::string>& renamed,
                            const std::string& ctrl) {
    if (step.kind != KeyStep::Kind::key || (step.ctrl && !step.ctrl_form)) return "";
    if (step.name.rfind("scan ", 0) == 0 || step.name.rfind("code ", 0) == 0) return "";
    std::string name = step.name;
    if (const auto found = renamed.find(name); found != renamed.end()) name = found->second;
    if (!step.ctrl_form) return name;
    // Letters are written as capitals in the notation: <Ctrl+A> with ctrl+ becomes ctrl+a. Longer
    // names, renamed or not, keep their case.
    if (name.size() == 1) name[0] = static_cast<char>(name[0] - 'A' + 'a');
    return ctrl + name;
}
