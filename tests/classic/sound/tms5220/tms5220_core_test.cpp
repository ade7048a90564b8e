// TMS5220 core: the speak-external start, frame decoding and the bits each
// kind of frame takes, the stop code, the interrupt line, running out of
// data, and independent instances.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "classic/sound/tms5220.h"
#include "tests/classic/sound/tms5220/lpc_frames.h"

namespace {

// Lets unique_ptr destroy the core even when a failed ASSERT leaves the test early.
struct Destroy {
  void operator()(tms5220_state* s) const { tms5220_destroy(s); }
};
using Core = std::unique_ptr<tms5220_state, Destroy>;

std::vector<int32_t> Process(tms5220_state* chip, int n) {
  // The buffer starts out non-zero, so a sample the core fails to write makes a later check for
  // silence fail.
  std::vector<int32_t> out(size_t(n), 0x5A5A);
  tms5220_process(chip, out.data(), n);
  return out;
}

// fifo_count includes the byte being read and fifo_bit is how much of it is used up. Of 14 bytes,
// a 50-bit frame leaves 8 bytes with 2 bits gone: 8 x 8 - 2 = 62.
int BitsHeld(const tms5220_state* chip) { return chip->fifo_count * 8 - chip->fifo_bit; }

// The end is clamped to the vector's size; an empty range counts as silent.
bool AllZero(const std::vector<int32_t>& v, size_t from = 0, size_t to = SIZE_MAX) {
  for (size_t i = from; i < std::min(to, v.size()); ++i)
    if (v[i]) return false;
  return true;
}

void Write(tms5220_state* chip, const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes) tms5220_data_write(chip, b);
}

TEST(Tms5220Core, SpeechStartsOnlyWithTheNinthDataByte) {
  Core chip(tms5220_create());
  lpctest::BitPacker p;
  for (int f = 0; f < 3; ++f) p.Voiced(12, 30, lpctest::kVowelK);
  tms5220_data_write(chip.get(), 0x60);  // speak external
  // Eight bytes already hold a whole 50-bit frame, yet speech must wait. The 400 samples rendered
  // next take the command, so speak_external is set while talking is still 0.
  for (int i = 0; i < 8; ++i) tms5220_data_write(chip.get(), p.Bytes()[size_t(i)]);
  EXPECT_TRUE(AllZero(Process(chip.get(), 400)));
  EXPECT_EQ(chip->speak_external, 1);
  EXPECT_EQ(chip->talking, 0);
  tms5220_data_write(chip.get(), p.Bytes()[8]);
  const auto out = Process(chip.get(), 100);
  // Even after speech has started, the first TMS5220_HOLD_SAMPLES outputs are silent; the voice is
  // looked for behind them.
  EXPECT_TRUE(AllZero(out, 0, TMS5220_HOLD_SAMPLES));
  EXPECT_FALSE(AllZero(out, TMS5220_HOLD_SAMPLES));
  EXPECT_EQ(tms5220_status_read(chip.get()) & 0x80, 0x80);
}

TEST(Tms5220Core, FramesTakeTheirBitsAndRepeatKeepsTheCoefficients) {
  Core chip(tms5220_create());
  lpctest::BitPacker p;
  p.Voiced(9, 20, lpctest::kVowelK);
  p.Repeat(7, 25);
  p.Silent();
  p.Voiced(9, 0, lpctest::kVowelK);  // pitch 0: unvoiced, only K1-K4 follow
  // The four frames take 94 bits. This padding gives the peek at the end a complete frame to look
  // at, since four zero bits already form a silent one.
  p.Put(0, 14);
  // No command comes first: the bytes just lie in the FIFO and the test calls the decoder itself.
  Write(chip.get(), p.Bytes());
  // A voiced frame is 4 + 1 + 6 bits plus 39 for K1-K10, 50 in all. A repeat stops after the first
  // 11, a silent frame after its energy, and an unvoiced one adds 5 + 5 + 4 + 4 = 18 bits for
  // K1-K4.
  const struct {
    int bits;
    int16_t energy, pitch;
  } frames[] = {{50, int16_t(tms5220_energy_table[9] >> 6), 35},
                {11, int16_t(tms5220_energy_table[7] >> 6), 40},
                {4, 0, 0},
                {11 + 18, int16_t(tms5220_energy_table[9] >> 6), 0}};
  for (const auto& f : frames) {
    const int before = BitsHeld(chip.get());
    ASSERT_TRUE(tms5220_decode_frame(chip.get(), false));
    EXPECT_EQ(before - BitsHeld(chip.get()), f.bits);
    EXPECT_EQ(chip->new_frame.energy, f.energy);
    EXPECT_EQ(chip->new_frame.pitch, f.pitch);
    // The bit count picks out the repeat frame. Decoding has moved the previous frame to
    // old_frame, so equal coefficients show that they were carried over.
    if (f.bits == 11) {
      for (int j = 0; j < 10; ++j) EXPECT_EQ(chip->new_frame.k[j], chip->old_frame.k[j]) << j;
      EXPECT_EQ(chip->new_frame.k[0], -30016);  // K1 index 10
    }
  }
  EXPECT_EQ(chip->new_frame.k[4], 0);  // unvoiced frames carry no K5-K10
  // A peek leaves the FIFO as it was.
  const int held = BitsHeld(chip.get());
  ASSERT_TRUE(tms5220_decode_frame(chip.get(), true));
  EXPECT_EQ(BitsHeld(chip.get()), held);
}

TEST(Tms5220Core, StopCodeEndsSpeechAfterTheRampDown) {
  Core chip(tms5220_create());
  lpctest::BitPacker p;
  p.Voiced(14, 30, lpctest::kVowelK);
  p.Voiced(14, 30, lpctest::kVowelK);
  p.Stop();
  tms5220_data_write(chip.get(), 0x60);
  Write(chip.get(), p.Bytes());
  const auto out = Process(chip.get(), 1200);
  // Frames of 200 samples after the 10 held back: two voiced, the ramp to 0.
  EXPECT_FALSE(AllZero(out, 10, 410));
  // 10 held samples and three frames of 200 end at 610; behind that nothing may sound.
  EXPECT_TRUE(AllZero(out, 611));
  EXPECT_EQ(chip->talking, 0);
  EXPECT_EQ(chip->speak_external, 0);
  // The interrupt line has to be read before the status, because reading the status lowers it.
  EXPECT_EQ(tms5220_int_read(chip.get()), 1);
  EXPECT_EQ(tms5220_status_read(chip.get()) & 0x80, 0);
  EXPECT_EQ(tms5220_int_read(chip.get()), 0);  // the status read lowered it
}

TEST(Tms5220Core, BufferLowTransitionRaisesTheInterruptAgain) {
  Core chip(tms5220_create());
  lpctest::BitPacker p;
  for (int f = 0; f < 3; ++f) p.Voiced(12, 30, lpctest::kVowelK);
  tms5220_data_write(chip.get(), 0x60);
  for (int i = 0; i < 15; ++i) tms5220_data_write(chip.get(), p.Bytes()[size_t(i)]);
  // Lowers the line first, so that the interrupt seen later can only come from the buffer running
  // low.
  tms5220_status_read(chip.get());
  EXPECT_EQ(tms5220_int_read(chip.get()), 0);
  EXPECT_EQ(chip->buffer_low, 0);
  EXPECT_EQ(tms5220_ready_read(chip.get()), 0);  // 16 bytes: not ready
  // The command takes one byte and two frames take 100 bits, so of 16 bytes 3 are left, the first
  // of them half used. 220 samples reach just past the start of the second frame.
  Process(chip.get(), 220);  // the command and two frames leave the FIFO
  EXPECT_EQ(chip->buffer_low, 1);
  EXPECT_EQ(tms5220_int_read(chip.get()), 1);
  EXPECT_EQ(tms5220_ready_read(chip.get()), 1);
}

TEST(Tms5220Core, AfterRunningOutTheNextByteIsACommand) {
  Core chip(tms5220_create());
  lpctest::BitPacker p;
  p.Voiced(12, 30, lpctest::kVowelK);
  p.Voiced(12, 30, lpctest::kVowelK);  // cut short below
  tms5220_data_write(chip.get(), 0x60);
  // 80 bits hold the first frame and 30 of the 50 bits of the second, so decoding runs dry in the
  // middle of a frame.
  for (int i = 0; i < 10; ++i) tms5220_data_write(chip.get(), p.Bytes()[size_t(i)]);
  Process(chip.get(), 1000);
  EXPECT_EQ(chip->speak_external, 0);
  EXPECT_EQ(tms5220_buffer_empty(chip.get()), 1);
  EXPECT_EQ(chip->fifo_count, 0);
  EXPECT_EQ(tms5220_int_read(chip.get()), 1);

  tms5220_data_write(chip.get(), 0x00);  // not speak external: dropped
  // A command takes effect when samples are processed, not at the write, so each one is followed
  // by a short run.
  Process(chip.get(), 10);
  EXPECT_EQ(chip->speak_external, 0);
  EXPECT_EQ(chip->fifo_count, 0);
  // The low four bits do not matter: 0x6F starts speak external just as 0x60 does.
  tms5220_data_write(chip.get(), 0x6F);
  Process(chip.get(), 10);
  EXPECT_EQ(chip->speak_external, 1);
}

TEST(Tms5220Core, InstancesAreIndependent) {
  Core a(tms5220_create()), b(tms5220_create());
  lpctest::BitPacker p;
  for (int f = 0; f < 3; ++f) p.Voiced(12, 30, lpctest::kVowelK);
  tms5220_data_write(a.get(), 0x60);
  Write(a.get(), p.Bytes());
  EXPECT_EQ(b->fifo_count, 0);
  EXPECT_FALSE(AllZero(Process(a.get(), 300)));
  EXPECT_TRUE(AllZero(Process(b.get(), 300)));
  EXPECT_EQ(tms5220_status_read(b.get()), 0x60);  // buffer low and empty
}

}  // namespace
