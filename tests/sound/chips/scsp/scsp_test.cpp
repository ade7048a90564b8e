// ssSCSP: rate conversion, register mirror and channel display, the memory
// size bit, the register pointer, and the two core instances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/sound_task.h"
#include "sound/chips/scsp.h"

namespace {

// 512 x 44100, so the chip's own rate is 44100 Hz.
constexpr uint32_t kClock = 22579200;
constexpr uint32_t kRamBytes = 512 * 1024;

// The callback is a plain function that gets only the level, so the levels have to be collected in
// a global. A test must clear it before use.
std::vector<int> irq_levels;
void record_irq(int level) { irq_levels.push_back(level); }

struct Board {
  // The chip works on this buffer directly: tests change it after Init and hear the change.
  // Declared before chip, it outlives it.
  std::vector<uint16_t> ram = std::vector<uint16_t>(kRamBytes / 2, 0);
  std::unique_ptr<ssSCSP> chip;

  explicit Board(int rate, scsp_irq_fn irq = nullptr) {
    ssSoundTask::GetInstance().GetSettings().sampling_rate = rate;
    chip = std::make_unique<ssSCSP>();
    ok = chip->Init(kClock, rate, ram.data(), kRamBytes, irq);
  }
  // Slot 0 plays the RAM from 0 in a forward loop, direct to both sides, so
  // chip sample n is RAM word n.
  void PlayRamp() {
    // Neighbouring words differ by 37, more than the 32 that the output shift removes. Each frame
    // therefore differs from the one before, and a slip of one sample cannot go unseen.
    for (int i = 0; i < 4096; ++i) ram[size_t(i)] = uint16_t(int16_t((i * 37) % 4000 - 2000));
    Write(0x0C, 0x0100);  // direct
    Write(0x16, 0xE000);  // direct send 7, centre
    Write(0x06, 4096);    // loop end
    // This write starts the slot, so it must follow the others.
    Write(0x00, 0x1820);  // key on, execute, loop mode 1
  }
  // Set bits in mask are the bits left untouched: 0 writes the whole word, 0xFF00 only the low
  // byte and 0x00FF only the high byte.
  void Write(uint32_t address, uint16_t data, uint16_t mask = 0) {
    // Each instance has its own entry point, so the call has to match the one this object holds.
    if (chip->GetInstance() == 1)
      chip->Write1(address, data, mask);
    else
      chip->Write0(address, data, mask);
  }
  std::vector<int32_t> Render(unsigned frames) {
    // A fill that no expected sample equals, so frames left unwritten are noticed.
    std::vector<int32_t> out(2 * size_t(frames), 0x55555555);
    void* outs[1] = {out.data()};
    chip->Render(outs, frames, 1);
    return out;
  }
  // The token points at the core's state, which lets tests look at slots directly.
  scsp_chip_state* Core() { return static_cast<scsp_chip_state*>(chip->GetToken()); }
  // The initializer runs before the constructor's body, so it does not undo the result of Init
  // stored there.
  bool ok = false;
};

int16_t Word(const Board& b, int i) { return int16_t(b.ram[size_t(i)]); }

// What the output makes of the core's sum: the 32 slots' headroom (one slot
// at full level reaches 1/32 of full scale), saturated to 16 bits.
int32_t Heard(int32_t sum) { return std::clamp(sum >> ssSCSP::kHeadroomShift, -32768, 32767); }

TEST(SCSP, AtTheChipRateEachFrameIsOneChipSample) {
  Board b(44100);
  ASSERT_TRUE(b.ok);
  b.PlayRamp();
  const auto out = b.Render(200);
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(out[2 * size_t(i)], Heard(Word(b, i))) << i;
    ASSERT_EQ(out[2 * size_t(i) + 1], Heard(Word(b, i))) << i;
  }
}

TEST(SCSP, OneFullScaleSlotAtFullLevelIsAThirtySecondOfFullScale) {
  Board b(44100);
  ASSERT_TRUE(b.ok);
  b.PlayRamp();
  // The ramp is replaced after key on, which works because the slot reads RAM while rendering. The
  // alternating extremes come out as 1023 and -1024.
  for (int i = 0; i < 4096; ++i) b.ram[size_t(i)] = uint16_t(i % 2 ? 0x8000 : 0x7FFF);
  const auto out = b.Render(64);
  EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0x7FFF >> 5);
  EXPECT_EQ(*std::min_element(out.begin(), out.end()), -0x8000 >> 5);
}

TEST(SCSP, AtHalfTheChipRateEachFrameAveragesTwoChipSamples) {
  Board b(22050);
  b.PlayRamp();
  const auto out = b.Render(100);
  for (int i = 0; i < 100; ++i) {
    const float mean = (float(Word(b, 2 * i)) + float(Word(b, 2 * i + 1))) / 2.0f;
    // The cast drops the fraction towards zero before the shift. For words 0 and 1 the mean of
    // -2000 and -1963 is -1981.5, cut to -1981, and >> 5 gives -62.
    ASSERT_EQ(out[2 * size_t(i)], Heard(int32_t(mean))) << i;
  }
}

TEST(SCSP, HigherRatesPullTheChipAtItsOwnRate) {
  Board b(48000);
  b.PlayRamp();
  // The loop end moves out of reach, since a wrap at 4096 would spoil the count of samples played.
  b.Write(0x06, 0xFFFF);
  b.Render(48000);
  // One second of output must consume one second of chip samples, 44100 and not 48000. The slot
  // position has 12 fraction bits, which the shift removes.
  EXPECT_NEAR(double(b.Core()->slots[0].current >> 12), 44100.0, 2.0);
}

TEST(SCSP, KeyDisplayFollowsTheWrittenHighByteOnly) {
  Board b(44100);
  ssChannelInfo* info = b.chip->GetChannelInfo(2);
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->name, "YMF292 #2");
  EXPECT_EQ(b.chip->GetChannelInfo(32), nullptr);

  // Only the key bit 0x0800 is set, without the execute bit 0x1000, and the display still shows
  // the key on.
  b.Write(2 * 0x20, 0x0800);
  EXPECT_EQ(info->status, 255);
  b.Write(2 * 0x20, 0x0000, 0xFF00);  // only the low byte written
  EXPECT_EQ(info->status, 255);
  b.Write(2 * 0x20, 0x0000, 0x00FF);
  // Key off leaves just the event flag in the status.
  EXPECT_EQ(info->status, ssChannelInfo::kKeyOnEvent);
}

TEST(SCSP, TotalLevelWriteSetsTheChannelLevels) {
  Board b(44100);
  ssChannelInfo* info = b.chip->GetChannelInfo(4);
  b.Write(4 * 0x20 + 0x0C, 0x0040);
  // The low byte is shown as it is, up to 127: 0x40 shows 64 and 0xC8, which is 200, shows 127.
  EXPECT_EQ(info->levels[0], 64);
  EXPECT_EQ(info->levels[1], 64);
  b.Write(4 * 0x20 + 0x0C, 0x00C8);
  EXPECT_EQ(info->levels[0], 127);
  b.Write(4 * 0x20 + 0x0C, 0x0010, 0x00FF);  // the level byte not written
  EXPECT_EQ(info->levels[0], 127);
}

TEST(SCSP, MirrorHoldsWrittenBytesBigEndian) {
  Board b(44100);
  const struct {
    uint16_t data, mask;
    uint8_t high, low;
  } cases[] = {
      {0x1234, 0x0000, 0x12, 0x34},
      {0xAB00, 0x00FF, 0xAB, 0x34},  // high byte only
      {0x00CD, 0xFF00, 0xAB, 0xCD},  // low byte only
      {0x9999, 0x0F0F, 0xAB, 0xCD},  // other masks store nothing
  };
  // The rows run on one address without a reset, so each expectation includes bytes kept from
  // earlier rows: 0x34 survives the second write and 0xAB the third.
  for (const auto& c : cases) {
    b.Write(0x402, c.data, c.mask);
    uint8_t bytes[2];
    ASSERT_EQ(b.chip->DumpRegisters(bytes, 2, 0x402), 2);
    EXPECT_EQ(bytes[0], c.high) << std::hex << c.data;
    EXPECT_EQ(bytes[1], c.low) << std::hex << c.data;
  }
  uint8_t tail[8];
  EXPECT_EQ(b.chip->DumpRegisters(tail, 8, 4092), 4);
  EXPECT_EQ(b.chip->DumpRegisters(tail, 8, 4096), 0);
  EXPECT_EQ(b.chip->GetRegisterAreaSize(), 4096);
}

TEST(SCSP, MemorySizeBitFollowsRegister400) {
  Board b(44100);
  EXPECT_EQ(b.chip->GetMemorySizeBit(), 0);
  b.Write(0x400, 0x0200);
  EXPECT_EQ(b.chip->GetMemorySizeBit(), 1);
  // Bit 9 lies in the high byte, which this mask protects.
  b.Write(0x400, 0x0000, 0xFF00);  // low byte: bit 9 stays
  EXPECT_EQ(b.chip->GetMemorySizeBit(), 1);
  b.Write(0x400, 0x000F);
  EXPECT_EQ(b.chip->GetMemorySizeBit(), 0);
}

TEST(SCSP, RegisterPointerWrapsToTheMirror) {
  Board b(44100);
  uint8_t* start = b.chip->GetRegisterPointer(0);
  // An offset past the end gives the start of the mirror, not the remainder: 5000 - 4096 = 904 is
  // not added.
  EXPECT_EQ(b.chip->GetRegisterPointer(5000), start);
  EXPECT_EQ(b.chip->GetRegisterPointer(4096), start);
  EXPECT_EQ(b.chip->GetRegisterPointer(0x402), start + 0x402);
  b.Write(0x402, 0x1234);
  EXPECT_EQ(b.chip->GetRegisterPointer(0x403)[0], 0x34);
}

TEST(SCSP, TwoObjectsHoldInstancesZeroAndOneAThirdGetsNone) {
  Board first(44100), second(44100);
  EXPECT_EQ(first.chip->GetInstance(), 0);
  EXPECT_EQ(second.chip->GetInstance(), 1);
  Board third(44100);
  EXPECT_FALSE(third.ok);
  EXPECT_EQ(third.chip->GetInstance(), -1);
  // Without a core, Render still has to overwrite the buffer with zeros.
  EXPECT_EQ(third.Render(4), (std::vector<int32_t>(8, 0)));

  // Each object reaches its own core through Read0 / Read1.
  first.Write(0x20 + 0x12, 0x1111);
  second.Write(0x20 + 0x12, 0x2222);
  EXPECT_EQ(first.chip->Read0(0x32, 0), 0x1111);
  EXPECT_EQ(second.chip->Read1(0x32, 0), 0x2222);
}

TEST(SCSP, SecondInstancePlaysOnAfterTheFirstIsDeleted) {
  auto first = std::make_unique<Board>(44100);
  Board second(44100);
  ASSERT_EQ(second.chip->GetInstance(), 1);
  second.PlayRamp();
  // This frees instance 0 while the second object stays on instance 1, and its note must neither
  // stop nor move.
  first.reset();
  const auto out = second.Render(10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[2 * size_t(i)], Heard(Word(second, i))) << i;
  Board again(44100);
  EXPECT_EQ(again.chip->GetInstance(), 0) << "the freed instance is taken again";
}

TEST(SCSP, InitAgainStartsAFreshCoreOnTheSameInstance) {
  Board b(44100);
  b.PlayRamp();
  b.Render(10);
  // A second Init keeps the instance it holds and does not take the other one. Slots are reset, so
  // the ramp must be keyed again.
  ASSERT_TRUE(b.chip->Init(kClock, 44100, b.ram.data(), kRamBytes, nullptr));
  EXPECT_EQ(b.chip->GetInstance(), 0);
  EXPECT_EQ(b.chip->GetToken(), chip_token(CHIP_TYPE_SCSP, 0));
  EXPECT_FALSE(b.Core()->slots[0].active);
  b.PlayRamp();
  EXPECT_EQ(b.Render(1)[0], Heard(Word(b, 0)));
}

TEST(SCSP, MuteMaskReachesTheCore) {
  Board b(44100);
  b.PlayRamp();
  b.chip->SetMuteMask(1);
  EXPECT_EQ(b.Core()->mute_mask, 1u);
  EXPECT_EQ(b.Render(3), (std::vector<int32_t>(6, 0)));
  EXPECT_EQ(b.chip->GetMuteMask(), 1u);
}

TEST(SCSP, InterruptsReachTheDriversCallback) {
  irq_levels.clear();
  Board b(44100, &record_irq);
  b.Write(0x424, 0x0040);  // timer A at level 1
  b.Write(0x41E, 0x0040);
  // The counter starts at its last value, so it overflows within the two frames rendered. Level
  // and enable are set first so that the overflow finds them ready.
  b.Write(0x418, 0x00FF);
  b.Render(2);
  ASSERT_FALSE(irq_levels.empty());
  EXPECT_EQ(irq_levels.back(), 1);
}

// A 68000 board keeps its sound RAM as a big-endian byte array: the slots
// then hear each word high byte first, and an 8-bit sample at its own byte.
TEST(SCSP, BigEndianRamIsReadHighByteFirst) {
  Board b(44100);
  // The setting is made before a second Init to show that Init does not reset it.
  b.chip->SetBigEndianRam(true);
  ASSERT_TRUE(b.chip->Init(kClock, 44100, b.ram.data(), kRamBytes, nullptr)) << "the order is kept across Init";
  auto* bytes = reinterpret_cast<uint8_t*>(b.ram.data());
  const int16_t words[] = {0x1234, -0x2000, 0x0102, 0x7F00};
  for (size_t i = 0; i < 4; ++i) {
    bytes[2 * i] = uint8_t(uint16_t(words[i]) >> 8);
    bytes[2 * i + 1] = uint8_t(words[i]);
  }
  b.Write(0x0C, 0x0100);
  b.Write(0x16, 0xE000);
  b.Write(0x06, 4);
  b.Write(0x00, 0x1820);  // 16-bit, forward loop over four words
  // Eight frames over a loop of four words play it twice, which also checks the wrap.
  auto out = b.Render(8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[2 * size_t(i)], Heard(words[i % 4])) << i;

  // The key goes off first so that the next key on starts the slot afresh from address 0.
  b.Write(0x00, 0x1000);  // key off
  b.Write(0x00, 0x1830);  // the same bytes as 8-bit samples, from the keyed start
  out = b.Render(8);
  // An 8-bit sample counts as the high byte of a 16-bit one, hence the factor of 256.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[2 * size_t(i)], Heard(int8_t(bytes[i]) * 256)) << i;

  b.chip->SetBigEndianRam(false);
  // This time there is no Init: the new order applies to the next note at once.
  b.Write(0x00, 0x1000);
  b.Write(0x00, 0x1820);
  EXPECT_EQ(b.Render(1)[0], Heard(int16_t(b.ram[0]))) << "host order again";
}

TEST(SCSP, MidiInputReachesInstanceZero) {
  Board b(44100);
  b.chip->MidiIn(0x90);
  // The byte arrives in the low half of the register, so the high half is masked out.
  EXPECT_EQ(b.chip->Read0(0x404, 0) & 0xFF, 0x90);
}

}  // namespace
