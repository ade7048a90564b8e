#include "core/wave_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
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

uint32_t Le32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

Bytes ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A recording is consistent when both size fields agree with the bytes that
// follow the header.
void ExpectConsistent(const Bytes& f) {
    ASSERT_GE(f.size(), 44u);
    EXPECT_EQ(std::memcmp(f.data(), "RIFF", 4), 0);
    EXPECT_EQ(Le32(f, 40), f.size() - 44);
    EXPECT_EQ(Le32(f, 4), Le32(f, 40) + 36);
    EXPECT_EQ(Le32(f, 40) % 4, 0u);
}

// A sink in memory that takes at most `capacity` bytes, like a small disk;
// not seekable, it stands for a pipe.
class MemorySink : public ssWaveSink {
public:
    MemorySink(Bytes* out, size_t capacity, bool seekable = true, bool* discarded = nullptr)
        : out_(out), capacity_(capacity), seekable_(seekable), discarded_(discarded) {}
    size_t Append(const void* data, size_t bytes) override {
        size_t n = std::min(bytes, capacity_ - out_->size());
        const auto* p = static_cast<const uint8_t*>(data);
        out_->insert(out_->end(), p, p + n);
        return n;
    }
    bool WriteHeader(const void* header, size_t bytes) override {
        EXPECT_TRUE(seekable_) << "a pipe cannot go back to its header";
        if (out_->size() < bytes) return false;
        std::memcpy(out_->data(), header, bytes);
        return true;
    }
    bool Truncate(uint64_t size) override {
        EXPECT_TRUE(seekable_) << "a pipe cannot be cut";
        if (size < out_->size()) out_->resize(size);
        return true;
    }
    bool Close() override { return true; }
    bool CanSeek() const override { return seekable_; }
    void Discard() override {
        out_->clear();
        if (discarded_) *discarded_ = true;
    }
    std::string Error() const override { return "No space left on device"; }

private:
    Bytes* out_;
    size_t capacity_;
    bool seekable_;
    bool* discarded_;
};

// Counts what it is given without keeping it: a recording of any length.
class CountingSink : public ssWaveSink {
public:
    explicit CountingSink(uint64_t* size, Bytes* header) : size_(size), header_(header) {}
    size_t Append(const void*, size_t bytes) override {
        *size_ += bytes;
        return bytes;
    }
    bool WriteHeader(const void* h, size_t bytes) override {
        header_->assign(static_cast<const uint8_t*>(h), static_cast<const uint8_t*>(h) + bytes);
        return true;
    }
    bool Truncate(uint64_t size) override {
        *size_ = size;
        return true;
    }
    bool Close() override { return true; }

private:
    uint64_t* size_;
    Bytes* header_;
};

class WaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("mirl_wav_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST(WaveName, FollowsDirBaseAndCode) {
    struct { const char* dir; const char* base; int code; const char* name; } cases[] = {
        {".", "abc,def,ghi", 10, "./abc_0000000a.wav"},
        {"rec", "title", -1, "rec/title_ffffffff.wav"},
        {"rec", "song", 0x1234ABCD, "rec/song_1234abcd.wav"},
        {".", ",lead", 0, "./_00000000.wav"},
    };
    for (const auto& c : cases) EXPECT_EQ(ssWaveFile::MakeName(c.dir, c.base, c.code), c.name);
}

TEST_F(WaveTest, ClosedRecordingHasCompleteHeader) {
    const fs::path path = dir_ / "block.wav";
    ssWaveFile wav;
    ASSERT_TRUE(wav.Open(path.string(), 44100));

    // From the start the header on disk is complete, for no data yet: a
    // process killed while recording still leaves a readable file.
    const Bytes empty = {
        'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
        16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 0x02, 0,
        4, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0,
    };
    EXPECT_EQ(ReadFile(path), empty);

    // A block that wraps the ring arrives as two parts.
    const int16_t first[] = {1, -1, 0x1234, -0x8000};
    const int16_t second[] = {0x7FFF, 2};
    EXPECT_TRUE(wav.Write(first, 2, second, 1));
    EXPECT_TRUE(wav.Close());
    EXPECT_FALSE(wav.IsOpen());
    EXPECT_EQ(wav.Error(), "");

    const Bytes expected = {
        'R', 'I', 'F', 'F', 48, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
        16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 0x02, 0,  // 44100, 176400
        4, 0, 16, 0, 'd', 'a', 't', 'a', 12, 0, 0, 0,
        0x01, 0x00, 0xFF, 0xFF, 0x34, 0x12, 0x00, 0x80, 0xFF, 0x7F, 0x02, 0x00,
    };
    EXPECT_EQ(ReadFile(path), expected);
}

TEST_F(WaveTest, RecorderOpensOneFilePerCode) {
    ssWaveRecorder rec;
    rec.Configure(dir_.string(), 48000);
    rec.SetBaseName("abc,def");
    const int16_t frame[] = {100, -100};

    // On while nothing plays: no file until a code starts.
    EXPECT_TRUE(rec.ToggleWaveOutput());
    EXPECT_FALSE(rec.IsRecording());
    rec.SetWaveOutput(true, 10);
    ASSERT_TRUE(rec.IsRecording());
    rec.Write(frame, 1);
    rec.SetWaveOutput(true, 11);  // the next code closes the first file
    rec.Write(frame, 1);
    rec.Write(frame, 1);
    rec.SetWaveOutput(false, 0);
    EXPECT_FALSE(rec.IsRecording());

    Bytes a = ReadFile(dir_ / "abc_0000000a.wav");
    Bytes b = ReadFile(dir_ / "abc_0000000b.wav");
    ExpectConsistent(a);
    ExpectConsistent(b);
    EXPECT_EQ(Le32(a, 40), 4u);
    EXPECT_EQ(Le32(b, 40), 8u);
    EXPECT_EQ(Le32(b, 24), 48000u);

    // After a stop, toggling off and on opens nothing until the next code.
    EXPECT_FALSE(rec.ToggleWaveOutput());
    EXPECT_TRUE(rec.ToggleWaveOutput());
    EXPECT_FALSE(rec.IsRecording());

    // The same code again truncates its earlier recording.
    rec.SetWaveOutput(true, 10);
    rec.SetWaveOutput(true, 10);
    rec.Write(frame, 1);
    rec.Write(frame, 1);
    rec.Write(frame, 1);
    // A driver change ends the recording with a complete header.
    rec.OnDriverChange();
    EXPECT_FALSE(rec.IsRecording());
    a = ReadFile(dir_ / "abc_0000000a.wav");
    ExpectConsistent(a);
    EXPECT_EQ(Le32(a, 40), 12u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(WaveTest, SwitchingOnWhilePlayingStartsAndOffEndsIt) {
    ssWaveRecorder rec;
    rec.Configure(dir_.string(), 44100);
    rec.SetBaseName("song");
    rec.SetWaveOutput(true, 3);
    EXPECT_FALSE(rec.IsRecording());
    rec.ToggleWaveOutput();
    ASSERT_TRUE(rec.IsRecording());
    const int16_t frames[8] = {};
    rec.Write(frames, 4);
    rec.ToggleWaveOutput();
    EXPECT_FALSE(rec.IsRecording());
    Bytes f = ReadFile(dir_ / "song_00000003.wav");
    ExpectConsistent(f);
    EXPECT_EQ(Le32(f, 40), 16u);
}

// A recording that cannot start says why (with the file's name) and turns
// the switch off, so that the menu's check mark does not stay for nothing;
// the started one is named in the message log.
TEST_F(WaveTest, UncreatableFileIsSaidAndTurnsTheSwitchOff) {
    ssWaveRecorder rec;
    const std::string missing = (dir_ / "missing").string();
    rec.Configure(missing, 44100);
    rec.SetBaseName("song");
    std::vector<std::string> said, logged;
    rec.SetStopReport([&said](const std::string& text) { said.push_back(text); });
    ssSetMessageLog([&logged](const std::string& text) { logged.push_back(text); });
    EXPECT_TRUE(rec.ToggleWaveOutput());
    rec.SetWaveOutput(true, 1);
    EXPECT_FALSE(rec.IsRecording());
    EXPECT_FALSE(rec.IsWaveOutputOn());
    EXPECT_EQ(said, std::vector<std::string>{"WAV recording " + missing +
                                             "/song_00000001.wav could not start: " + std::strerror(ENOENT)});
    const int16_t frame[2] = {};
    rec.Write(frame, 1);  // nothing to write to; no crash
    rec.SetWaveOutput(true, 2);  // the switch is off: no second try, no second report
    EXPECT_EQ(said.size(), 1u);
    EXPECT_TRUE(logged.empty());

    rec.Configure(dir_.string(), 44100);
    EXPECT_TRUE(rec.ToggleWaveOutput());
    EXPECT_TRUE(rec.IsRecording());
    EXPECT_EQ(logged, std::vector<std::string>{"WAV recording to " + dir_.string() + "/song_00000002.wav"});
    ssSetMessageLog(nullptr);
}

// The header on disk follows the data for every second of audio written,
// and once a second of wall time has passed with data not yet counted: a
// process killed at any moment leaves a file whose header is at most a
// second of audio (and a block) behind it.
TEST_F(WaveTest, HeaderFollowsTheDataEverySecondOfAudioAndOfWallTime) {
    const fs::path path = dir_ / "long.wav";
    constexpr int kRate = 1000;  // 4000 bytes a second
    ssWaveFile wav;
    ASSERT_TRUE(wav.Open(path.string(), kRate));
    const std::vector<int16_t> block(2 * 300, 7);
    struct { int blocks; uint32_t header; } steps[] = {
        {3, 0},           // 900 frames: under a second
        {1, 1200 * 4},    // 1200: past it, the header says so
        {3, 1200 * 4},    // 2100: under a second since
        {1, 2400 * 4},    // 2400: the next second
    };
    for (const auto& step : steps) {
        for (int i = 0; i < step.blocks; ++i) ASSERT_TRUE(wav.Write(block.data(), 300));
        const Bytes f = ReadFile(path);
        ASSERT_EQ(f.size(), 44 + wav.DataBytes());
        EXPECT_EQ(Le32(f, 40), step.header) << wav.DataBytes();
        EXPECT_EQ(Le32(f, 4), step.header + 36);
    }
    // A second of the clock with little written brings it up to date too.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_TRUE(wav.Write(block.data(), 10));
    ExpectConsistent(ReadFile(path));
    EXPECT_TRUE(wav.Close());
    ExpectConsistent(ReadFile(path));
}

TEST(WaveFull, WriteErrorKeepsWhatReachedTheDisk) {
    // Room for the header and 2.5 frames: the cut frame is dropped.
    Bytes out;
    ssWaveFile wav;
    ASSERT_TRUE(wav.Open(std::make_unique<MemorySink>(&out, 44 + 10), 22050));
    const int16_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(wav.Write(block, 4));
    EXPECT_FALSE(wav.IsOpen());
    EXPECT_EQ(wav.Error(), "No space left on device");
    EXPECT_FALSE(wav.Write(block, 4));  // stopped: further blocks are ignored
    ExpectConsistent(out);
    EXPECT_EQ(Le32(out, 40), 8u);
    EXPECT_EQ(Le32(out, 24), 22050u);
}

TEST(WaveFull, HeaderThatCannotBeWrittenRecordsNothingAndLeavesNoFile) {
    for (bool seekable : {true, false}) {
        Bytes out;
        bool discarded = false;
        ssWaveFile wav;
        EXPECT_FALSE(wav.Open(std::make_unique<MemorySink>(&out, 20, seekable, &discarded), 44100));
        EXPECT_FALSE(wav.IsOpen());
        EXPECT_TRUE(discarded);
        EXPECT_EQ(wav.Error(), "No space left on device");
    }
}

TEST(WaveStream, PipeGetsAHeaderOfUnknownSizeThatIsNeverRewritten) {
    Bytes out;
    ssWaveFile wav;
    ASSERT_TRUE(wav.Open(std::make_unique<MemorySink>(&out, 1 << 20, false), 48000));
    EXPECT_TRUE(wav.IsStreaming());
    const int16_t block[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_TRUE(wav.Write(block, 3));
    EXPECT_TRUE(wav.Close());
    ASSERT_EQ(out.size(), 44u + 12u);
    EXPECT_EQ(Le32(out, 4), 0xFFFFFFFFu);
    EXPECT_EQ(Le32(out, 40), 0xFFFFFFFFu);
    EXPECT_EQ(Le32(out, 24), 48000u);
    EXPECT_EQ(Le32(out, 28), 4u * 48000u);
    EXPECT_EQ(std::memcmp(&out[8], "WAVEfmt ", 8), 0);
    EXPECT_EQ(std::memcmp(&out[36], "data", 4), 0);

    // A real pipe is recognised as one.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_TRUE(wav.Open("/dev/fd/" + std::to_string(fds[1]), 44100));
    ::close(fds[1]);
    EXPECT_TRUE(wav.IsStreaming());
    EXPECT_TRUE(wav.Write(block, 3));
    EXPECT_TRUE(wav.Close());
    uint8_t got[64];
    ASSERT_EQ(::read(fds[0], got, sizeof got), 56);
    ::close(fds[0]);
    EXPECT_EQ(std::memcmp(got + 40, "\xFF\xFF\xFF\xFF", 4), 0);
}

TEST_F(WaveTest, FullDiskOnARealFileLeavesAConsistentFile) {
    const fs::path path = dir_ / "full.wav";
    ssWaveFile wav;
    ASSERT_TRUE(wav.Open(path.string(), 44100));
    {
        FileSizeLimit limit(1002);  // cuts a frame in half
        std::vector<int16_t> block(2 * 100, 7);
        for (int i = 0; i < 10 && wav.IsOpen(); ++i) wav.Write(block.data(), 100);
    }
    EXPECT_FALSE(wav.IsOpen());
    EXPECT_NE(wav.Error(), "");
    Bytes f = ReadFile(path);
    ExpectConsistent(f);
    EXPECT_EQ(Le32(f, 40), 956u);  // 958 bytes reached the file: 239 whole frames
}

TEST_F(WaveTest, RecordingThatCannotWriteItsHeaderLeavesNoFile) {
    ssWaveRecorder rec;
    rec.Configure(dir_.string(), 44100);
    rec.SetBaseName("song");
    rec.ToggleWaveOutput();
    {
        FileSizeLimit limit(20);
        rec.SetWaveOutput(true, 1);
    }
    EXPECT_FALSE(rec.IsRecording());
    EXPECT_NE(rec.File().Error(), "");
    EXPECT_FALSE(fs::exists(dir_ / "song_00000001.wav"));
}

TEST(WaveLimit, RecordingStopsAtTheSizeLimit) {
    Bytes out;
    ssWaveFile wav;
    ASSERT_TRUE(wav.Open(std::make_unique<MemorySink>(&out, 1 << 20), 44100));
    wav.SetMaxDataBytes(42);  // whole frames only: 40
    const int16_t block[16] = {};
    wav.Write(block, 8);
    EXPECT_TRUE(wav.IsOpen());
    wav.Write(block, 2, block, 8);
    EXPECT_FALSE(wav.IsOpen());
    ExpectConsistent(out);
    EXPECT_EQ(Le32(out, 40), 40u);
}

TEST(WaveLimit, LongRecordingStopsBeforeTheSizeFieldWraps) {
    uint64_t size = 0;
    Bytes header;
    ssWaveFile wav;
    ASSERT_TRUE(wav.Open(std::make_unique<CountingSink>(&size, &header), 44100));
    // 64 MiB blocks (the sink keeps nothing), just past 4 GiB in total.
    const size_t frames = size_t(1) << 24;
    const int16_t* block = reinterpret_cast<const int16_t*>(&header);  // never read
    int blocks = 0;
    while (wav.IsOpen() && blocks < 70) {
        wav.Write(block, frames);
        ++blocks;
    }
    EXPECT_EQ(blocks, 64);
    ASSERT_EQ(header.size(), 44u);
    EXPECT_EQ(Le32(header, 40), ssWaveFile::kMaxDataBytes);
    EXPECT_EQ(Le32(header, 4), ssWaveFile::kMaxDataBytes + 36);
    EXPECT_GE(Le32(header, 4), Le32(header, 40));  // not wrapped
    EXPECT_EQ(size, 44 + uint64_t(ssWaveFile::kMaxDataBytes));
}

}  // namespace
