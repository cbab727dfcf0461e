// libFuzzer target for the terminal input decoder: arbitrary bytes, fed in
// pieces the input itself chooses, with timeouts between some pieces, must
// give only events a PC keyboard or mouse could have given, and the decoder's
// buffer must stay within bounds. Not built by default:
//
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I. \
//       platform/terminal/input_decoder.cpp tools/fuzz/input_decoder_fuzz.cpp -o input_decoder_fuzz
//   ./input_decoder_fuzz -max_total_time=60 corpus_dir
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/pc_keys.h"
#include "platform/terminal/input_decoder.h"

namespace {

// The scan codes the decoder may give: the named extended keys alone and
// with Ctrl, Shift+Tab, Alt with letters and digits.
bool known_scan(std::uint8_t scan) {
    for (const PcNamedKey& key : pc_named_keys)
        if (key.extended && (key.code == scan || key.ctrl_code == scan)) return true;
    for (const std::uint8_t letter : scan_alt_letters)
        if (letter == scan) return true;
    return scan == scan_back_tab || (scan >= scan_alt_1 && scan <= scan_alt_1 + 9);
}

struct Tally {
    std::size_t keys = 0;
};

void check_event(const InputEvent& event, void* context) {
    if (event.kind == InputEvent::Kind::key) {
        const PcKey& key = event.key;
        if (key.code != 0 && key.scan != 0) std::abort();
        if (key.code == 0 && !known_scan(key.scan)) std::abort();
        if (key.ctrl && key.code >= 0x20) std::abort();
        ++static_cast<Tally*>(context)->keys;
        return;
    }
    const MouseReport& mouse = event.mouse;
    if (mouse.column < 0 || mouse.column > 9999 || mouse.row < 0 || mouse.row > 9999) std::abort();
    if (mouse.wheel < -1 || mouse.wheel > 1 || (mouse.wheel != 0 && mouse.left_press)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static InputDecoder decoder;
    input_decoder_reset(decoder);
    input_decoder_add_sequence(decoder, "\033[1;5D", PcKey{0, scan_ctrl_left, true});
    input_decoder_add_sequence(decoder, "\033[25~", PcKey{0, scan_f3, false});
    // The first byte chooses the pieces: its low bits the length, bit 7 a
    // timeout after every piece; bit 6 reads text in a single-byte character
    // set (here every upper byte a Cyrillic letter) instead of UTF-8.
    const std::size_t piece_length = 1 + (data[0] & 0x3F);
    const bool timeouts = (data[0] & 0x80) != 0;
    if ((data[0] & 0x40) != 0) {
        char32_t characters[128] = {};
        for (int index = 0; index < 128; ++index) characters[index] = index < 64 ? 0x0410 + index : 0;
        input_decoder_set_single_byte(decoder, characters);
    }
    Tally tally;
    for (std::size_t at = 1; at < size; at += piece_length) {
        const std::size_t piece = size - at < piece_length ? size - at : piece_length;
        input_decoder_feed(decoder, data + at, piece, check_event, &tally);
        if (decoder.pending_count >= input_decoder_max_sequence) std::abort();
        if (timeouts) input_decoder_timeout(decoder, check_event, &tally);
    }
    input_decoder_timeout(decoder, check_event, &tally);
    if (input_decoder_pending(decoder)) std::abort();
    if (tally.keys > size) std::abort();
    return 0;
}
