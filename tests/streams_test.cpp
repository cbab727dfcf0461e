// The emulated DOS streams: the report file in text mode, what it does with
// the file it finds at the start and with a full disk, and the formatted
// scans that the numeric fields parse with.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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

TEST_F(StreamTest, CreatingKeepsAReportFileLeftByAnEarlierRunAsBak) {
    std::ofstream("gor.rep") << "an old report\r\n";
    std::ofstream("gor.bak") << "an older one\r\n";
    Stream* stream = stream_create("gor.rep");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(directory.read("gor.rep"), "") << "emptied at once, before anything is written";
    EXPECT_EQ(directory.read("gor.bak"), "an old report\r\n")
        << "the previous run's reports are kept, the older ones go";
    EXPECT_EQ(stream_close(stream), 0);

    // A gor.bak that is a link is replaced as a link: what it points to stays.
    std::ofstream("precious") << "not a backup\n";
    std::filesystem::remove("gor.bak");
    std::filesystem::create_symlink("precious", "gor.bak");
    std::ofstream("gor.rep") << "an old report\r\n";
    stream = stream_create("gor.rep");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(directory.read("precious"), "not a backup\n");
    EXPECT_FALSE(std::filesystem::is_symlink("gor.bak"));
    EXPECT_EQ(directory.read("gor.bak"), "an old report\r\n");
    EXPECT_EQ(stream_close(stream), 0);

    // An empty gor.rep has nothing to keep: the backup stays as it is.
    stream = stream_create("gor.rep");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(directory.read("gor.bak"), "an old report\r\n");
    EXPECT_EQ(stream_close(stream), 0);
}

// What is found under the name at the start, and what becomes of it.
TEST_F(StreamTest, AReportFileThatIsNoRegularFileIsNeitherFollowedNorWaitedOn) {
    namespace fs = std::filesystem;
    std::ofstream("target") << "someone else's file\n";
    fs::create_symlink("target", "gor.rep");
    Stream* stream = stream_create("gor.rep");
    ASSERT_NE(stream, nullptr) << "a link is kept as gor.bak and a new file made";
    EXPECT_EQ(directory.read("target"), "someone else's file\n") << "what the link points to is never opened";
    EXPECT_TRUE(fs::is_symlink("gor.bak"));
    EXPECT_EQ(fs::read_symlink("gor.bak"), "target");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("gor.rep")));
    stream_print(stream, "x\n");
    EXPECT_EQ(stream_close(stream), 0);
    EXPECT_EQ(directory.read("gor.rep"), "x\r\n");
    EXPECT_EQ(directory.read("target"), "someone else's file\n");

    // A FIFO that nobody reads: no stream, at once, and the FIFO left alone,
    // never even opened (as a device must not be: opening one may act).
    fs::remove("gor.rep");
    ASSERT_EQ(mkfifo("gor.rep", 0600), 0);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, "gor.rep", IN_OPEN), 0);
    stream = stream_create("gor.rep");
    EXPECT_EQ(stream, nullptr) << "a FIFO is no report file";
    char event[sizeof(inotify_event) + 256];
    EXPECT_LT(read(watch, event, sizeof event), 0) << "the FIFO was opened before its kind was looked at";
    close(watch);
    EXPECT_TRUE(fs::is_fifo("gor.rep"));
    EXPECT_TRUE(fs::is_symlink("gor.bak")) << "nothing of a FIFO to keep";

    // A socket, and a directory the backup cannot replace.
    fs::remove("gor.rep");
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "gor.rep");
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(stream_create("gor.rep"), nullptr) << "a socket is no report file";
    close(listener);
    fs::remove("gor.rep");
    fs::remove("gor.bak");
    fs::create_directory("gor.bak");
    std::ofstream("gor.rep") << "reports that cannot be kept\r\n";
    EXPECT_EQ(stream_create("gor.rep"), nullptr) << "reports that cannot be kept are not emptied";
    EXPECT_EQ(directory.read("gor.rep"), "reports that cannot be kept\r\n");
}

// A gor.rep that is a hard link to another file, empty as it may be, is
// another file's name too: it is kept as gor.bak, as a symbolic link is, and
// a new gor.rep made, so that the other file is never written through.
TEST_F(StreamTest, AReportFileWithAnotherNameIsKeptAndNotWrittenThrough) {
    namespace fs = std::filesystem;
    for (const char* contents : {"", "someone else's\n"}) {
        SCOPED_TRACE(*contents == 0 ? "empty" : "with something in it");
        fs::remove("gor.rep");
        fs::remove("gor.bak");
        std::ofstream("other") << contents;
        fs::create_hard_link("other", "gor.rep");
        Stream* stream = stream_create("gor.rep");
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(fs::hard_link_count("gor.rep"), 1u) << "a new file of its own";
        stream_print(stream, "x\n");
        EXPECT_EQ(stream_close(stream), 0);
        EXPECT_EQ(directory.read("gor.rep"), "x\r\n");
        EXPECT_EQ(directory.read("other"), contents) << "written through the other name";
        EXPECT_EQ(fs::hard_link_count("other"), 2u) << "the link kept as gor.bak";
    }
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

TEST_F(StreamTest, AFullDiskKeepsTheReportsWholeUntilThereIsRoom) {
    Stream* stream = stream_create("gor.rep");
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(stream_print(stream, "first\n"), 6);
    ASSERT_EQ(stream_flush(stream), 0);
    {
        FullDisk disk(10);  // room for 10 bytes: "first\r\n" and 3 more
        EXPECT_EQ(stream_print(stream, "%s\n", "second"), 7) << "kept in the buffer";
        EXPECT_EQ(stream_flush(stream), -1);
        EXPECT_EQ(directory.read("gor.rep"), "first\r\n") << "no report is left cut off in the file";
        EXPECT_EQ(stream_print(stream, "third\n"), 6) << "a failed flush does not stop the stream";
        EXPECT_EQ(stream_flush(stream), -1) << "still no room";
        EXPECT_EQ(directory.read("gor.rep"), "first\r\n");
        disk.room();
        EXPECT_EQ(stream_print(stream, "fourth\n"), 7);
        EXPECT_EQ(stream_flush(stream), 0) << "there is room again: only what is true now";
        EXPECT_EQ(directory.read("gor.rep"), "first\r\nsecond\r\nthird\r\nfourth\r\n") << "whole and in order";
    }
    EXPECT_EQ(stream_close(stream), 0) << "nothing was lost";
}

TEST_F(StreamTest, ADiskThatStaysFullFailsTheCloseAndAReportTheBufferCannotKeepIsDroppedWhole) {
    Stream* stream = stream_create("gor.rep");
    ASSERT_NE(stream, nullptr);
    FullDisk disk(0);
    const std::string line(99, 'x');
    int reports = 0;
    for (; reports < 1000; ++reports) {
        bool refused = false;
        for (int i = 0; i < 20 && !refused; ++i) refused = stream_print(stream, "%s\n", line.c_str()) < 0;
        EXPECT_EQ(stream_flush(stream), -1);
        if (refused) break;
    }
    EXPECT_GT(reports, 10) << "a dozen reports wait for room";
    EXPECT_LT(reports, 1000) << "the buffer is bounded";
    EXPECT_EQ(stream_print(stream, "next\n"), 5) << "after the flush the next report is taken again";
    disk.room();
    EXPECT_EQ(stream_flush(stream), 0);
    const std::string report(20 * 101, 'x');
    std::string expected;
    for (int i = 0; i < reports; ++i) expected += report;
    const std::string file = directory.read("gor.rep");
    ASSERT_EQ(file.size(), reports * 20 * 101 + 6u) << "every report kept, the refused one not at all";
    EXPECT_TRUE(file.ends_with("x\r\nnext\r\n"));
    EXPECT_EQ(stream_close(stream), -1) << "a report was lost: the close says so";
}

// A report larger than the buffer goes out in pieces while the disk has
// room; when the disk fills part way through, the file is cut back and the
// report is dropped whole.
TEST_F(StreamTest, AReportLargerThanTheBufferReachesTheFileWholeOrNotAtAll) {
    Stream* stream = stream_create("gor.rep");
    ASSERT_NE(stream, nullptr);
    const std::string line(99, 'y');  // 101 bytes in the file with its CR LF
    const auto print_report = [&](int lines) {
        bool all = true;
        for (int i = 0; i < lines; ++i) all = stream_print(stream, "%s\n", line.c_str()) > 0 && all;
        return all;
    };
    EXPECT_TRUE(print_report(1000));
    EXPECT_EQ(stream_flush(stream), 0);
    ASSERT_EQ(directory.read("gor.rep").size(), 101'000u);
    {
        // Room for 80 kB of the next 101 kB: 64 kB of it go out at once, the
        // rest at the flush.
        FullDisk disk(101'000 + 80'000);
        print_report(1000);
        EXPECT_EQ(stream_flush(stream), -1);
        EXPECT_EQ(directory.read("gor.rep").size(), 101'000u) << "cut back to the first report";
    }
    EXPECT_TRUE(print_report(1));
    EXPECT_EQ(stream_flush(stream), 0);
    EXPECT_EQ(directory.read("gor.rep").size(), 101'101u);
    EXPECT_EQ(stream_close(stream), -1) << "a report was lost";
}

// Four reports wait for room; then there is room for some of them: those
// that fit go out whole and in order, the rest keep waiting, and what still
// waits at the close is counted as lost.
TEST_F(StreamTest, RoomForSomeOfTheWaitingReportsTakesThoseAndKeepsTheRest) {
    struct Case {
        std::size_t room;
        const char* file;
        int lost;
        const char* fault;
    };
    // "one\r\n" and "two\r\n" are 5 bytes each, "three\r\n" 7, "four\r\n" 6.
    const Case cases[] = {
        {0, "", 4, "no room: all four lost at the close"},
        {10, "one\r\ntwo\r\n", 2, "room for the first two: those two, not none"},
        {16, "one\r\ntwo\r\n", 2, "room for two and part of the third: no part of it"},
        {22, "one\r\ntwo\r\nthree\r\n", 1, "the fourth would fit, but only after the third"},
        {23, "one\r\ntwo\r\nthree\r\nfour\r\n", 0, "room for all"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.fault);
        script_reset();
        std::filesystem::remove("gor.rep");
        Stream* stream = stream_create("gor.rep");
        ASSERT_NE(stream, nullptr);
        {
            FullDisk disk(0);
            for (const char* report : {"one\n", "two\n", "three\n", "four\n"}) {
                ASSERT_GT(stream_print(stream, "%s", report), 0);
                EXPECT_EQ(stream_flush(stream), -1);
            }
        }
        FullDisk disk(row.room);
        EXPECT_EQ(stream_flush(stream), row.lost == 0 ? 0 : -1);
        EXPECT_EQ(directory.read("gor.rep"), row.file) << "at the flush that found the room";
        EXPECT_EQ(stream_close(stream), row.lost == 0 ? 0 : -1);
        EXPECT_EQ(directory.read("gor.rep"), row.file);
        EXPECT_EQ(pc_reports_lost(), row.lost);
    }
}

TEST_F(StreamTest, AFullDiskAtTheCloseFailsIt) {
    Stream* stream = stream_create("gor.rep");
    ASSERT_NE(stream, nullptr);
    FullDisk disk(0);
    EXPECT_EQ(stream_print(stream, "%s\n", "lost"), 5);
    EXPECT_EQ(stream_close(stream), -1);
    EXPECT_EQ(directory.read("gor.rep"), "");
}

TEST_F(StreamTest, FlushingAllAtASignalWritesWhatWaits) {
    Stream* stream = stream_create("gor.rep");
    ASSERT_NE(stream, nullptr);
    {
        FullDisk disk(0);
        stream_print(stream, "one\n");
        EXPECT_EQ(stream_flush(stream), -1);
    }
    stream_print(stream, "two\n");
    pc_streams_flush_all();
    EXPECT_EQ(directory.read("gor.rep"), "one\r\ntwo\r\n");
    EXPECT_EQ(stream_close(stream), 0);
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
    // clang-format off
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
    // clang-format on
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
    // clang-format off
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
    // clang-format on
    for (const Case& c : cases) {
        float value = -1.0f;
        EXPECT_EQ(scan_real(c.text, value), c.found) << c.text;
        EXPECT_FLOAT_EQ(value, c.value) << c.text;
    }
}

}  // namespace
