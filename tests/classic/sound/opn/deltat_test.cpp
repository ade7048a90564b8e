#include "classic/sound/deltat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/deltat_encoder.h"

namespace {

using deltat_test::Predictor;

// The shared test encoder, in the ints these tests compare.
std::vector<uint8_t> Encode(const std::vector<int>& pcm, std::vector<int>* decoded) {
  deltat_test::Encoded e = deltat_test::Encode(std::vector<int32_t>(pcm.begin(), pcm.end()));
  // An odd count was padded with one code: only the samples' own values.
  decoded->insert(decoded->end(), e.decoded.begin(), e.decoded.begin() + std::ptrdiff_t(pcm.size()));
  return e.bytes;
}

struct StatusLog {
  uint8_t flags = 0;
  int brdy_sets = 0, eos_sets = 0;
  static void Set(void* p, uint8_t bits) {
    auto* s = static_cast<StatusLog*>(p);
    s->flags |= bits;
    s->brdy_sets += (bits & 0x08) != 0;
    s->eos_sets += (bits & 0x04) != 0;
  }
  static void Reset(void* p, uint8_t bits) { static_cast<StatusLog*>(p)->flags &= uint8_t(~bits); }
};

// A unit as the YM2608 wires it, with freqbase 2 so that delta-N 0x8000
// decodes exactly one nibble per output sample.
class DeltaT : public ::testing::Test {
 protected:
  void SetUp() override { Attach(0x40000); }
  void Attach(size_t size, size_t guard = 0) {
    backing_.assign(size + guard, 0xEE);
    std::fill(backing_.begin(), backing_.begin() + long(size), 0);
    dt_ = deltat_state{};
    dt_.memory = backing_.data();
    dt_.memory_size = uint32_t(size);
    dt_.output_pointer = out_;
    dt_.freqbase = 2.0;
    dt_.portshift = 5;
    dt_.output_range = 1 << 23;
    dt_.status_set = StatusLog::Set;
    dt_.status_reset = StatusLog::Reset;
    dt_.status_chip = &log_;
    dt_.eos_bit = 0x04;
    dt_.brdy_bit = 0x08;
    dt_.zero_bit = 0x10;
    deltat_adpcm_reset(&dt_, 3, DELTAT_EMULATION_MODE_NORMAL);
  }
  void W(int r, int v) { deltat_adpcm_write(&dt_, r, v); }
  // Start, end and limit in units of the current address shift (4 bytes
  // for ROM-type memory after reset).
  void Range(int start, int end, int limit = 0xFFFF) {
    W(2, start & 0xFF); W(3, start >> 8);
    W(4, end & 0xFF); W(5, end >> 8);
    W(12, limit & 0xFF); W(13, limit >> 8);
  }
  int32_t Sample() {
    out_[1] = out_[2] = out_[3] = 0;
    if (dt_.portstate & 0x80) deltat_adpcm_calc(&dt_);
    return out_[3];
  }
  void Load(const std::vector<uint8_t>& bytes, uint32_t at = 0) {
    std::copy(bytes.begin(), bytes.end(), backing_.begin() + at);
  }

  std::vector<uint8_t> backing_;
  int32_t out_[4] = {};
  StatusLog log_;
  deltat_state dt_{};
};

TEST_F(DeltaT, ResetLeavesTheUnitIdleWithBrdy) {
  EXPECT_EQ(dt_.portstate, 0);
  EXPECT_EQ(dt_.adpcmd, 127);
  EXPECT_EQ(dt_.limit, 0xFFFFFFFFu);
  EXPECT_EQ(dt_.reg[12], 0xFF);
  EXPECT_EQ(log_.flags, 0x08);
  EXPECT_EQ(dt_.pan, &out_[3]);
}

TEST_F(DeltaT, EncodedStreamDecodesToThePredictorValues) {
  std::vector<int> pcm;
  for (int i = 0; i < 256; ++i) pcm.push_back(int(12000 * std::sin(i * 0.11) + 5000 * std::sin(i * 0.53)));
  std::vector<int> want;
  Load(Encode(pcm, &want));  // 128 bytes = 32 units of 4 bytes
  Range(0, 32);
  W(9, 0x00); W(10, 0x80);  // one nibble per sample
  W(11, 0x01);              // level 1: output = decoded value
  W(0, 0xA0);
  // Output n interpolates to the value before the nibble of sample n.
  int prev = 0;
  for (size_t n = 0; n < pcm.size(); ++n) {
    ASSERT_EQ(Sample(), prev) << n;
    prev = want[n];
    EXPECT_EQ(dt_.acc, want[n]) << n;
  }
  // the encoder follows the signal closely
  double err = 0;
  for (size_t n = 0; n < pcm.size(); ++n) err += std::abs(want[n] - pcm[n]);
  EXPECT_LT(err / double(pcm.size()), 1500);
}

TEST_F(DeltaT, PlaybackStopsAtTheEndWithEosAndNoOutput) {
  std::vector<uint8_t> ones(64, 0x77);
  Load(ones);
  Range(0, 3);  // end byte 15: stops when the nibble address reaches 30
  W(9, 0x00); W(10, 0x80);
  W(11, 0xFF);
  W(0, 0xA0);
  EXPECT_EQ(dt_.busy, 1);
  int n = 0;
  int32_t last = 0;
  while (dt_.busy && n < 100) {
    last = Sample();
    if (dt_.busy && n > 0) {
      EXPECT_GT(last, 0) << n;
    }
    ++n;
  }
  EXPECT_EQ(n, 31);
  EXPECT_EQ(last, 0);
  EXPECT_EQ(dt_.portstate, 0);
  EXPECT_EQ(log_.flags & 0x04, 0x04);
  EXPECT_EQ(Sample(), 0);
}

TEST_F(DeltaT, RepeatRestartsWithThePredictorReset) {
  std::vector<int> want;
  std::vector<int> pcm;
  for (int i = 0; i < 64; ++i) pcm.push_back(i * 300 - 9000);
  Load(Encode(pcm, &want), 64);  // starts at unit 16
  Range(16, 23);                 // bytes 64-95: 62 nibbles before the end address
  W(9, 0x00); W(10, 0x80);
  W(11, 0x01);
  W(0, 0xB0);
  std::vector<int32_t> first, second;
  for (int i = 0; i < 62; ++i) first.push_back(Sample());
  for (int i = 0; i < 62; ++i) second.push_back(Sample());
  EXPECT_EQ(dt_.busy, 1);
  EXPECT_EQ(log_.flags & 0x04, 0);
  // The second pass decodes the same values; its first output is the value
  // held from the first pass's last nibble before the restart zeroed it.
  EXPECT_EQ(std::vector<int32_t>(first.begin() + 2, first.end()),
            std::vector<int32_t>(second.begin() + 2, second.end()));
  EXPECT_EQ(dt_.acc, want[61]);
}

TEST_F(DeltaT, LimitWrapsTheAddressToZero) {
  W(0, 0x01);
  Range(1, 0xFFFF, 1);  // limit byte 7: wraps after the nibble address 13
  W(9, 0x00); W(10, 0x80);
  W(0, 0xA0);
  EXPECT_EQ(dt_.now_addr, 8u);
  for (int i = 0; i < 6; ++i) Sample();
  EXPECT_EQ(dt_.now_addr, 14u);
  Sample();
  EXPECT_EQ(dt_.now_addr, 1u);
}

TEST_F(DeltaT, MemoryWriteAndReadThroughTheDataRegister) {
  Range(2, 3);  // bytes 8-15; EOS when the address reaches the end byte 15
  W(0, 0x60);
  for (int i = 0; i < 10; ++i) {
    W(8, 0xA0 + i);
    EXPECT_EQ((log_.flags & 0x04) != 0, i >= 6) << i;  // raised on the 7th byte only
  }
  EXPECT_EQ(log_.eos_sets, 1);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(backing_[size_t(8 + i)], 0xA0 + i);  // continues past the end

  log_.flags = 0;
  W(0, 0x20);
  EXPECT_EQ(deltat_adpcm_read(&dt_), 0);
  EXPECT_EQ(deltat_adpcm_read(&dt_), 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(deltat_adpcm_read(&dt_), 0xA0 + i);
  EXPECT_EQ(log_.flags & 0x0C, 0x0C);
  W(0, 0x00);
  EXPECT_EQ(deltat_adpcm_read(&dt_), 0);  // not in memory-read mode
}

TEST_F(DeltaT, AddressesStayInsideTheGivenMemory) {
  Attach(256, 64);
  Range(0, 0x100);  // end beyond the memory
  W(0, 0xA0);
  EXPECT_EQ(dt_.end, 255u);  // lowered to the last byte
  EXPECT_EQ(dt_.busy, 1);
  Range(0x100, 0x200);  // start beyond it: refused
  W(0, 0xA0);
  EXPECT_EQ(dt_.busy, 0);
  EXPECT_EQ(dt_.portstate, 0);

  // Transfers through register 8 do not stop at the end address.
  Range(60, 0xFFFF);
  W(0, 0x60);
  for (int i = 0; i < 40; ++i) W(8, 0x55);
  for (size_t i = 256; i < backing_.size(); ++i) EXPECT_EQ(backing_[i], 0xEE) << i;
  W(0, 0x20);
  deltat_adpcm_read(&dt_);
  deltat_adpcm_read(&dt_);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(deltat_adpcm_read(&dt_), 0x55);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(deltat_adpcm_read(&dt_), 0) << i;  // beyond the memory

  // An end moved past the memory while playing reads nothing from outside.
  Range(60, 0x7FFF);
  W(9, 0x00); W(10, 0x80); W(11, 0xFF);
  W(0, 0xA0);
  Range(60, 0x7FFF);  // end register rewritten after the start check
  for (int i = 0; i < 64; ++i) Sample();
  EXPECT_EQ(dt_.busy, 1);
  EXPECT_GT(dt_.now_addr, 512u);

  Attach(0);
  dt_.memory = nullptr;
  W(0, 0xA0);
  EXPECT_EQ(dt_.busy, 0);
}

TEST_F(DeltaT, LevelChangeRescalesTheHeldOutput) {
  std::vector<uint8_t> ones(64, 0x77);
  Load(ones);
  Range(0, 15);
  W(9, 0x00); W(10, 0x80);
  W(11, 0x80);
  W(0, 0xA0);
  for (int i = 0; i < 8; ++i) Sample();
  const int32_t held = dt_.adpcml;
  ASSERT_NE(held, 0);
  W(11, 0x40);
  EXPECT_EQ(dt_.volume, 0x40);
  EXPECT_EQ(dt_.adpcml, held / 2);
}

TEST_F(DeltaT, BitPlaneLayoutAndShiftFollowControl2) {
  Range(1, 1);
  EXPECT_EQ(dt_.start, 4u);  // ROM type: 4-byte units
  W(1, 0x02);                // 1-bit DRAM: 32-byte units, bit planes
  EXPECT_EQ(dt_.start, 32u);
  EXPECT_EQ(dt_.end, 63u);
  EXPECT_EQ(dt_.limit, (0xFFFFu << 5) + 31);
  W(0, 0x60);
  W(8, 0x81);  // data byte 32: bit k in plane k, bit 0 of offset 4
  EXPECT_EQ(backing_[0 * 0x8000 + 4], 0x01);
  EXPECT_EQ(backing_[7 * 0x8000 + 4], 0x01);
  EXPECT_EQ(backing_[3 * 0x8000 + 4], 0x00);
  EXPECT_EQ(backing_[32], 0x00);
  W(0, 0x20);
  deltat_adpcm_read(&dt_);
  deltat_adpcm_read(&dt_);
  EXPECT_EQ(deltat_adpcm_read(&dt_), 0x81);
  W(1, 0x00);  // back to plain ROM layout
  EXPECT_EQ(dt_.start, 4u);
}

TEST_F(DeltaT, CpuFedPlaybackTakesOneByteEveryTwoNibbles) {
  W(9, 0x00); W(10, 0x80);
  W(11, 0x01);
  W(0, 0x80);
  log_.brdy_sets = 0;
  W(8, 0x70);
  EXPECT_EQ(log_.flags & 0x08, 0);  // BRDY falls when the byte is written
  Sample();  // high nibble of the initial 0
  Sample();  // low nibble; the written byte is taken
  EXPECT_EQ(log_.brdy_sets, 1);
  Sample();  // high nibble 7 of 0x70
  Predictor p;
  p.Decode(0);
  p.Decode(0);
  EXPECT_EQ(dt_.acc, p.Decode(7));
}

}  // namespace
