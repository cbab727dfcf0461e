// The screen writer: the bytes that bring the terminal from the cells it
// shows to the cells wanted. It owns the ScreenWriter's copy of what the
// terminal shows, with the terminal's cursor and current colours; the
// sequences are those screen_writer_setup read from terminfo, without their
// padding. It draws into a string and never writes to the terminal itself.
#include "platform/terminal/screen_writer.h"

#include <cstring>

#include <curses.h>
#include <term.h>

namespace {

constexpr int longest_rewritten_gap = 8;  // unchanged cells written over rather than moved past
constexpr int shortest_erased_run = 10;   // blanks erased with ECH rather than written

// A terminfo string without its padding: "$<2>", "$<5*>", "$<1.5/>" are
// delays for tputs to make, not bytes for the terminal. The terminals gor
// meets today keep up without them (a pseudo-terminal has no baud rate).
std::string without_padding(const char* value) {
    std::string out;
    for (const char* at = value; *at != 0; ++at) {
        if (at[0] == '$' && at[1] == '<') {
            const char* end = at + 2;
            while ((*end >= '0' && *end <= '9') || *end == '.' || *end == '*' || *end == '/') ++end;
            if (*end == '>') {
                at = end;
                continue;
            }
        }
        out += *at;
    }
    return out;
}

std::string capability(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    return without_padding(value);
}

bool flag(const char* name) {
    return tigetflag(name) > 0;
}

std::string with_parameters(const std::string& format, int first, int second = 0) {
    if (format.empty()) return {};
    const char* value = tiparm(format.c_str(), first, second);
    return value != nullptr ? without_padding(value) : "";
}

// Two SGR sequences as one: "\e[38;5;231m" and "\e[48;5;34m" make
// "\e[38;5;231;48;5;34m".
std::string joined_sgr(const std::string& first, const std::string& second) {
    auto is_sgr = [](const std::string& s) {
        return s.size() > 3 && s[0] == '\x1b' && s[1] == '[' && s.back() == 'm' &&
               s.find_first_not_of("0123456789;", 2) == s.size() - 1;
    };
    if (first.empty()) return second;
    if (second.empty()) return first;
    if (!is_sgr(first) || !is_sgr(second)) return first + second;
    return first.substr(0, first.size() - 1) + ";" + second.substr(2);
}

// CGA background colours, as the form uses them.
constexpr int magenta_background = 5;  // the focus, the date digits edited, the cell being typed
constexpr int red_background = 4;      // the title bar and banner, the warnings, the hint for ё
constexpr int blue_background = 1;     // the name and date fields

// A terminal without colours tells the attributes apart by their
// backgrounds: the focus alone in reverse video, so that it stands out from
// everything else; the red highlights in bold; the fields underlined; the
// ground, the text window and the planet boxes plain.
std::string monochrome_rendition(const ScreenWriterTerminal& t, std::uint8_t attribute) {
    switch ((attribute >> 4) & 7) {
        case magenta_background: return t.reverse;
        case red_background: return t.bold;
        case blue_background: return t.underline;
        default: return {};
    }
}

bool is_blank(std::uint8_t character) {
    return character == ' ' || character == 0;
}

bool same_cell(const ScreenWriterCell& a, const ScreenWriterCell& b) {
    return a.character == b.character && a.attribute == b.attribute;
}

}  // namespace

void screen_writer_setup(ScreenWriterTerminal& terminal, int row_count, int column_count, int colours,
                         std::string (*glyph_of)(std::uint8_t character), int (*colour_of)(int cga_colour)) {
    terminal.row_count = row_count;
    terminal.column_count = column_count;
    terminal.colours = colours;
    terminal.back_colour_erase = flag("bce");
    terminal.wrap_glitch = flag("am") && !flag("xenl");
    terminal.insert_sequence = capability("ich1");
    if (terminal.insert_sequence.empty()) terminal.insert_sequence = with_parameters(capability("ich"), 1);
    if (terminal.insert_sequence.empty() && !capability("rmir").empty()) {
        terminal.insert_sequence = capability("smir");
        terminal.insert_end_sequence = capability("rmir");
    }
    terminal.move_sequence = capability("cup");
    terminal.column_sequence = capability("hpa");
    terminal.region_sequence = capability("csr");
    terminal.scroll_up_sequence = capability("indn");
    terminal.scroll_down_sequence = capability("rin");
    terminal.line_feed_sequence = capability("ind");
    terminal.reverse_feed_sequence = capability("ri");
    terminal.erase_sequence = capability("ech");
    terminal.clear_sequence = capability("clear");
    terminal.return_sequence = capability("cr");
    terminal.show_cursor_sequence = capability("cnorm");
    terminal.hide_cursor_sequence = capability("civis");
    terminal.colours_off_sequence = capability("sgr0") + (colours > 0 ? capability("op") : "");
    terminal.bold = capability("bold");
    terminal.reverse = capability("rev");
    terminal.underline = capability("smul");
    // Scrolling is used only where the rows can be moved both ways and what
    // comes in is known.
    if (terminal.scroll_up_sequence.empty() && terminal.line_feed_sequence.empty()) terminal.region_sequence.clear();
    if (terminal.scroll_down_sequence.empty() && terminal.reverse_feed_sequence.empty())
        terminal.region_sequence.clear();
    const std::string setaf = capability("setaf");
    const std::string setab = capability("setab");
    int colour_number[16] = {};  // finding the nearest colour takes a while: once per colour
    for (int cga_colour = 0; cga_colour < 16 && colours > 0; ++cga_colour)
        colour_number[cga_colour] = colour_of(cga_colour);
    for (int attribute = 0; attribute < 256; ++attribute) {
        const int foreground = colour_number[attribute & 15];
        const int background = colour_number[(attribute >> 4) & 7];
        terminal.foreground_of[attribute] = foreground;
        terminal.background_of[attribute] = background;
        if (colours > 0 && terminal.foreground[foreground].empty())
            terminal.foreground[foreground] = with_parameters(setaf, foreground);
        if (colours > 0 && terminal.background[background].empty())
            terminal.background[background] = with_parameters(setab, background);
    }
    for (int character = 0; character < 256; ++character)
        terminal.glyph[character] = glyph_of(static_cast<std::uint8_t>(character));
}

void ScreenWriter::invalidate() {
    clear_first_ = true;
    cursor_known_ = false;
    wrapping_row_ = -1;
}

void ScreenWriter::reset_colours(std::string& out) {
    if (attribute_ < 0) return;
    out += terminal_.colours_off_sequence;
    attribute_ = -1;
}

void ScreenWriter::set_attribute(std::uint8_t attribute, std::string& out) {
    if (attribute_ == attribute) return;
    const ScreenWriterTerminal& t = terminal_;
    const int foreground = t.foreground_of[attribute];
    const int background = t.background_of[attribute];
    if (t.colours >= 16) {
        // Colours alone tell the attributes apart: only what changes is sent.
        const bool new_foreground = attribute_ < 0 || t.foreground_of[attribute_] != foreground;
        const bool new_background = attribute_ < 0 || t.background_of[attribute_] != background;
        out +=
            joined_sgr(new_foreground ? t.foreground[foreground] : "", new_background ? t.background[background] : "");
    } else if (t.colours > 0) {
        // Eight colours show the bright foregrounds as bold. Bold is turned
        // off only by sgr0.
        out += t.colours_off_sequence;
        if (attribute & 8) out += t.bold;
        out += joined_sgr(t.foreground[foreground], t.background[background]);
    } else {
        out += t.colours_off_sequence;
        out += monochrome_rendition(t, attribute);
    }
    attribute_ = attribute;
}

// What moving the cursor costs; the cheapest of an absolute move, a move
// along the row and a carriage return.
std::string ScreenWriter::move_bytes_to(int row, int column) const {
    std::string move = with_parameters(terminal_.move_sequence, row, column);
    const bool along_the_row = cursor_known_ ? row == cursor_row_ : row == wrapping_row_;
    if (along_the_row && !terminal_.column_sequence.empty()) {
        std::string along = with_parameters(terminal_.column_sequence, column);
        if (along.size() < move.size()) move = along;
    }
    if (along_the_row && column == 0 && !terminal_.return_sequence.empty() &&
        terminal_.return_sequence.size() < move.size())
        move = terminal_.return_sequence;
    return move;
}

std::size_t ScreenWriter::move_bytes(int row, int column) const {
    return move_bytes_to(row, column).size();
}

void ScreenWriter::move_to(int row, int column, std::string& out) {
    if (cursor_known_ && row == cursor_row_ && column == cursor_column_) return;
    out += move_bytes_to(row, column);
    cursor_known_ = true;
    cursor_row_ = row;
    cursor_column_ = column;
    wrapping_row_ = -1;
}

void ScreenWriter::write_cell(int row, int column, const ScreenWriterCell& cell, std::string& out) {
    move_to(row, column, out);
    set_attribute(cell.attribute, out);
    out += terminal_.glyph[cell.character];
    shown_[row][column] = cell;
    valid_[row][column] = true;
    // In the terminal's last column the cursor waits to wrap: only a move to
    // a column of the same row, or an absolute one, is to be trusted then.
    if (++cursor_column_ >= terminal_.column_count) {
        cursor_known_ = false;
        wrapping_row_ = row;
    }
}

bool ScreenWriter::same_row(int row, const ScreenWriterScreen& wanted, int shown_row) const {
    for (int column = 0; column < screen_writer_columns; ++column)
        if (!valid_[shown_row][column] || !same_cell(shown_[shown_row][column], wanted.cells[row][column]))
            return false;
    return true;
}

// Scrolls rows top to bottom by amount (1: up, -1: down) with the
// terminal's scrolling region, and moves the copy of the screen with them.
// The row that comes in is blank in the current background where the
// terminal erases so, and unknown otherwise.
void ScreenWriter::scroll_rows(int top, int bottom, int amount, std::string& out) {
    out += with_parameters(terminal_.region_sequence, top, bottom);
    cursor_known_ = false;  // setting the region homes the cursor
    wrapping_row_ = -1;
    if (amount > 0) {
        if (!terminal_.scroll_up_sequence.empty()) {
            out += with_parameters(terminal_.scroll_up_sequence, 1);
        } else {
            move_to(bottom, 0, out);
            out += terminal_.line_feed_sequence;
        }
    } else {
        if (!terminal_.scroll_down_sequence.empty()) {
            out += with_parameters(terminal_.scroll_down_sequence, 1);
        } else {
            move_to(top, 0, out);
            out += terminal_.reverse_feed_sequence;
        }
    }
    out += with_parameters(terminal_.region_sequence, 0, terminal_.row_count - 1);
    cursor_known_ = false;
    const int incoming = amount > 0 ? bottom : top;
    if (amount > 0) {
        for (int row = top; row < bottom; ++row) {
            std::memcpy(shown_[row], shown_[row + 1], sizeof shown_[row]);
            std::memcpy(valid_[row], valid_[row + 1], sizeof valid_[row]);
        }
    } else {
        for (int row = bottom; row > top; --row) {
            std::memcpy(shown_[row], shown_[row - 1], sizeof shown_[row]);
            std::memcpy(valid_[row], valid_[row - 1], sizeof valid_[row]);
        }
    }
    const bool filled = terminal_.back_colour_erase && attribute_ >= 0;
    for (int column = 0; column < screen_writer_columns; ++column) {
        shown_[incoming][column] = ScreenWriterCell{' ', static_cast<std::uint8_t>(filled ? attribute_ : 0)};
        valid_[incoming][column] = filled;
    }
}

// What writing a row's changed cells costs, roughly: their glyphs and a move.
std::size_t ScreenWriter::row_cost(int row, const ScreenWriterScreen& wanted) const {
    std::size_t bytes = 0;
    for (int column = 0; column < screen_writer_columns; ++column)
        if (!valid_[row][column] || !same_cell(shown_[row][column], wanted.cells[row][column]))
            bytes += terminal_.glyph[wanted.cells[row][column].character].size();
    return bytes > 0 ? bytes + 20 : 0;
}

// Finds the band of rows that the wanted screen shows one row higher (or
// lower) than the terminal does and, when moving it with the terminal's
// scrolling costs less than writing its rows, scrolls it: the row that comes
// in is then written whole (its blanks are free where the terminal erases
// in the current colours).
void ScreenWriter::scroll_moved_rows(const ScreenWriterScreen& wanted, std::string& out) {
    if (terminal_.region_sequence.empty()) return;
    const bool blanks_free = terminal_.back_colour_erase && terminal_.column_count == screen_writer_columns;
    long best_saving = 0;
    int top = 0, bottom = 0, best_amount = 0;
    for (const int amount : {1, -1}) {
        int first_changed = -1, last_changed = -1;
        for (int row = 0; row <= screen_writer_rows; ++row) {
            const int from = row + amount;
            const bool moved =
                row < screen_writer_rows && from >= 0 && from < screen_writer_rows && same_row(row, wanted, from);
            if (moved && !same_row(row, wanted, row)) {
                if (first_changed < 0) first_changed = row;
                last_changed = row;
            }
            if (moved || first_changed < 0) continue;
            // A band ends: the changed rows in it, and the row that comes in.
            const int band_top = amount > 0 ? first_changed : first_changed - 1;
            const int band_bottom = amount > 0 ? last_changed + 1 : last_changed;
            first_changed = -1;
            if (band_top < 0 || band_bottom >= screen_writer_rows || band_bottom >= terminal_.row_count) continue;
            const int incoming = amount > 0 ? band_bottom : band_top;
            std::size_t written = 0;
            for (int at = band_top; at <= band_bottom; ++at) written += row_cost(at, wanted);
            std::size_t scrolled = 40 + 20;  // the region, the scroll, the region again; a move
            for (const ScreenWriterCell& cell : wanted.cells[incoming])
                if (!blanks_free || !is_blank(cell.character)) scrolled += terminal_.glyph[cell.character].size();
            const long saving = static_cast<long>(written) - static_cast<long>(scrolled);
            if (saving > best_saving) {
                best_saving = saving;
                top = band_top;
                bottom = band_bottom;
                best_amount = amount;
            }
        }
    }
    if (best_saving <= 0) return;
    // The row that comes in is blank in the current background: make that
    // the background of most of its blanks. On a terminal wider than the
    // screen the row goes on past it, where the terminal's own colours belong.
    const int incoming = best_amount > 0 ? bottom : top;
    if (blanks_free) {
        int count[256] = {};
        for (const ScreenWriterCell& cell : wanted.cells[incoming])
            if (is_blank(cell.character)) ++count[cell.attribute];
        int most = 0;
        for (int attribute = 1; attribute < 256; ++attribute)
            if (count[attribute] > count[most]) most = attribute;
        if (count[most] > 0) set_attribute(static_cast<std::uint8_t>(most), out);
    } else {
        reset_colours(out);
    }
    scroll_rows(top, bottom, best_amount, out);
}

// Writes the changed cells of a row, one colour at a time: those in the
// current colours first, then each other colour from the left, so that a row
// in two colours changes colours once, not at every border.
// What of one row is still to be written, while write_row writes it.
struct ScreenWriter::PendingRow {
    bool cells[screen_writer_columns] = {};  // the cells still to be written
    int width = 0;                           // the columns the terminal has of the row
    int count = 0;                           // how many cells are still to be written
};

// The cells of a row that differ from what the terminal shows, but for the
// bottom-right cell of a terminal with the wrap glitch: writing it would
// scroll the terminal.
ScreenWriter::PendingRow ScreenWriter::pending_cells(int row, const ScreenWriterScreen& wanted) const {
    PendingRow pending;
    pending.width = screen_writer_columns < terminal_.column_count ? screen_writer_columns : terminal_.column_count;
    const bool last_row = terminal_.wrap_glitch && row == terminal_.row_count - 1;
    for (int column = 0; column < pending.width; ++column) {
        const bool glitch_cell = last_row && column == terminal_.column_count - 1;
        const bool shown = valid_[row][column] && same_cell(shown_[row][column], wanted.cells[row][column]);
        pending.cells[column] = !glitch_cell && !shown;
        if (pending.cells[column]) ++pending.count;
    }
    return pending;
}

// The colours to write a row's cells in next: the current ones while a
// pending cell has them, so that they change as seldom as can be; else those
// of the first pending cell.
int ScreenWriter::next_colours(int row, const ScreenWriterScreen& wanted, const PendingRow& pending) const {
    int colours = -1;
    for (int column = 0; column < pending.width; ++column) {
        if (!pending.cells[column]) continue;
        if (wanted.cells[row][column].attribute == attribute_) return attribute_;
        if (colours < 0) colours = wanted.cells[row][column].attribute;
    }
    return colours;
}

// Brings the cursor to column by writing over the unchanged cells before it,
// where they are a short stretch already in the current colours and cost
// fewer bytes than a move.
void ScreenWriter::write_over_gap(int row, int column, std::string& out) {
    if (!cursor_known_ || cursor_row_ != row || cursor_column_ >= column) return;
    if (column - cursor_column_ > longest_rewritten_gap) return;
    std::size_t gap_bytes = 0;
    for (int at = cursor_column_; at < column; ++at) {
        if (!valid_[row][at] || shown_[row][at].attribute != attribute_) return;
        gap_bytes += terminal_.glyph[shown_[row][at].character].size();
    }
    if (gap_bytes > move_bytes(row, column)) return;
    for (int at = cursor_column_; at < column; ++at) out += terminal_.glyph[shown_[row][at].character];
    cursor_column_ = column;
}

// The pending blanks in the given colours from column on, which ECH can
// erase; 0 where the terminal does not erase in the current colours.
int ScreenWriter::blank_run(int row, int column, int colours, const ScreenWriterScreen& wanted,
                            const PendingRow& pending) const {
    if (!terminal_.back_colour_erase || terminal_.erase_sequence.empty()) return 0;
    int run = 0;
    for (int at = column; at < pending.width && pending.cells[at]; ++at, ++run) {
        const ScreenWriterCell& cell = wanted.cells[row][at];
        if (!is_blank(cell.character) || cell.attribute != colours) break;
    }
    return run;
}

// Erases a run of blanks with ECH in their colours; the cursor stays.
void ScreenWriter::erase_run(int row, int column, int run, const ScreenWriterScreen& wanted, PendingRow& pending,
                             std::string& out) {
    move_to(row, column, out);
    set_attribute(wanted.cells[row][column].attribute, out);
    out += with_parameters(terminal_.erase_sequence, run);
    for (int at = column; at < column + run; ++at) {
        shown_[row][at] = wanted.cells[row][at];
        valid_[row][at] = true;
        pending.cells[at] = false;
    }
    pending.count -= run;
}

// Writes, left to right, the pending cells of a row that are in the given
// colours: a long run of blanks erased, every other cell written.
void ScreenWriter::write_cells_in(int colours, int row, const ScreenWriterScreen& wanted, PendingRow& pending,
                                  std::string& out) {
    for (int column = 0; column < pending.width;) {
        const ScreenWriterCell& cell = wanted.cells[row][column];
        if (!pending.cells[column] || cell.attribute != colours) {
            ++column;
            continue;
        }
        if (attribute_ == colours) write_over_gap(row, column, out);
        const int run = blank_run(row, column, colours, wanted, pending);
        if (run >= shortest_erased_run) {
            erase_run(row, column, run, wanted, pending, out);
            column += run;
            continue;
        }
        write_cell(row, column, cell, out);
        pending.cells[column] = false;
        --pending.count;
        ++column;
    }
}

// Writes the changed cells of a row, one colour after the other.
void ScreenWriter::write_row(int row, const ScreenWriterScreen& wanted, std::string& out) {
    PendingRow pending = pending_cells(row, wanted);
    while (pending.count > 0) write_cells_in(next_colours(row, wanted, pending), row, wanted, pending, out);
}

// The bottom-right cell of a terminal with the wrap glitch, as careful
// writers draw it: written one column to the left, then pushed into place by
// inserting the cell that belongs there (ich1, ich or insert mode). Without
// a way to insert it stays undrawn.
void ScreenWriter::write_corner(const ScreenWriterScreen& wanted, std::string& out) {
    const int row = terminal_.row_count - 1;
    const int column = terminal_.column_count - 1;
    if (!terminal_.wrap_glitch || terminal_.insert_sequence.empty() || row >= screen_writer_rows ||
        column >= screen_writer_columns || column < 1)
        return;
    const ScreenWriterCell& corner = wanted.cells[row][column];
    if (valid_[row][column] && same_cell(shown_[row][column], corner)) return;
    write_cell(row, column - 1, corner, out);
    move_to(row, column - 1, out);
    out += terminal_.insert_sequence;
    write_cell(row, column - 1, wanted.cells[row][column - 1], out);
    out += terminal_.insert_end_sequence;
    shown_[row][column] = corner;
    valid_[row][column] = true;
}

void ScreenWriter::update(const ScreenWriterScreen& wanted, std::string& out) {
    if (clear_first_) {
        reset_colours(out);
        out += terminal_.clear_sequence;
        std::memset(valid_, 0, sizeof valid_);
        cursor_known_ = true;
        cursor_row_ = 0;
        cursor_column_ = 0;
        clear_first_ = false;
    }
    scroll_moved_rows(wanted, out);

    for (int row = 0; row < screen_writer_rows && row < terminal_.row_count; ++row) write_row(row, wanted, out);
    write_corner(wanted, out);

    const bool cursor_on_screen = wanted.cursor_row >= 0 && wanted.cursor_row < screen_writer_rows &&
                                  wanted.cursor_column >= 0 && wanted.cursor_column < screen_writer_columns &&
                                  wanted.cursor_row < terminal_.row_count &&
                                  wanted.cursor_column < terminal_.column_count;
    if (wanted.cursor_shown && cursor_on_screen) {
        move_to(wanted.cursor_row, wanted.cursor_column, out);
        // Ready for what is typed at the cursor: its cell's colours.
        set_attribute(wanted.cells[wanted.cursor_row][wanted.cursor_column].attribute, out);
        if (!cursor_shown_) out += terminal_.show_cursor_sequence;
        cursor_shown_ = true;
    } else {
        if (cursor_shown_) out += terminal_.hide_cursor_sequence;
        cursor_shown_ = false;
        // A terminal that cannot hide its cursor (vt100 has no civis) shows
        // it all the same: at the PC's cursor, where the program left it,
        // rather than wherever the last cell was written.
        if (terminal_.hide_cursor_sequence.empty() && cursor_on_screen)
            move_to(wanted.cursor_row, wanted.cursor_column, out);
    }
}
