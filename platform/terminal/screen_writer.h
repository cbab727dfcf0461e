// What the terminal is sent to show the emulated screen: the fewest bytes
// that bring the terminal from what it shows now to the wanted 80x25 cells
// and cursor. It keeps its own copy of what the terminal shows, the
// terminal's cursor and its current colours, so that
//   - only changed cells are written, the cursor moved only where the next
//     change is not where the cursor stands, and colours set only where they
//     change; the colours stay set after a drawing (nothing is reset between
//     drawings), and when the cursor shows, they are those of its cell, so a
//     letter typed at the cursor costs the letter's own bytes;
//   - rows that moved up or down by one within a band of rows (a text
//     scrolled by a line) are moved by the terminal's own scrolling, and only
//     the row that came in is written;
//   - runs of blanks are erased with ECH where the terminal erases in the
//     current background colour;
//   - on a terminal whose last column wraps at once (am without xenl), the
//     bottom-right cell is written in the column before it and pushed into
//     place by inserting its neighbour, so that the screen never scrolls.
// The sequences come from the terminal's terminfo entry.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pc_screen.h"

struct ScreenWriterCell {
    std::uint8_t character = 0;  // code page 866
    std::uint8_t attribute = 0;  // the PC's colour attribute
};

inline constexpr int screen_writer_rows = pc_text_rows;
inline constexpr int screen_writer_columns = pc_text_columns;

struct ScreenWriterScreen {
    ScreenWriterCell cells[screen_writer_rows][screen_writer_columns];
    bool cursor_shown = false;
    int cursor_row = 0;
    int cursor_column = 0;
};

// How the terminal is spoken to: read from terminfo by screen_writer_setup.
struct ScreenWriterTerminal {
    int row_count = 25;
    int column_count = 80;
    int colours = 256;                  // 0, 8, 16, 88 or 256
    bool back_colour_erase = false;     // bce: erasing and scrolling fill with the current background
    bool wrap_glitch = false;           // am without xenl: the bottom-right cell would scroll the screen
    std::string insert_sequence;        // ich1, ich 1, or smir: one character put in, the rest moved right
    std::string insert_end_sequence;    // rmir after smir
    std::string move_sequence;          // cup (parameterised)
    std::string column_sequence;        // hpa (parameterised), may be empty
    std::string region_sequence;        // csr (parameterised), may be empty
    std::string scroll_up_sequence;     // indn (parameterised) or, failing it, empty
    std::string scroll_down_sequence;   // rin (parameterised) or, failing it, empty
    std::string line_feed_sequence;     // ind, used at the region's bottom when indn is missing
    std::string reverse_feed_sequence;  // ri, used at the region's top when rin is missing
    std::string erase_sequence;         // ech (parameterised), may be empty
    std::string return_sequence;        // cr
    std::string clear_sequence;         // clear
    std::string show_cursor_sequence;   // cnorm
    std::string hide_cursor_sequence;   // civis
    std::string colours_off_sequence;   // sgr0, followed by op where the terminal has colours
    std::string bold;                   // bold
    std::string reverse;                // rev
    std::string underline;              // smul
    std::string foreground[256];        // setaf n, for the colours used
    std::string background[256];        // setab n
    std::string glyph[256];             // each code page 866 byte in the terminal's character set
    int foreground_of[256] = {};        // the terminal colour of each attribute's foreground
    int background_of[256] = {};
};

// Fills how the terminal is spoken to from the current terminfo entry, for
// a terminal of rows x columns with that many colours. glyph_of gives the
// bytes that show a code page 866 character in the terminal's character set;
// colour_of maps a CGA colour 0-15 to the terminal's colour number.
void screen_writer_setup(ScreenWriterTerminal& terminal, int row_count, int column_count, int colours,
                         std::string (*glyph_of)(std::uint8_t character), int (*colour_of)(int cga_colour));

class ScreenWriter {
public:
    explicit ScreenWriter(const ScreenWriterTerminal& terminal) : terminal_(terminal) {}

    // Forgets what the terminal shows; the next update clears it first and
    // writes every cell. The cursor's visibility is kept as known.
    void invalidate();
    // Appends to out what brings the terminal to show wanted.
    void update(const ScreenWriterScreen& wanted, std::string& out);
    // Appends what gives the terminal back its default colours (before
    // someone else writes to it, or at the end); the next change sets them again.
    void reset_colours(std::string& out);
    // The cursor's visibility as the terminal has it now.
    void set_cursor_shown(bool shown) { cursor_shown_ = shown; }

private:
    bool same_row(int row, const ScreenWriterScreen& wanted, int shifted_row) const;
    std::size_t row_cost(int row, const ScreenWriterScreen& wanted) const;
    void scroll_moved_rows(const ScreenWriterScreen& wanted, std::string& out);
    void scroll_rows(int top, int bottom, int amount, std::string& out);
    struct PendingRow;
    PendingRow pending_cells(int row, const ScreenWriterScreen& wanted) const;
    int next_colours(int row, const ScreenWriterScreen& wanted, const PendingRow& pending) const;
    void write_over_gap(int row, int column, std::string& out);
    int blank_run(int row, int column, int colours, const ScreenWriterScreen& wanted, const PendingRow& pending) const;
    void erase_run(int row, int column, int run, const ScreenWriterScreen& wanted, PendingRow& pending,
                   std::string& out);
    void write_cells_in(int colours, int row, const ScreenWriterScreen& wanted, PendingRow& pending, std::string& out);
    void write_row(int row, const ScreenWriterScreen& wanted, std::string& out);
    void write_corner(const ScreenWriterScreen& wanted, std::string& out);
    std::string move_bytes_to(int row, int column) const;
    std::size_t move_bytes(int row, int column) const;
    void move_to(int row, int column, std::string& out);
    void set_attribute(std::uint8_t attribute, std::string& out);
    void write_cell(int row, int column, const ScreenWriterCell& cell, std::string& out);

    const ScreenWriterTerminal& terminal_;
    ScreenWriterCell shown_[screen_writer_rows][screen_writer_columns];
    bool valid_[screen_writer_rows][screen_writer_columns] = {};
    bool clear_first_ = true;
    bool cursor_known_ = false;
    int cursor_row_ = 0;
    int cursor_column_ = 0;
    int wrapping_row_ = -1;  // the row whose last column the cursor waits in, to wrap
    int attribute_ = -1;     // -1: the terminal's default colours
    bool cursor_shown_ = true;
};
