// YMZ280B core: key-on enable, ADPCM decoding and its loop, the end of a
// sample (status, interrupt, fade), key off, pan law, pitch, the memory
// port, long requests and independent instances.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "classic/sound/sound_core.h"
#include "classic/sound/ymz280b.h"
#include "core/sound_task.h"
#include "tests/classic/sound/ymz280b/adpcm_encoder.h"
#include "tests/sound/chips/signal.h"

namespace {

// Pitch number n stands for f = n + 1, so the tests that pass 255 get exactly one decoded sample
// per output and can index expected values directly.
constexpr uint32_t kClock = 16934400;  // master clock / 384 = 44,100 decoded samples a second at f = 256
constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
// These bits share register 4v + 1 with bit 8 of the pitch number, which Voice ORs into bit 0.
constexpr uint8_t kKey = 0x80, kLoop = 0x10;
constexpr uint8_t kAdpcm = 0x20, kPcm8 = 0x40, kPcm16 = 0x60;

// The chip takes plain function pointers with no user argument, so the callbacks record into
// globals; SetUp empties them so that no test sees another's calls.
std::vector<int> g_irq;
void record_irq(int state) { g_irq.push_back(state); }
std::vector<std::pair<uint32_t, uint8_t>> g_ram;
void record_ram(uint32_t address, uint8_t data) { g_ram.emplace_back(address, data); }

class Ymz280bCore : public ::testing::Test {
 protected:
  void SetUp() override {
    ssSoundTask::GetInstance().GetSettings().sampling_rate = kRate;
    // Tests fill this buffer before calling Start, which passes its pointer and size on as region
    // 0.
    memory_.assign(0x10000, 0);
    g_irq.clear();
    g_ram.clear();
  }
  // A test may already have called ReleaseAll itself; the second call then finds started_ empty.
  void TearDown() override { ReleaseAll(); }

  // Gives back every stream slot, then the blocks of the chip type.
  void ReleaseAll() {
    // The streams are unregistered while the chip pointers are still valid. Clearing started_
    // keeps a later call from using pointers whose blocks have been released.
    for (void* s : started_) chip_stream_unregister(CHIP_TYPE_YMZ280B, s);
    started_.clear();
    chip_mem_release_all(CHIP_TYPE_YMZ280B, nullptr);
  }

  // Context, region and chip index are set up before the start function runs. Start and reset are
  // both fetched through ymz280b_info, so a test begins with a chip that has been reset. That
  // reset already writes register 0x87 once and leaves an entry in g_ram.
  ymz280b_chip_state* Start(int index, const std::vector<uint8_t>& memory) {
    chip_start_context(kRate);
    chip_region_set(0, memory.data(), memory.size());
    chip_set_index(CHIP_TYPE_YMZ280B);
    sound_info_value v{};
    ymz280b_info(nullptr, SOUND_INFO_START, &v);
    const ymz280b_start_config cfg{0, &record_irq, nullptr, &record_ram};
    auto* chip = static_cast<ymz280b_chip_state*>(sound_info_get_fn<sound_start_fn>(v)(index, kClock, &cfg));
    EXPECT_NE(chip, nullptr);
    started_.push_back(chip);
    v = sound_info_value{};
    ymz280b_info(nullptr, SOUND_INFO_RESET, &v);
    sound_info_get_fn<sound_reset_fn>(v)(chip);
    return chip;
  }
  ymz280b_chip_state* Start() { return chip_ = Start(0, memory_); }

  // The first port latches a register number and the second writes to it. The latch outlives the
  // call, which the memory port test relies on for repeated reads and writes.
  static void Reg(ymz280b_chip_state* chip, uint8_t r, uint8_t value) {
    ymz280b_write_register_port(chip, r);
    ymz280b_write_data_port(chip, value);
  }
  void Reg(uint8_t r, uint8_t value) { Reg(chip_, r, value); }

  // Byte addresses of start, loop start, loop end and stop; full level,
  // centre pan; keyed with `key` (mode, loop and key bits) when not 0.
  static void Voice(ymz280b_chip_state* chip, int v, uint32_t start, uint32_t loop_start, uint32_t loop_end,
                    uint32_t stop, uint16_t number, uint8_t key) {
    // A voice's registers are four apart, and each address is split into high, middle and low
    // bytes at 0x20, 0x40 and 0x60. For voice 2 the stop address (k = 3) goes to 0x2B, 0x4B and
    // 0x6B.
    const uint8_t b = uint8_t(4 * v);
    const uint32_t addr[4] = {start, loop_start, loop_end, stop};
    for (int k = 0; k < 4; ++k) {
      Reg(chip, uint8_t(0x20 + b + k), uint8_t(addr[k] >> 16));
      Reg(chip, uint8_t(0x40 + b + k), uint8_t(addr[k] >> 8));
      Reg(chip, uint8_t(0x60 + b + k), uint8_t(addr[k]));
    }
    Reg(chip, uint8_t(b + 0), uint8_t(number));
    Reg(chip, uint8_t(b + 2), 0xFF);
    Reg(chip, uint8_t(b + 3), 0x08);
    // The key register comes last, so addresses, pitch, level and pan are in place when the voice
    // starts. With `key` 0 it is not written at all, and bit 8 of `number` is then dropped.
    if (key) Reg(chip, uint8_t(b + 1), uint8_t(key | (number >> 8)));
  }
  void Voice(int v, uint32_t start, uint32_t ls, uint32_t le, uint32_t stop, uint16_t number, uint8_t key) {
    Voice(chip_, v, start, ls, le, stop, number, key);
  }

  struct Out {
    std::vector<int32_t> left, right;
  };
  static Out Render(ymz280b_chip_state* chip, int frames) {
    // The nonzero fill makes any sample the update fails to write show up, even where silence is
    // expected.
    Out o{std::vector<int32_t>(size_t(frames), 0x5A5A), std::vector<int32_t>(size_t(frames), 0x5A5A)};
    int32_t* outs[2] = {o.left.data(), o.right.data()};
    ymz280b_update(chip, 0, outs, frames);
    return o;
  }
  Out Render(int frames) { return Render(chip_, frames); }

  // 16-bit samples are stored high byte first.
  void PutPcm16(uint32_t byte, int16_t value) {
    memory_[byte] = uint8_t(uint16_t(value) >> 8);
    memory_[byte + 1] = uint8_t(value);
  }

  std::vector<uint8_t> memory_;
  std::vector<void*> started_;
  ymz280b_chip_state* chip_ = nullptr;
};

bool AllZero(const std::vector<int32_t>& v) {
  for (int32_t x : v)
    if (x) return false;
  return true;
}

TEST_F(Ymz280bCore, KeyOnWaitsForKeyOnEnableAndOnlyLoopingVoicesResume) {
  for (int i = 0; i < 0x1000; ++i) memory_[i] = 0x40;
  Start();
  Reg(0xFF, 0x00);  // key-on disabled
  Voice(0, 0, 0, 0x800, 0x1000, 255, kPcm8 | kLoop | kKey);
  Voice(1, 0, 0, 0x800, 0x1000, 255, kPcm8 | kKey);
  EXPECT_FALSE(chip_->voices[0].playing);
  EXPECT_FALSE(chip_->voices[1].playing);
  EXPECT_TRUE(AllZero(Render(100).left));

  // Enabling key-on starts voice 0, whose key and loop bits were written earlier, without a new
  // key write. Voice 1 was keyed without the loop bit and stays stopped.
  Reg(0xFF, 0x80);
  EXPECT_TRUE(chip_->voices[0].playing);
  EXPECT_FALSE(chip_->voices[1].playing);
  EXPECT_FALSE(AllZero(Render(100).left));

  Reg(0xFF, 0x00);  // clearing the enable stops everything
  EXPECT_FALSE(chip_->voices[0].playing);
}

TEST_F(Ymz280bCore, AdpcmDecodesAndLoopRestartsFromSavedState) {
  std::vector<int> pcm;
  for (int i = 0; i < 400; ++i) pcm.push_back(int(8000 * std::sin(2 * kPi * i / 50.0)));
  std::vector<int> decoded;
  const auto bytes = ymztest::EncodeAdpcm(pcm, &decoded);
  // 400 nibbles pack into 200 bytes, hence the stop address of 200 below.
  std::copy(bytes.begin(), bytes.end(), memory_.begin());
  Start();
  Reg(0xFF, 0x80);
  // Nibbles 0-299 once, then 100-299 again and again.
  Voice(0, 0, 50, 150, 200, 255, kAdpcm | kLoop | kKey);
  const Out o = Render(1000);
  // One decoded sample per output, played one output late.
  for (int i = 1; i < 300; ++i) ASSERT_EQ(o.left[i], 255 * decoded[size_t(i - 1)] / 256) << i;
  // The loop is 200 nibbles long, so each output equals the one 200 earlier. Output 301 is the
  // first after the jump and must equal output 101, which holds only if the decoder's signal and
  // step return to their values at nibble 100.
  for (int i = 301; i < 1000; ++i) ASSERT_EQ(o.left[i], o.left[i - 200]) << i;
  EXPECT_EQ(chip_->voices[0].loop_count, 4u);  // back at 300, 500, 700 and 900
  EXPECT_TRUE(chip_->voices[0].playing);
}

TEST_F(Ymz280bCore, EndSetsStatusRaisesInterruptAndStatusReadClearsBoth) {
  for (int i = 0; i < 100; ++i) memory_[i] = 0x30;
  Start();
  // Bit 2 lets voice 2 raise the interrupt.
  Reg(0xFE, 0x04);
  Reg(0xFF, 0x90);  // key-on and interrupt enable
  Voice(2, 0, 0, 0, 100, 255, kPcm8 | kKey);
  Render(200);
  EXPECT_FALSE(chip_->voices[2].playing);
  EXPECT_EQ(g_irq, std::vector<int>({1}));
  ymz280b_write_register_port(chip_, 0xFE);
  EXPECT_EQ(ymz280b_read_status_port(chip_), 0x04);
  EXPECT_EQ(g_irq, std::vector<int>({1, 0}));
  // The first read cleared the status and dropped the interrupt line; a second read finds nothing
  // and must not call the callback again.
  EXPECT_EQ(ymz280b_read_status_port(chip_), 0x00);
  EXPECT_EQ(g_irq.size(), 2u);
}

TEST_F(Ymz280bCore, EndOfSampleFadesBy15Over16PerDecodedSample) {
  for (uint32_t i = 0; i < 100; ++i) PutPcm16(2 * i, 16000);
  Start();
  Reg(0xFF, 0x80);
  Voice(0, 0, 0, 0, 200, 255, kPcm16 | kKey);
  const Out o = Render(300);
  for (int i = 1; i <= 100; ++i) ASSERT_EQ(o.left[i], 255 * 16000 / 256) << i;
  int t = 16000;
  for (int i = 101; i < 300; ++i) {
    // The fade works on the decoded sample, before the gain, and rounds down each time: 16000,
    // 15000, 14062. Output 101 is therefore 255 * 15000 / 256 = 14941.
    t = (t * 15) >> 4;
    ASSERT_EQ(o.left[i], 255 * t / 256) << i;
  }
}

TEST_F(Ymz280bCore, KeyOffRampsToZeroThenTheVoiceIsSkipped) {
  for (uint32_t i = 0; i < 0x400; ++i) PutPcm16(2 * i, 16000);
  Start();
  Reg(0xFF, 0x80);
  Voice(0, 0, 0, 0x800, 0x800, 63, kPcm16 | kLoop | kKey);  // a quarter sample per output
  const Out before = Render(100);
  const int32_t held = before.left.back();
  EXPECT_EQ(held, 255 * 16000 / 256);
  Reg(0x01, kPcm16 | kLoop);  // key off
  const Out after = Render(100);
  int32_t prev = held;
  for (int i = 0; i < 100; ++i) {
    ASSERT_LE(after.left[i], prev) << i;
    // With four outputs per decoded sample, a fall from 15937 to 0 takes steps of about a quarter;
    // the bound is 3984 + 1, the 1 allowing for rounding.
    ASSERT_LE(prev - after.left[i], held / 4 + 1) << i;  // no step larger than one interpolation step
    prev = after.left[i];
  }
  EXPECT_EQ(after.left.back(), 0);
  Render(10);
  // The position stays at this value through the extra render, which shows that the silent voice
  // is no longer stepped.
  EXPECT_EQ(chip_->voices[0].output_pos, YMZ280B_FRAC_ONE);
}

TEST_F(Ymz280bCore, PanLaw) {
  for (uint32_t i = 0; i < 0x100; ++i) memory_[i] = 0x40;
  Start();
  Reg(0xFF, 0x80);
  // Pan 8 is the centre. Below it the right gain is 255 * (pan - 1) / 7, so pan 2 gives 36 and pan
  // 7 gives 218; above it the left gain is 255 * (15 - pan) / 7. Pan 0 acts like pan 1.
  const struct {
    uint8_t pan;
    int left, right;
  } cases[] = {{0, 255, 0}, {1, 255, 0}, {2, 255, 36}, {7, 255, 218}, {8, 255, 255}, {9, 218, 255}, {15, 0, 255}};
  for (const auto& c : cases) {
    Voice(0, 0, 0, 0x100, 0x100, 255, kPcm8 | kLoop | kKey);
    Reg(0x03, c.pan);
    EXPECT_EQ(chip_->voices[0].left_gain, c.left) << int(c.pan);
    EXPECT_EQ(chip_->voices[0].right_gain, c.right) << int(c.pan);
    const Out o = Render(64);
    // An 8-bit sample of 0x40 counts as 0x4000, so a gain of 36 gives 2304.
    EXPECT_EQ(o.right[63], c.right * 0x4000 / 256) << int(c.pan);
    EXPECT_EQ(o.left[63], c.left * 0x4000 / 256) << int(c.pan);
  }
}

TEST_F(Ymz280bCore, PitchPlays44100TimesFOver256SamplesPerSecond) {
  constexpr int kPeriod = 64;
  // Eight whole periods fill the loop of 1024 bytes, so the sine joins without a jump that would
  // disturb the measured peak.
  for (uint32_t i = 0; i < 8 * kPeriod; ++i) PutPcm16(2 * i, int16_t(12000 * std::sin(2 * kPi * i / kPeriod)));
  Start();
  Reg(0xFF, 0x80);
  for (const uint16_t number : {127, 255, 383}) {
    Voice(0, 0, 0, 16 * kPeriod, 16 * kPeriod, number, kPcm16 | kLoop | kKey);
    const double f = number + 1;
    // A step of 16384 is one decoded sample per output; numbers 127, 255 and 383 give 8192, 16384
    // and 24576.
    EXPECT_EQ(chip_->voices[0].output_step, uint32_t(44100.0 * f / 256 * 16384 / kRate));
    const Out o = Render(65536);
    const std::vector<double> x(o.left.begin(), o.left.end());
    EXPECT_NEAR(sigtest::PeakFrequency(x, kRate), 44100.0 * f / 256 / kPeriod, 1.0) << number;
    Reg(0x01, kPcm16);  // key off before the next case
    Render(16);
  }
  // ADPCM takes only the low 8 bits of the pitch number.
  Voice(1, 0, 0, 0x100, 0x100, 0x17F, kAdpcm | kKey);
  // 0x17F is cut to 0x7F, so f is 128 and the step is half a sample; with bit 8 kept it would be
  // 24576.
  EXPECT_EQ(chip_->voices[1].output_step, 8192u);
}

TEST_F(Ymz280bCore, MemoryPortReadsWithAutoIncrementAndRamWritesReachTheCallback) {
  // Neighbouring bytes differ, so a wrong increment shows, and bytes 0 and 0xFFFF are nonzero, so
  // they can be told from the 0 read beyond the memory.
  for (int i = 0; i < 0x10000; ++i) memory_[size_t(i)] = uint8_t(i * 7 + 3);
  Start();
  EXPECT_EQ(g_ram.size(), 1u);  // the reset's write of register 0x87
  g_ram.clear();
  Reg(0x84, 0x00);
  Reg(0x85, 0x01);
  Reg(0x86, 0x02);  // register 0x86 stays latched
  EXPECT_EQ(ymz280b_read_status_port(chip_), memory_[0x102]);
  EXPECT_EQ(ymz280b_read_status_port(chip_), memory_[0x103]);
  EXPECT_EQ(ymz280b_read_status_port(chip_), memory_[0x104]);
  // Register 0x84 still holds 0, so the address becomes 0x00FFFF.
  Reg(0x85, 0xFF);
  Reg(0x86, 0xFF);  // last byte of the memory, then beyond it
  EXPECT_EQ(ymz280b_read_status_port(chip_), memory_[0xFFFF]);
  EXPECT_EQ(ymz280b_read_status_port(chip_), 0);
  Reg(0x84, 0xFF);
  Reg(0x85, 0xFF);
  Reg(0x86, 0xFF);  // 0xFFFFFF wraps to 0
  EXPECT_EQ(ymz280b_read_status_port(chip_), 0);
  EXPECT_EQ(ymz280b_read_status_port(chip_), memory_[0]);
  // Reads and writes share one address counter: the read of byte 0 left it at 1, where the first
  // write lands. The second write uses the data port alone, as 0x87 is still latched.
  Reg(0x87, 0xAB);
  ymz280b_write_data_port(chip_, 0xCD);
  EXPECT_EQ(g_ram, (std::vector<std::pair<uint32_t, uint8_t>>{{0x000001, 0xAB}, {0x000002, 0xCD}}));
}

TEST_F(Ymz280bCore, LongRequestsAtHighPitchMatchShortOnes) {
  for (size_t i = 0; i < 0x4000; ++i) memory_[i] = uint8_t(i * 37 + (i >> 5));
  std::vector<int32_t> whole, sliced;
  for (const bool in_one : {true, false}) {
    ymz280b_chip_state* chip = Start(0, memory_);
    Reg(chip, 0xFF, 0x80);
    // Number 511 plays two decoded samples per output, so 30000 outputs use 60000 samples and
    // carry each voice around the 0x4000-byte loop several times. The staggered starts put the
    // wraps at different moments.
    for (int v = 0; v < 8; ++v) Voice(chip, v, 0x400 * uint32_t(v), 0, 0x4000, 0x4000, 511, kPcm8 | kLoop | kKey);
    std::vector<int32_t>& out = in_one ? whole : sliced;
    if (in_one) {
      out = Render(chip, 30000).left;
    } else {
      for (int done = 0; done < 30000; done += 750) {
        const auto part = Render(chip, 750).left;
        out.insert(out.end(), part.begin(), part.end());
      }
    }
    // The next pass starts index 0 again, so the first chip is released here.
    ReleaseAll();
  }
  EXPECT_EQ(whole, sliced);
}

TEST_F(Ymz280bCore, InstancesKeepTheirOwnStateAndPortZeroReachesIndexZero) {
  for (int i = 0; i < 0x100; ++i) memory_[size_t(i)] = 0x40;
  std::vector<uint8_t> other(0x100, 0xC0);
  ymz280b_chip_state* one = Start(1, other);  // started first, index 1
  ymz280b_chip_state* zero = Start(0, memory_);
  Reg(one, 0xFF, 0x80);
  Voice(one, 0, 0, 0, 0x100, 0x100, 255, kPcm8 | kLoop | kKey);
  EXPECT_FALSE(zero->voices[0].playing);
  EXPECT_TRUE(AllZero(Render(zero, 64).left));
  // The sign tells the two memories apart: 0xC0 plays as -0x4000 and gives -16320, where 0x40
  // would give +16320.
  EXPECT_EQ(Render(one, 64).left[63], 255 * -0x4000 / 256);

  // The port 0 functions must reach the chip with index 0, not the one started first; register 2
  // is voice 0's level, which Voice set to 0xFF on the other chip.
  ymz280b_write_register_port_0(0x02);
  ymz280b_write_data_port_0(0x42);
  EXPECT_EQ(zero->voices[0].level, 0x42);
  EXPECT_EQ(one->voices[0].level, 0xFF);
}

}  // namespace
