// The emulated DOS streams: the report file in text mode and the formatted
// scans that the numeric fields parse with.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/emulated/emulated_pc.h"
#include "tests/support/scripted_pc.h"

namespace {

class StreamTest : public ::testing::Test {
protected:
    void SetUp() override { script_reset(); }
    ScratchDirectory directory;
};

TEST_F(StreamTest, TextModeWritesEveryLineFeedAsCarriageReturnAndLineFeed) {
    Stream* stream = stream_create("gor.rep");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream_print(stream, "\n%s|%-5s|%2d|%4d\n", "ab", "c", 7, -12), 18);
    EXPECT_EQ(stream_print(stream, "x\n\ny"), 4);
    EXPECT_EQ(stream_close(stream), 0);
    EXPECT_EQ(directory.read("gor.rep"), "\r\nab|c    | 7| -12\r\nx\r\n\r\ny");
}

TEST_F(StreamTest, BytesAboveAsciiGoOutUnchanged) {
    Stream* stream = stream_create("gor.rep");
    ASSERT_NE(stream, nullptr);
    stream_print(stream, "%s", "\x80\xE0\xC4\xFF");
    EXPECT_EQ(stream_close(stream), 0);
    EXPECT_EQ(directory.read("gor.rep"), "\x80\xE0\xC4\xFF");
}

TEST_F(StreamTest, CreatingEmptiesAFileLeftByAnEarlierRun) {
    std::ofstream("gor.rep") << "an old report\r\n";
    Stream* stream = stream_create("gor.rep");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(directory.read("gor.rep"), "") << "emptied at once, before anything is written";
    EXPECT_EQ(stream_close(stream), 0);
}

TEST_F(StreamTest, WritesAreBufferedUntilFlushOrClose) {
    Stream* stream = stream_create("gor.rep");
    ASSERT_NE(stream, nullptr);
    stream_print(stream, "line\n");
    EXPECT_EQ(directory.read("gor.rep"), "");
    EXPECT_EQ(stream_flush(stream), 0);
    EXPECT_EQ(directory.read("gor.rep"), "line\r\n");
    EXPECT_EQ(stream_close(stream), 0);
}

TEST_F(StreamTest, AFullDiskMakesPrintsAndTheCloseFail) {
    std::filesystem::create_symlink("/dev/full", "gor.rep");
    Stream* stream = stream_create("gor.rep");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream_print(stream, "%s\n", "lost"), 5) << "still in the buffer";
    EXPECT_EQ(stream_flush(stream), -1);
    EXPECT_EQ(stream_print(stream, "more"), -1) << "a failed stream stays failed";
    EXPECT_EQ(stream_close(stream), -1);
}

TEST_F(StreamTest, AFileThatCannotBeCreatedGivesNoStream) {
    std::filesystem::create_directory("gor.rep");
    Stream* stream = stream_create("gor.rep");
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(stream_print(stream, "x"), -1);
    EXPECT_EQ(stream_flush(stream), -1);
    EXPECT_EQ(stream_close(stream), -1);
}

TEST(ScanTest, IntegerAsSpaceD) {
    struct Case {
        const char* text;
        bool found;
        std::int16_t value;
    };
    const Case cases[] = {
        {"12          ", true, 12},
        {" 7          ", true, 7},
        {"7           ", true, 7},
        {"1.          ", true, 1},    // the point ends the number
        {"1e3         ", true, 1},
        {"  -5", true, -5},
        {"+3", true, 3},
        {"            ", false, 99},  // no digits: value untouched
        {"  + 4", false, 99},         // a sign must be followed by a digit
        {"  Ме", false, 99},
        {"70000", true, 4464},        // 16-bit store: 70000 mod 65536
    };
    for (const Case& c : cases) {
        std::int16_t value = 99;
        EXPECT_EQ(scan_integer(cp866_bytes(c.text).c_str(), value), c.found) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(ScanTest, RealAsSpaceF) {
    struct Case {
        const char* text;
        bool found;
        float value;
    };
    const Case cases[] = {
        {"12          ", true, 12.0f},
        {"1.          ", true, 1.0f},
        {"1e3         ", true, 1000.0f},
        {"1e          ", true, 1.0f},   // an exponent without digits is not part of the number
        {" .5", true, 0.5f},
        {"-2.5e-1", true, -0.25f},
        {".", false, -1.0f},
        {"   ", false, -1.0f},
        {"inf", false, -1.0f},          // no words for numbers
        {"e5", false, -1.0f},
    };
    for (const Case& c : cases) {
        float value = -1.0f;
        EXPECT_EQ(scan_real(c.text, value), c.found) << c.text;
        EXPECT_FLOAT_EQ(value, c.value) << c.text;
    }
}

}  // namespace
