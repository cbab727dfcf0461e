// The screen layer on the emulated PC: video memory, frames, the cursor and
// the display page, checked byte by byte in memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/emulated/emulated_pc.h"
#include "screen/display.h"
#include "screen/frame.h"
#include "screen/vid.h"
#include "tests/support/scripted_pc.h"

namespace {

// Drives the vid_ functions and reads what they did from pc_memory, the BIOS data area, the port
// log and the emulated cursor. Where the exact bytes written matter, a test paints 32 KB of video
// memory with this value, makes one call and compares the list of changed offsets; elsewhere it
// reads cells back as characters and attributes. The emulated machine is one global state shared
// by the tests, so the fixture resets it before each one, and loops whose cases could see each
// other's leftovers reset or repaint inside the loop. Setup must therefore come after the reset
// and before the call being checked.
constexpr std::uint8_t canary = 0xA5;

// The offset is in bytes from linear address 0xB8000, with no range check. A cell takes two bytes,
// the character at the even offset and its attribute at the odd one after it.
std::uint8_t video_byte(std::uint32_t offset) {
    return pc_memory[0xB8000 + offset];
}

// Fills video memory with a pattern that no operation writes, so that every
// byte touched shows.
void paint_canaries() {
    // This overwrites attributes as well as characters, so text or colours a test wants to keep
    // must be written after painting.
    for (std::uint32_t offset = 0; offset < 0x8000; ++offset) pc_memory[0xB8000 + offset] = canary;
}

// Offsets (from B800:0000) of the bytes that differ from the canary.
std::vector<std::uint32_t> touched_bytes() {
    // Offsets come out in ascending order, so expected lists must be sorted too. A byte written
    // with the value 0xA5 counts as untouched; keep that value out of the characters and
    // attributes passed to the calls being checked.
    std::vector<std::uint32_t> touched;
    for (std::uint32_t offset = 0; offset < 0x8000; ++offset)
        if (video_byte(offset) != canary) touched.push_back(offset);
    return touched;
}

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override { script_reset(); }
};

TEST_F(ScreenTest, PutsWritesCharactersOnlyAndWrapsPastTheLastColumn) {
    paint_canaries();
    // Arguments are page, row, column. 'A' goes to 78 * 2 = 156, and 'C' to column 80, offset 160,
    // which is also row 1 column 0.
    vid_puts(0, 0, 78, "ABC");
    // Row 0 columns 78, 79, then row 1 column 0; no attribute byte written.
    EXPECT_EQ(touched_bytes(), (std::vector<std::uint32_t>{156, 158, 160}));
    EXPECT_EQ(vid_getc(0, 0, 78), 'A');
    EXPECT_EQ(vid_getc(0, 0, 79), 'B');
    EXPECT_EQ(vid_getc(0, 1, 0), 'C');
}

TEST_F(ScreenTest, PutsOfAnEmptyTextWritesNothing) {
    paint_canaries();
    vid_puts(0, 12, 40, "");
    EXPECT_TRUE(touched_bytes().empty());
}

TEST_F(ScreenTest, PutsKeepsEachCellsOwnAttribute) {
    // Two neighbouring cells get different attributes, so a single attribute spread over the whole
    // text would show up in one of them.
    vid_attr(0, 5, 10, 1, 1, 0x1F);
    vid_attr(0, 5, 11, 1, 1, 0x4E);
    vid_puts(0, 5, 10, "xy");
    EXPECT_EQ(cell_attribute(5, 10), 0x1F);
    EXPECT_EQ(cell_attribute(5, 11), 0x4E);
    EXPECT_EQ(cell_character(5, 11), 'y');
}

TEST_F(ScreenTest, FillTouchesExactlyItsRectangle) {
    struct Case {
        std::int16_t row, column, rows, columns;
        std::vector<std::uint32_t> touched;
        const char* fault;
    };
    const Case cases[] = {
        {3, 4, 1, 1, {3 * 160 + 8, 3 * 160 + 9}, "a 1x1 fill changes exactly one cell"},
        {3, 4, 1, 0, {}, "a fill of 0 columns changes nothing"},
        {0, 79, 2, 2, {158, 159, 160, 161, 318, 319, 320, 321}, "rows step by the screen width, wrapping unclipped"},
    };
    for (const Case& c : cases) {
        // Repainting per case keeps the previous rectangle out of the next list. In the third case
        // row 0 starts at 79 * 2 = 158 and row 1 at 160 + 158 = 318; two cells of two bytes each
        // give 158 to 161 and 318 to 321.
        paint_canaries();
        vid_fill(0, c.row, c.column, c.rows, c.columns, 0x2F, 'z');
        EXPECT_EQ(touched_bytes(), c.touched) << c.fault;
    }
}

TEST_F(ScreenTest, FillStoresCharacterAndAttributeOfEveryCell) {
    vid_fill(0, 0, 0, 25, 80, 47, 32);
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            ASSERT_EQ(cell_character(row, column), 32);
            ASSERT_EQ(cell_attribute(row, column), 47);
        }
    // 25 rows of 80 cells take 4000 bytes, so offset 4000 is the first byte beyond the fill. The
    // expected space and attribute 0x07 are what the reset leaves there.
    EXPECT_EQ(video_byte(4000), 0x20) << "the cell after the screen keeps what it had";
    EXPECT_EQ(video_byte(4001), 0x07);
}

TEST_F(ScreenTest, AttrLeavesEveryCharacterAlone) {
    vid_puts(0, 7, 20, "word");
    paint_canaries();
    vid_puts(0, 7, 20, "word");
    // Covers rows 7 and 8, columns 20 to 23. Row 8 got no text after the painting, so its
    // character bytes must still be the canary.
    vid_attr(0, 7, 20, 2, 4, 0x5E);
    for (int column = 20; column < 24; ++column) {
        EXPECT_EQ(cell_attribute(7, column), 0x5E);
        EXPECT_EQ(cell_attribute(8, column), 0x5E);
        EXPECT_EQ(cell_character(8, column), canary) << "the character bytes are never written";
    }
    EXPECT_EQ(vid_getc(0, 7, 20), 'w');
    EXPECT_EQ(vid_getc(0, 7, 23), 'd');
}

TEST_F(ScreenTest, PagesFollowTheWidthInTheBiosDataArea) {
    struct Case {
        std::uint8_t columns;
        std::uint32_t page_one_offset;
    };
    for (const Case c : {Case{80, 4096}, Case{40, 2048}}) {
        script_reset();
        mem_write_byte(bios_data_segment, bios_screen_columns, c.columns);
        paint_canaries();
        vid_puts(1, 0, 0, "P");
        EXPECT_EQ(touched_bytes(), std::vector<std::uint32_t>{c.page_one_offset}) << int(c.columns) << " columns";
        // Clears away the 'P' on page 1, which would otherwise appear in the second list.
        paint_canaries();
        vid_puts(0, 1, 0, "R");
        EXPECT_EQ(touched_bytes(), std::vector<std::uint32_t>{2u * c.columns}) << "a row is 2W bytes";
    }
}

TEST_F(ScreenTest, UnclippedWritesLandInMemoryPastTheScreen) {
    paint_canaries();
    vid_puts(0, 40, 0, "Q");  // row 40 of page 0: offset 6400, inside page 1
    EXPECT_EQ(video_byte(6400), 'Q');
    vid_puts(0, 0, 0x7FFF, "W");  // a 16-bit offset wraps within the segment
    // Column 0x7FFF doubled is 0xFFFE. That lies past the 32 KB that were painted, so the byte is
    // read directly instead of through touched_bytes.
    EXPECT_EQ(video_byte(0xFFFE), 'W');
}

// The cells of a frame by what they hold: H horizontal, V vertical, corners
// by position; '.' untouched.
std::vector<std::string> frame_picture(int top, int left, int rows, int columns) {
    std::vector<std::string> picture;
    for (int row = top; row < top + rows; ++row) {
        std::string line;
        for (int column = left; column < left + columns; ++column) {
            const std::uint8_t c = cell_character(row, column);
            // The two strings run in parallel: symbols[i] is shown as names[i], the first six for
            // single lines and the last six for double. Keep their order and the loop bound of 12
            // in step.
            const char* symbols = "\xC4\xB3\xDA\xBF\xC0\xD9\xCD\xBA\xC9\xBB\xC8\xBC";
            const char* names = "-|<>[]=H{}()";
            char shown = '.';
            for (int i = 0; i < 12; ++i)
                if (static_cast<char>(c) == symbols[i]) shown = names[i];
            line += shown;
        }
        picture.push_back(line);
    }
    return picture;
}

TEST_F(ScreenTest, FrameDrawsOnlyItsBorder) {
    struct Case {
        // Spans are distances between corners, not sizes: spans 2 and 3 draw a frame of 3 rows by
        // 4 columns.
        std::int16_t style, row_span, column_span;
        std::vector<std::string> picture;  // the frame and one cell around it
        const char* fault;
    };
    const Case cases[] = {
        {frame_single_lines, 1, 1, {"....", ".<>.", ".[].", "...."}, "spans of 1: the four corners only"},
        {frame_single_lines,
         2,
         3,
         {"......", ".<-->.", ".|..|.", ".[--].", "......"},
         "single lines; the inside untouched"},
        {frame_double_lines, 1, 3, {"......", ".{==}.", ".(==).", "......"}, "row span 1: no vertical line cells"},
    };
    for (const Case& c : cases) {
        script_reset();
        vid_fill(0, 0, 0, 25, 80, 0x07, '.');
        vid_frame(0, c.style, 5, 10, c.row_span, c.column_span, 0x2F);
        // A frame covers span + 1 cells each way, and one more on each side makes span + 3. The
        // picture starts at 4, 9, one cell up and left of the corner at 5, 10.
        EXPECT_EQ(frame_picture(4, 9, c.row_span + 3, c.column_span + 3), c.picture) << c.fault;
    }
}

TEST_F(ScreenTest, FrameGivesEveryBorderCellItsAttributeAndNoOtherCell) {
    vid_fill(0, 0, 0, 25, 80, 0x07, '.');
    // Row span 11 from row 12 ends at row 23, and column span 73 from column 3 ends at column 76.
    // The loops go one cell further on each side to catch stray writes.
    vid_frame(0, frame_single_lines, 12, 3, 11, 73, 47);
    for (int row = 11; row <= 24; ++row)
        for (int column = 2; column <= 77; ++column) {
            const bool border = (row == 12 || row == 23) && column >= 3 && column <= 76;
            const bool side = (column == 3 || column == 76) && row >= 12 && row <= 23;
            ASSERT_EQ(cell_attribute(row, column), border || side ? 47 : 0x07) << row << "," << column;
            if (!border && !side) {
                ASSERT_EQ(cell_character(row, column), '.') << row << "," << column;
            }
        }
}

TEST_F(ScreenTest, EveryStyleButOneIsDouble) {
    for (const std::int16_t style : {0, 2, 3, -1, 255}) {
        script_reset();
        vid_frame(0, style, 0, 0, 2, 2, 47);
        // Nothing fills the screen with dots here; the middle cell shows '.' because frame_picture
        // gives that for any character outside its table.
        EXPECT_EQ(frame_picture(0, 0, 3, 3), (std::vector<std::string>{"{=}", "H.H", "(=)"})) << "style " << style;
    }
}

TEST_F(ScreenTest, AdapterClassComesFromTheBiosDataArea) {
    struct Case {
        std::uint8_t ega_information;
        std::uint16_t equipment;
        std::uint8_t adapter;
        const char* fault;
    };
    const Case cases[] = {
        {0x60, 0x0030, adapter_ega, "a non-zero EGA byte wins over the equipment word"},
        {0x00, 0x0030, adapter_mono_80, "bits 5-4 = 11: monochrome"},
        {0x00, 0x0020, adapter_colour_80, "bits 5-4 = 10: colour 80x25"},
        {0x00, 0x0010, adapter_colour_40, "bits 5-4 = 01: colour 40x25"},
        {0x00, 0x00CF, adapter_unknown, "bits 5-4 = 00, whatever the other bits"},
    };
    for (const Case& c : cases) {
        // No reset is needed between cases, since each one writes both inputs. 0x00CF sets the
        // other bits of the low byte and leaves bits 5-4 clear.
        mem_write_byte(bios_data_segment, bios_ega_information, c.ega_information);
        mem_write_word(bios_data_segment, bios_equipment_word, c.equipment);
        EXPECT_EQ(vid_adapter(), c.adapter) << c.fault;
    }
}

// Returns port and value pairs in log order, so comparing two lists also checks the sequence of
// writes.
std::vector<std::pair<int, int>> port_writes() {
    PcPortWrite writes[pc_port_log_capacity];
    const std::size_t count = pc_port_log(writes, pc_port_log_capacity);
    std::vector<std::pair<int, int>> list;
    for (std::size_t i = 0; i < count; ++i) list.emplace_back(writes[i].port, writes[i].value);
    return list;
}

TEST_F(ScreenTest, SetPageProgramsTheCrtControllerRegister13Then12) {
    struct Case {
        std::uint8_t ega_information;
        std::uint16_t equipment;
        std::int16_t page;
        // This word counts bytes, while the controller counts two-byte cells. Page 1 is 4096 here
        // but 2048 = 0x0800 there: register 13 takes the low byte 0x00 and register 12 the high
        // byte 0x08.
        std::uint16_t bios_word;
        std::vector<std::pair<int, int>> writes;
        const char* fault;
    };
    // clang-format off
    const Case cases[] = {
        {0x60, 0x20, 0, 0, {{0x3D4, 13}, {0x3D5, 0}, {0x3D4, 12}, {0x3D5, 0}}, "page 0 on a colour VGA"},
        {0x62, 0x20, 0, 0, {{0x3B4, 13}, {0x3B5, 0}, {0x3B4, 12}, {0x3B5, 0}}, "EGA driving a monochrome display"},
        {0x00, 0x30, 0, 0, {{0x3B4, 13}, {0x3B5, 0}, {0x3B4, 12}, {0x3B5, 0}}, "monochrome adapter"},
        {0x60, 0x20, 1, 4096, {{0x3D4, 13}, {0x3D5, 0x00}, {0x3D4, 12}, {0x3D5, 0x08}}, "page 1: 4096 bytes, 2048 cells"},
    };
    // clang-format on
    for (const Case& c : cases) {
        script_reset();
        mem_write_byte(bios_data_segment, bios_ega_information, c.ega_information);
        mem_write_word(bios_data_segment, bios_equipment_word, c.equipment);
        // A non-zero start value proves that page 0 really stores its 0.
        mem_write_word(bios_data_segment, bios_page_offset, 0x1234);
        // Cleared last, so that the log holds only what vid_set_page writes.
        pc_port_log_clear();
        vid_set_page(c.page);
        EXPECT_EQ(port_writes(), c.writes) << c.fault;
        EXPECT_EQ(mem_read_word(bios_data_segment, bios_page_offset), c.bios_word) << c.fault;
        EXPECT_EQ(mem_read_byte(bios_data_segment, bios_active_page), 0) << "the active page byte is not touched";
    }
}

TEST_F(ScreenTest, ThePageSetIsTheOneDisplayed) {
    vid_set_page(1);
    EXPECT_EQ(pc_display_start_cells(), 2048);
    // Going back from page 1 needs register 12 rewritten as well, or its 0x08 would keep the start
    // at 2048.
    vid_set_page(0);
    EXPECT_EQ(pc_display_start_cells(), 0);
}

TEST_F(ScreenTest, CursorShapeDecidesWhetherItIsSeen) {
    struct Case {
        std::int16_t first, last;
        bool visible;
    };
    for (const Case c :
         {Case{cursor_hidden_first_line, cursor_hidden_last_line, false},
          Case{cursor_end_first_line, cursor_end_last_line, false},
          Case{cursor_caret_first_line, cursor_caret_last_line, true}, Case{6, 7, true}, Case{0x20, 7, false}}) {
        vid_cursor_shape(c.first, c.last);
        EXPECT_EQ(pc_cursor().visible, c.visible) << c.first << "," << c.last;
        // The start line is compared by its low byte only. Bit 5 of it, as in 0x20, is what hides
        // the cursor.
        EXPECT_EQ(pc_cursor().first_line, c.first & 0xFF);
        EXPECT_EQ(pc_cursor().last_line, c.last);
    }
    // The last shape set was a hidden one, so this also shows that the position is kept while the
    // cursor is not visible. The BIOS word holds the row in its high byte: 3 * 256 + 13 = 781.
    vid_cursor(0, 3, 9 + 4);
    EXPECT_EQ(pc_cursor().row, 3);
    EXPECT_EQ(pc_cursor().column, 13);
    EXPECT_EQ(mem_read_word(bios_data_segment, bios_cursor_positions), (3 << 8) | 13)
        << "the BIOS keeps the position of page 0";
}

}  // namespace
