/*
 * Checks the S98 log writer byte by byte, with real files in a temporary folder and with a sink in
 * memory that fills up at a chosen byte. A test adds devices, opens the log, calls Start, then
 * alternates OnTick and Write: ticks add up to a pending wait, which goes out ahead of the next
 * command or at the close. Devices come before Open, and ticks count only after Start. Options,
 * tick factory and both report functions are shared by the whole process, so tests that set them
 * also clear them.
 */
#include "core/s98_writer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/message_log.h"
#include "tests/core/record/file_size_limit.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Gives each test an empty folder of its own, named after process and test, so that parallel runs
// do not meet and file numbers start at 0000; logging is on and points there.
class S98WriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("mirl_s98_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        options_.enabled = true;
        options_.dir = dir_.string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    Bytes Read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    static uint32_t Le32(const Bytes& b, size_t at) {
        // The cast keeps the top byte from being shifted into the sign bit of an int. The bytes 00
        // E0 79 00 give 0x0079E000, or 7987200.
        return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
    }
    // Offset of the dump data, from the header.
    static Bytes Dump(const Bytes& file) { return Bytes(file.begin() + Le32(file, 20), file.end()); }

    fs::path dir_;
    S98LogOptions options_;
};

TEST_F(S98WriterTest, DisabledLoggingCreatesNoFile) {
    S98Writer w(5, 10, 1000);
    options_.enabled = false;
    EXPECT_FALSE(w.Open("title.zip", options_));
    EXPECT_FALSE(w.IsOpen());
    w.Write(0, 0, 0x20);
    w.Write(0, 1, 0x11);
    EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(S98WriterTest, HeaderWithoutDevicesDescribesOneYM2608) {
    S98Writer w(5, 10, 1000);
    ASSERT_TRUE(w.Open("/roms/title.zip", options_));
    EXPECT_EQ(w.FileName(), (dir_ / "title_0000.s98").string());
    w.Close();

    const Bytes expected = {
        'S', '9', '8', '3', 1, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0,  // magic, 1/100 s, no compression
        0, 0, 0, 0, 48, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,           // no tag, dump at 48, no loop, 1 device
        4, 0, 0, 0, 0x00, 0xE0, 0x79, 0x00, 0, 0, 0, 0, 0, 0, 0, 0,  // YM2608, 7987200 Hz
        0xFD,
    };
    EXPECT_EQ(Read(w.FileName()), expected);
}

TEST_F(S98WriterTest, DeviceEntriesAreWrittenInOrder) {
    S98Writer w(8, 10, 1000);
    // AddDevice returns the index of the entry, and refuses with -1 once the log is open, as the
    // header with the device count is already written. A last argument of -1 is stored as
    // 0xFFFFFFFF.
    EXPECT_EQ(w.AddDevice(S98Writer::kYM2203, 4000000, 1, -1), 0);
    EXPECT_EQ(w.AddDevice(S98Writer::kYM3812, 3000000, 0, 0), 1);
    ASSERT_TRUE(w.Open("board", options_));
    EXPECT_EQ(w.AddDevice(S98Writer::kYM2151, 3579545, 0, 0), -1);
    EXPECT_EQ(w.DeviceCount(), 2);
    w.Close();

    Bytes f = Read(w.FileName());
    // 32 bytes of header, two entries of 16 and the end mark make 65.
    ASSERT_EQ(f.size(), 65u);
    EXPECT_EQ(Le32(f, 20), 64u);
    EXPECT_EQ(Le32(f, 28), 2u);
    EXPECT_EQ(Le32(f, 32), 2u);
    EXPECT_EQ(Le32(f, 36), 4000000u);
    EXPECT_EQ(Le32(f, 40), 1u);
    EXPECT_EQ(Le32(f, 44), 0xFFFFFFFFu);
    EXPECT_EQ(Le32(f, 48), 8u);
    EXPECT_EQ(Le32(f, 52), 3000000u);
    EXPECT_EQ(f[64], 0xFD);
}

TEST_F(S98WriterTest, WritesAndWaitsAreEncoded) {
    S98Writer w(4, 10, 1000);
    w.AddDevice(S98Writer::kYM2151, 3579545, 0, 0);
    w.AddDevice(S98Writer::kYM2203, 4000000, 0, 0);
    ASSERT_TRUE(w.Open("song", options_));

    // Before Start the tick counts nothing, so these writes carry no wait.
    w.Write(0, 0, 0x08);
    w.Write(0, 1, 0x00);
    EXPECT_FALSE(w.OnTick());
    // The first argument is twice the device index plus the port, so 3 is port 1 of device 1. A
    // write with 0 as its second argument only latches the register; the one with 1 puts out the
    // three bytes.
    w.Write(3, 0, 0x128);  // second port of device 1; register is its low byte
    w.Write(3, 1, 0x7F);

    w.Start();
    // One tick is 0xFF, two are 0xFF 0xFF, and from three on 0xFE is followed by the count less
    // two in groups of seven bits, lowest first, with 0x80 set when another follows. 200 ticks:
    // 198 is 1 * 128 + 70, so 0x46 | 0x80 = 0xC6, then 0x01. The last steps sit on both sides of
    // the change from one group to two: 129 ticks leave 127, 130 leave 128.
    struct { int ticks; int reg; int value; } steps[] = {
        {1, 0x20, 0xC7}, {2, 0x28, 0x01}, {3, 0x30, 0x02},
        {200, 0x40, 0x03}, {130, 0x50, 0x04}, {129, 0x60, 0x05},
    };
    for (const auto& s : steps) {
        for (int t = 0; t < s.ticks; ++t) w.OnTick();
        w.Write(0, 0, s.reg);
        w.Write(0, 1, s.value);
    }
    for (int t = 0; t < 5; ++t) w.OnTick();
    w.Close();
    EXPECT_FALSE(w.IsStarted());

    const Bytes expected = {
        0x00, 0x08, 0x00,
        0x03, 0x28, 0x7F,
        0xFF, 0x00, 0x20, 0xC7,
        0xFF, 0xFF, 0x00, 0x28, 0x01,
        0xFE, 0x01, 0x00, 0x30, 0x02,        // 3 ticks: 0xFE, 1
        0xFE, 0xC6, 0x01, 0x00, 0x40, 0x03,  // 200 ticks: 198 in two groups
        0xFE, 0x80, 0x01, 0x00, 0x50, 0x04,  // 130 ticks: 128
        0xFE, 0x7F, 0x00, 0x60, 0x05,        // 129 ticks: 127
        0xFE, 0x03,                          // pending waits before the end mark
        0xFD,
    };
    EXPECT_EQ(Dump(Read(w.FileName())), expected);
}

TEST_F(S98WriterTest, WritesToUnknownDevicesAreDropped) {
    S98Writer w(4, 10, 1000);
    w.AddDevice(S98Writer::kYM2151, 3579545, 0, 0);
    ASSERT_TRUE(w.Open("song", options_));
    // One device takes codes 0 and 1, so 2 is the first unknown one. 0xFD must not get through as
    // a command byte, since a reader would take it for the end mark.
    w.Write(2, 0, 0x10);
    w.Write(2, 1, 0x10);
    w.Write(0xFD, 1, 0x10);
    w.Write(-1, 1, 0x10);
    w.Close();
    EXPECT_EQ(Dump(Read(w.FileName())), Bytes{0xFD});
}

TEST_F(S98WriterTest, NumberingContinuesAfterExistingLogs) {
    // Numbers run per title: other_0003.s98 does not push song past 0003.
    for (const char* n : {"song_0000.s98", "song_0001.s98", "song_0002.s98", "other_0003.s98"})
        std::ofstream(dir_ / n) << "x";
    S98Writer w(4, 10, 1000);
    ASSERT_TRUE(w.Open("dir\\song.zip", options_));
    EXPECT_EQ(w.FileName(), (dir_ / "song_0003.s98").string());
    w.Close();

    // A second writer for the same title takes the next number.
    S98Writer next(4, 10, 1000);
    ASSERT_TRUE(next.Open("song", options_));
    EXPECT_EQ(next.FileName(), (dir_ / "song_0004.s98").string());
}

TEST_F(S98WriterTest, AllNumbersTakenWritesNoLog) {
    // Four digits end at 9999. The files are made empty, so a size of 0 below shows that the last
    // one was left alone.
    for (int n = 0; n <= 9999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "song_%04d.s98", n);
        std::ofstream(dir_ / name);
    }
    S98Writer w(4, 10, 1000);
    EXPECT_FALSE(w.Open("song", options_));
    EXPECT_EQ(fs::file_size(dir_ / "song_9999.s98"), 0u);  // never overwritten
}

TEST_F(S98WriterTest, BaseNameDropsDirectoryAndExtension) {
    // Both kinds of slash count as separators, and only a dot after the last one starts an
    // extension: ver1.0/song gives song, not ver1. A comma stays too.
    struct { const char* path; const char* base; } cases[] = {
        {"song.zip", "song"}, {"a/b/song.7z", "song"}, {"c:\\roms\\song.zip", "song"},
        {"song", "song"}, {"ver1.0/song", "song"}, {"abc,def", "abc,def"},
    };
    for (const auto& c : cases) EXPECT_EQ(S98Writer::BaseName(c.path), c.base) << c.path;
}

TEST_F(S98WriterTest, OpenOnAnOpenLogClosesIt) {
    S98Writer w(4, 10, 1000);
    ASSERT_TRUE(w.Open("song", options_));
    std::string first = w.FileName();
    w.Start();
    w.OnTick();
    // Open on an open log works as a stop: it ends the file, the one pending tick as 0xFF and then
    // the end mark, and returns false rather than starting another.
    EXPECT_FALSE(w.Open("song", options_));
    EXPECT_FALSE(w.IsOpen());
    EXPECT_EQ(Dump(Read(first)), (Bytes{0xFF, 0xFD}));
    // Closed again, the same writer opens the next file.
    ASSERT_TRUE(w.Open("song", options_));
    EXPECT_EQ(w.FileName(), (dir_ / "song_0001.s98").string());
}

TEST_F(S98WriterTest, DestructorEndsTheLog) {
    std::string name;
    {
        S98Writer w(4, 10, 1000);
        ASSERT_TRUE(w.Open("song", options_));
        name = w.FileName();
        w.Write(0, 0, 1);
        w.Write(0, 1, 2);
    }
    EXPECT_EQ(Dump(Read(name)), (Bytes{0, 1, 2, 0xFD}));
}

std::vector<std::string> g_stop_reports;
void record_stop(const std::string& text) { g_stop_reports.push_back(text); }

// A log that cannot start is said as a WAV recording's is, naming the file
// and the cause; nothing of it is written. One that starts is named in the
// message log.
TEST_F(S98WriterTest, ALogThatCannotStartIsSaidAndOneThatStartsIsNamed) {
    g_stop_reports.clear();
    S98Writer::SetStopReport(&record_stop);
    std::vector<std::string> logged;
    ssSetMessageLog([&logged](const std::string& text) { logged.push_back(text); });
    {
        S98Writer w(4, 10, 1000);
        S98LogOptions missing = options_;
        // The writer does not make the folder, so the open fails with ENOENT, and the calls that
        // follow on the closed writer add no second report.
        missing.dir = (dir_ / "missing").string();
        EXPECT_FALSE(w.Open("song", missing));
        w.Write(0, 0, 1);
        w.Write(0, 1, 2);
        w.Close();
        EXPECT_FALSE(fs::exists(dir_ / "missing"));
    }
    {
        FileSizeLimit limit(20);  // the header does not fit
        S98Writer w(4, 10, 1000);
        EXPECT_FALSE(w.Open("song", options_));
    }
    EXPECT_TRUE(fs::is_empty(dir_));
    EXPECT_EQ(g_stop_reports,
              (std::vector<std::string>{
                  "S98 log " + (dir_ / "missing/song_0000.s98").string() + " could not start: " + std::strerror(ENOENT),
                  "S98 log " + (dir_ / "song_0000.s98").string() + " could not start: " + std::strerror(EFBIG)}));
    EXPECT_TRUE(logged.empty());
    S98Writer w(4, 10, 1000);
    ASSERT_TRUE(w.Open("song", options_));
    EXPECT_EQ(logged, std::vector<std::string>{"S98 log to " + (dir_ / "song_0000.s98").string()});
    EXPECT_EQ(g_stop_reports.size(), 2u);
    ssSetMessageLog(nullptr);
    S98Writer::SetStopReport(nullptr);
}

// The commands written so far reach the file every hundred ticks (a second
// of the log's time) and once a second of wall time has passed, so that a
// process killed outright leaves them; the pending wait stays for the next
// command, and the end mark comes with the close.
TEST_F(S98WriterTest, CommandsReachTheFileEverySecondOfTicksAndOfWallTime) {
    S98Writer w(4, 10, 1000);
    ASSERT_TRUE(w.Open("song", options_));
    const std::string name = w.FileName();
    w.Start();
    w.Write(0, 0, 0x28);
    w.Write(0, 1, 0x01);
    for (int t = 0; t < 99; ++t) w.OnTick();
    EXPECT_EQ(Dump(Read(name)), Bytes{});
    w.OnTick();
    EXPECT_EQ(Dump(Read(name)), (Bytes{0x00, 0x28, 0x01}));
    w.Write(0, 0, 0x08);
    w.Write(0, 1, 0x7F);
    // Only one tick follows the last flush here, so the hundred-tick rule cannot apply and just
    // the clock can send the command out. That tick is then the lone 0xFF written at the close.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    w.OnTick();
    EXPECT_EQ(Dump(Read(name)), (Bytes{0x00, 0x28, 0x01, 0xFE, 0x62, 0x00, 0x08, 0x7F}));  // 100 ticks: 0xFE, 98
    w.Close();
    EXPECT_EQ(Dump(Read(name)), (Bytes{0x00, 0x28, 0x01, 0xFE, 0x62, 0x00, 0x08, 0x7F, 0xFF, 0xFD}));
}

TEST_F(S98WriterTest, FullDiskEndsTheLogAtTheLastWholeCommandWithItsEndMarkWhereItFits) {
    // A limit inside the 51st three-byte command leaves room for the end
    // mark after the 50th; one right after the 50th leaves none.
    const struct { rlim_t limit; bool end_mark; } cases[] = {{200, true}, {198, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        g_stop_reports.clear();
        S98Writer::SetStopReport(&record_stop);
        std::string name;
        {
            // Declared before the writer, so it is lifted after the writer is gone, and the end
            // mark is written under the limit too.
            FileSizeLimit limit(c.limit);
            S98Writer w(4, 10, 1000);
            ASSERT_TRUE(w.Open("song", options_));
            name = w.FileName();
            for (int i = 0; i < 100000 && w.IsOpen(); ++i) {
                w.Write(0, 0, 1);
                w.Write(0, 1, 2);
            }
            EXPECT_FALSE(w.IsOpen());
            w.Write(0, 1, 2);
            w.Close();
        }
        S98Writer::SetStopReport(nullptr);
        const Bytes dump = Dump(Read(name));
        ASSERT_EQ(dump.size(), c.end_mark ? 151u : 150u);  // after the 48-byte header
        for (size_t i = 0; i + 3 <= 150; i += 3) {
            EXPECT_EQ(Bytes(dump.begin() + i, dump.begin() + i + 3), (Bytes{0, 1, 2}));
        }
        if (c.end_mark) {
            EXPECT_EQ(dump.back(), 0xFD);
        }
        // Said once, with the file and the cause.
        ASSERT_EQ(g_stop_reports.size(), 1u);
        EXPECT_EQ(g_stop_reports[0], "S98 log " + name + " stopped: " + std::strerror(EFBIG));
        fs::remove(name);
    }
}

// A sink that takes `capacity` bytes and then fails, as a full disk.
class FullSink : public ssRecordSink {
public:
    FullSink(Bytes* out, size_t capacity, bool* discarded) : out_(out), capacity_(capacity), discarded_(discarded) {}
    size_t Append(const void* data, size_t bytes) override {
        // out_ never grows past capacity_, so the subtraction cannot wrap; a short count is how
        // the writer learns that the disk is full.
        const size_t n = std::min(bytes, capacity_ - out_->size());
        out_->insert(out_->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
        return n;
    }
    bool WriteHeader(const void*, size_t) override { return false; }
    // Only shrinks. Cutting back a half-written command frees the bytes the end mark may need.
    bool Truncate(uint64_t size) override {
        if (size < out_->size()) out_->resize(size);
        return true;
    }
    bool Close() override { return true; }
    void Discard() override { *discarded_ = true; }

private:
    Bytes* out_;
    size_t capacity_;
    bool* discarded_;
};

TEST_F(S98WriterTest, WriteCutAnywhereKeepsOnlyWholeCommands) {
    // Header 48 bytes, then: 0xFE 0xC6 0x01 (200 ticks), 01 05 07, 0xFF,
    // 01 05 08, 0xFE 0x7F (129 ticks), 01 05 09, end mark.
    const Bytes full = {0xFE, 0xC6, 0x01, 1, 5, 7, 0xFF, 1, 5, 8, 0xFE, 0x7F, 1, 5, 9, 0xFD};
    // room counts bytes after the header, kept those of whole commands, where a wait counts as one
    // of its own. Room 5 takes the three-byte wait and two bytes of the next command: cut back to
    // 3, with 0xFD as the fourth byte. Room 3 is filled by the wait, so there is no end mark. In
    // the last case the 16 kept include the mark.
    const struct { size_t room; size_t kept; } cases[] = {
        {0, 0}, {1, 0}, {2, 0}, {3, 3}, {5, 3}, {6, 6}, {7, 7}, {9, 7}, {10, 10},
        {11, 10}, {12, 12}, {14, 12}, {15, 15}, {16, 16},
    };
    for (const auto& c : cases) {
        Bytes out;
        bool discarded = false;
        S98Writer w(4, 10, 1000);
        w.AddDevice(S98Writer::kYM2203, 4000000, 0, 0);
        ASSERT_TRUE(w.Open(std::make_unique<FullSink>(&out, 48 + c.room, &discarded)));
        w.Start();
        auto wait_and_write = [&w](int ticks, int value) {
            for (int t = 0; t < ticks; ++t) w.OnTick();
            w.Write(1, 0, 5);
            w.Write(1, 1, value);
        };
        wait_and_write(200, 7);
        wait_and_write(1, 8);
        wait_and_write(129, 9);
        w.Close();
        EXPECT_FALSE(w.IsOpen());
        // A cut log gets its end mark where a byte is left after the
        // last whole command.
        Bytes kept(full.begin(), full.begin() + c.kept);
        if (c.room > c.kept) kept.push_back(0xFD);
        ASSERT_EQ(out.size(), 48 + kept.size()) << "room " << c.room;
        EXPECT_EQ(Bytes(out.begin() + 48, out.end()), kept) << "room " << c.room;
        EXPECT_FALSE(discarded);
    }
}

TEST_F(S98WriterTest, LogWhoseHeaderCannotBeWrittenLeavesNoFile) {
    {
        FileSizeLimit limit(20);
        S98Writer w(4, 10, 1000);
        EXPECT_FALSE(w.Open("song", options_));
        EXPECT_FALSE(w.IsOpen());
    }
    EXPECT_TRUE(fs::is_empty(dir_));
    Bytes out;
    bool discarded = false;
    S98Writer w(4, 10, 1000);
    // 47 is one byte short of the header, which goes through Append; the failed Open has to call
    // Discard on the sink.
    EXPECT_FALSE(w.Open(std::make_unique<FullSink>(&out, 47, &discarded)));
    EXPECT_TRUE(discarded);
}

S98LogOptions g_installed;
S98LogOptions InstalledOptions() { return g_installed; }

// Counts how often it is made and keeps the last arguments, in static members because the writer
// owns the instances. It never calls OnTick.
struct FakeTick : S98TickTimer {
    static inline int made = 0;
    static inline int last_id = 0;
    static inline double last_period = 0;
    FakeTick() { ++made; }
};
std::unique_ptr<S98TickTimer> MakeFakeTick(int id, double period, S98Writer*) {
    FakeTick::last_id = id;
    FakeTick::last_period = period;
    return std::make_unique<FakeTick>();
}

TEST_F(S98WriterTest, OpenUsesInstalledSettingsAndTick) {
    g_installed = options_;
    S98Writer::SetOptionsSource(&InstalledOptions);
    S98Writer::SetTickFactory(&MakeFakeTick);
    {
        S98Writer w(7, 10, 1000);
        EXPECT_TRUE(w.Open("song"));
        EXPECT_EQ(FakeTick::made, 1);
        EXPECT_EQ(FakeTick::last_id, 7);
        EXPECT_DOUBLE_EQ(FakeTick::last_period, 0.01);
    }
    g_installed.enabled = false;
    S98Writer off(7, 10, 1000);
    EXPECT_FALSE(off.Open("song"));
    S98Writer::SetOptionsSource(nullptr);
    S98Writer::SetTickFactory(nullptr);
}

}  // namespace
