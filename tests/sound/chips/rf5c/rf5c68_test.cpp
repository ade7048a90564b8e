// ssRF5C68: voice selection, the channel-off register, sign-and-magnitude
// samples, the loop mark, the wave RAM window, the output law and the
// channel display.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "core/sound_task.h"
#include "sound/chips/rf5c68.h"

namespace {

// clock / 308 = the output rate: an FD of 0x0800 steps one byte per frame.
constexpr int kRate = 44100;
constexpr uint32_t kClock = 308 * kRate;

// Registers 0 to 6 belong to the selected voice; 7 and 8 are shared by the eight voices.
enum : int { kEnv = 0, kPan = 1, kFdLow = 2, kFdHigh = 3, kLoopLow = 4, kLoopHigh = 5, kStart = 6, kControl = 7,
             kOff = 8 };

class RF5C68 : public ::testing::Test {
 protected:
  void SetUp() override {
    ssSoundTask::GetInstance().GetSettings().sampling_rate = kRate;
    ASSERT_TRUE(chip_.Init(kClock, kRate));
  }
  // Points register writes at voice v (voice-select mode, sound on).
  void Select(int v) {
    // Bit 7 turns the sound on, bit 6 chooses voice-select mode and the low three bits name the
    // voice.
    chip_.Write(kControl, uint8_t(0xC0 | v));
    chip_.Write(9, 0);  // a write that only takes the selection
  }
  // Voice v from `start` (high byte) at one byte per frame, full envelope
  // and pan, loop address `loop`.
  void Voice(int v, uint8_t start, uint16_t loop = 0) {
    // The selection comes first because the writes below go to whichever voice is selected. Voice
    // v stays selected afterwards, so a test can go on changing its registers.
    Select(v);
    chip_.Write(kEnv, 0xFF);
    chip_.Write(kPan, 0xFF);
    chip_.Write(kFdLow, 0x00);
    chip_.Write(kFdHigh, 0x08);
    chip_.Write(kLoopLow, uint8_t(loop));
    chip_.Write(kLoopHigh, uint8_t(loop >> 8));
    chip_.Write(kStart, start);
  }
  std::vector<int32_t> Frames(unsigned frames) {
    // Left and right alternate in one buffer, hence two values per frame. The 0x5555 fill exposes
    // values that Render does not write.
    std::vector<int32_t> out(2 * size_t(frames), 0x5555);
    void* outs[1] = {out.data()};
    chip_.Render(outs, frames, 1);
    return out;
  }
  // Rendering moves the chip on, so tests also call this with the result dropped, just to step a
  // given number of frames.
  std::vector<int32_t> Left(unsigned frames) {
    const std::vector<int32_t> out = Frames(frames);
    std::vector<int32_t> left;
    for (unsigned i = 0; i < frames; ++i) left.push_back(out[2 * size_t(i)]);
    return left;
  }
  uint8_t* Ram() { return chip_.GetWaveRam(); }

  ssRF5C68 chip_;
};

TEST_F(RF5C68, ControlWriteSelectsTheVoiceForTheNextWrite) {
  chip_.Write(kControl, 0xC3);
  EXPECT_EQ(chip_.GetSelectedVoice(), 0) << "not for the control write itself";
  chip_.Write(kEnv, 0x77);
  EXPECT_EQ(chip_.GetSelectedVoice(), 3);
  // The mirror holds eight bytes per voice at 8 x voice, the last control byte at 0xFE and the
  // channel-off byte at 0xFF. The latter reads 0xFF here without having been written: after Init
  // the voices are off.
  uint8_t mirror[256];
  ASSERT_EQ(chip_.DumpRegisters(mirror, 256, 0), 256);
  EXPECT_EQ(mirror[8 * 3 + kEnv], 0x77);
  EXPECT_EQ(mirror[kEnv], 0);
  EXPECT_EQ(mirror[0xFE], 0xC3);
  EXPECT_EQ(mirror[0xFF], 0xFF);

  chip_.Write(kControl, 0x85);  // bank mode: the voice selected last stays
  // Two writes are needed, since a control write takes effect only from the next write on. The
  // second shows that the selection still holds once bank mode is in force.
  chip_.Write(kEnv, 0x11);
  chip_.Write(kEnv, 0x22);
  EXPECT_EQ(chip_.GetSelectedVoice(), 3);
  ASSERT_EQ(chip_.DumpRegisters(mirror, 256, 0), 256);
  EXPECT_EQ(mirror[8 * 3 + kEnv], 0x22);
  EXPECT_EQ(chip_.DumpRegisters(mirror, 8, 252), 4);
  EXPECT_EQ(chip_.DumpRegisters(mirror, 8, 256), 0);
}

TEST_F(RF5C68, SampleBytesAreSignAndMagnitude) {
  const struct {
    uint8_t byte;
    // Bit 7 set means positive, so 0x85 is +5 and 0x05 is -5, and there are two zeros. The largest
    // positive value is 126, because 0xFF is the loop mark and not a sample.
    int value;
  } cases[] = {{0x80, 0}, {0x00, 0}, {0x85, 5}, {0x05, -5}, {0xFE, 126}, {0x7F, -127}};
  for (size_t i = 0; i < std::size(cases); ++i) Ram()[0x1000 + i] = cases[i].byte;
  Voice(0, 0x10);
  // A set bit switches its voice off, so 0xFE leaves voice 0 alone playing.
  chip_.Write(kOff, 0xFE);
  for (const auto& c : cases) {
    // One frame takes one byte, so current steps through the table in order.
    Left(1);
    EXPECT_EQ(chip_.GetVoice(0).current, c.value) << std::hex << int(c.byte);
  }
}

// With envelope 255 and pan 15/15 the gain is 3825: a frame is the
// interpolated sample x 3825 >> 5; a new byte shows one frame later.
TEST_F(RF5C68, OutputFollowsGain) {
  for (int i = 0; i < 16; ++i) Ram()[0x1000 + i] = 0x85;
  Voice(0, 0x10);
  chip_.Write(kOff, 0xFE);
  // The first frame is 0 because interpolation starts from a previous value of 0. After that 5 x
  // 3825 = 19125, and >> 5 gives 597.
  EXPECT_EQ(Left(3), (std::vector<int32_t>{0, 5 * 3825 >> 5, 5 * 3825 >> 5}));
  Select(0);
  // The low nibble is the left side. Right gets a gain of 255 x 1, so 1275 >> 5 = 39.
  chip_.Write(kPan, 0x1F);  // left 15, right 1
  EXPECT_EQ(Frames(1), (std::vector<int32_t>{5 * 3825 >> 5, 5 * 255 >> 5}));
}

// Half a byte per frame: every other frame takes a byte, the frames between
// lie halfway.
TEST_F(RF5C68, HalfStepInterpolatesBetweenBytes) {
  for (int i = 0; i < 16; ++i) Ram()[0x2000 + i] = uint8_t(0x80 | ((i + 1) * 10));
  Voice(1, 0x20);
  // FD 0x0400 is half of 0x0800, and the step of one byte is 0x10000, so 0x8000 is half a byte.
  chip_.Write(kFdHigh, 0x04);
  EXPECT_EQ(chip_.GetVoice(1).step, 0x8000);
  chip_.Write(kOff, 0xFD);
  std::vector<int32_t> expected;
  // The bytes are 10, 20, 30 and so on. The first is fetched in frame 0 but heard as the ramp 0,
  // 5, 10, one byte late.
  for (int s : {0, 0, 5, 10, 15, 20}) expected.push_back((s * 3825) >> 5);
  EXPECT_EQ(Left(6), expected);
}

TEST_F(RF5C68, OutputClampsToPlusMinus32767) {
  for (int i = 0; i < 16; ++i) Ram()[0x1000 + i] = 0xFF - 1;  // +126
  for (int i = 0; i < 16; ++i) Ram()[0x3000 + i] = 0x7F;      // -127
  for (int v = 0; v < 8; ++v) Voice(v, 0x10);
  chip_.Write(kOff, 0x00);
  // One voice gives 126 x 3825 >> 5 = 15060, so eight add up to 120480, far past the limit. The
  // third frame is used because the first is still 0 from interpolation.
  EXPECT_EQ(Left(3)[2], 32767);
  for (int v = 0; v < 8; ++v) {
    Voice(v, 0x30);
  }
  // Off and on again clears the interpolation state left over from the positive samples.
  chip_.Write(kOff, 0xFF);
  chip_.Write(kOff, 0x00);
  EXPECT_EQ(Left(3)[2], -32767);
}

TEST_F(RF5C68, SoundOffIsSilentAndHoldsEveryVoice) {
  for (int i = 0; i < 16; ++i) Ram()[0x1000 + i] = 0x85;
  Voice(0, 0x10);
  chip_.Write(kOff, 0xFE);
  // With bit 7 of the control register clear the voice stays on but does not advance: five frames
  // later it still stands at 0x1000.
  chip_.Write(kControl, 0x00);
  EXPECT_EQ(Left(5), (std::vector<int32_t>(5, 0)));
  EXPECT_EQ(chip_.GetVoice(0).position, 0x1000);
  chip_.Write(kControl, 0x80);
  Left(2);
  EXPECT_EQ(chip_.GetVoice(0).position, 0x1002);
}

TEST_F(RF5C68, ChannelOnRestartsInterpolationWhereThePositionStands) {
  for (int i = 0; i < 16; ++i) Ram()[0x1000 + i] = uint8_t(0x80 | (i + 1));
  Voice(2, 0x10);
  chip_.Write(kOff, 0xFB);
  EXPECT_EQ(chip_.GetChannelInfo(2)->status, 255);
  Left(4);
  chip_.Write(kOff, 0xFF);
  EXPECT_FALSE(chip_.GetVoice(2).playing);
  EXPECT_EQ(chip_.GetChannelInfo(2)->status & 0x7F, 0);
  Left(4);
  EXPECT_EQ(chip_.GetVoice(2).position, 0x1004) << "a stopped voice does not move";
  // Switching on clears current, previous and phase but keeps the position, so the next byte taken
  // is the one at 0x1004, which is 5.
  chip_.Write(kOff, 0xFB);
  const auto& v = chip_.GetVoice(2);
  EXPECT_TRUE(v.playing);
  EXPECT_EQ(v.current, 0);
  EXPECT_EQ(v.previous, 0);
  EXPECT_EQ(v.phase, 0u);
  EXPECT_EQ(v.position, 0x1004);
  Left(1);
  EXPECT_EQ(chip_.GetVoice(2).current, 5);
}

TEST_F(RF5C68, LoopMarkJumpsAndTwoInARowStop) {
  Ram()[0x1000] = 0x81;
  Ram()[0x1001] = 0xFF;
  Ram()[0x2000] = 0x83;
  Ram()[0x2001] = 0xFF;
  Voice(0, 0x10, 0x2000);
  chip_.Write(kOff, 0xFE);
  std::vector<int> values;
  for (int i = 0; i < 5; ++i) {
    Left(1);
    values.push_back(chip_.GetVoice(0).current);
  }
  // Frame 1 takes 0x81. Frame 2 meets the mark at 0x1001, jumps to 0x2000 and takes 0x83 within
  // the same frame, so the mark costs no time and is never heard. Later frames repeat that jump
  // from 0x2001.
  EXPECT_EQ(values, (std::vector<int>{1, 3, 3, 3, 3}));
  EXPECT_TRUE(chip_.GetVoice(0).playing);

  Ram()[0x3000] = 0xFF;
  Select(0);
  chip_.Write(kLoopHigh, 0x30);  // the loop address holds an end mark too
  Left(1);
  Left(1);
  EXPECT_FALSE(chip_.GetVoice(0).playing);
  EXPECT_EQ(chip_.GetVoice(0).current, 0);
  // The voice meets the mark at 0x2001, jumps to 0x3000, finds a second mark there and stops one
  // byte past it. Without this stop, a loop address holding a mark would be chased for ever.
  EXPECT_EQ(chip_.GetVoice(0).position, 0x3001);
  EXPECT_EQ(chip_.GetChannelInfo(0)->status & 0x7F, 0);
}

TEST_F(RF5C68, WindowReachesTheWaveRamByVoiceOrByBank) {
  Select(6);
  // In voice-select mode the selected voice's start byte is the window's base: 0x4500 + 0x010 =
  // 0x4510 and 0x4500 + 0xFFF = 0x54FF.
  chip_.Write(kStart, 0x45);
  chip_.Write(kControl, 0xC6);  // voice-select mode, voice 6
  chip_.WriteMemory(0x010, 0xAA);
  EXPECT_EQ(Ram()[0x4510], 0xAA);
  chip_.WriteMemory(0xFFF, 0xAB);
  EXPECT_EQ(Ram()[0x54FF], 0xAB);

  Select(7);
  chip_.Write(kStart, 0xF8);
  chip_.Write(kControl, 0xC7);
  chip_.WriteMemory(0xFFF, 0xAC);
  // 0xF800 + 0xFFF = 0x107FF, which loses its top bit.
  EXPECT_EQ(Ram()[0x07FF], 0xAC) << "wraps within 64 KB";

  chip_.Write(kControl, 0x8B);  // bank mode, bank 11
  // In bank mode the low control bits choose a 4 KB bank, and 11 x 0x1000 + 0x123 = 0xB123.
  chip_.WriteMemory(0x123, 0xBB);
  EXPECT_EQ(Ram()[0xB123], 0xBB);
  EXPECT_EQ(chip_.ReadMemory(0x123), 0xBB);
}

TEST_F(RF5C68, ChannelDisplay) {
  EXPECT_STREQ(chip_.GetChannelInfo(0)->name, "RF5C68 #0");
  EXPECT_EQ(chip_.GetChannelInfo(8), nullptr);
  Select(1);
  const struct {
    uint8_t pan;
    uint8_t byte;
  } pans[] = {{0x00, 0}, {0x77, 10}, {0x0F, 1}, {0xF0, 19}, {0x3F, 1}, {0xF3, 19}, {0x45, 9}, {0x54, 11}};
  for (const auto& p : pans) {
    chip_.Write(kPan, p.pan);
    EXPECT_EQ(chip_.GetChannelInfo(1)->pan, p.byte) << std::hex << int(p.pan);
  }
  chip_.Write(kEnv, 0xFF);
  chip_.Write(kPan, 0xF7);
  // Left is 255 x 7 = 1785, and 1785 x 127 / 3825 = 59.
  EXPECT_EQ(chip_.GetChannelInfo(1)->levels[0], 59);  // 1785 of 3825
  EXPECT_EQ(chip_.GetChannelInfo(1)->levels[1], 127);
  chip_.Write(kFdLow, 0x00);
  chip_.Write(kFdHigh, 0x08);
  // MIDI numbers the note nearest 2048 Hz as 96, so this display counts an octave lower.
  EXPECT_EQ(chip_.GetChannelInfo(1)->note, 84) << "FD 2048 x step factor 1.0, taken as hertz";
}

TEST_F(RF5C68, MutedVoiceKeepsPlaying) {
  for (int i = 0; i < 16; ++i) Ram()[0x1000 + i] = 0x85;
  Voice(0, 0x10);
  chip_.Write(kOff, 0xFE);
  chip_.SetMuteMask(1);
  EXPECT_EQ(Left(3), (std::vector<int32_t>(3, 0)));
  // Muting only removes the voice from the output; three frames still take three bytes.
  EXPECT_EQ(chip_.GetVoice(0).position, 0x1003);
}

}  // namespace
