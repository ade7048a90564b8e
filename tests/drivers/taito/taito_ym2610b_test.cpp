// The Taito YM2610B Z80 boards: FX-1A's two-byte code and its two first
// commands, Sonic Blast Man's one ADPCM image, and what each uploads to a
// real chip.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/taito/fx1a_driver.h"
#include "drivers/taito/sbm_driver.h"
#include "drivers/taito/taito_family.h"
#include "drivers/taito/taito_sound_comm.h"
#include "hwout/recording_stream.h"
#include "sound/fm/ym2610.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/taito/taito_opnb_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Rom;

struct YM2610BBoardTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_taito); }
  void TearDown() override {
    ssSoundTask::DestroyInstance();
    ssSetDirectDeviceManager(nullptr);
  }
  TaitoOpnbBoard* Open(const std::string& type, const std::vector<Rom>& roms,
                       const std::vector<uint8_t>& program = taitotest::PollingProgram()) {
    return OpenTitle<TaitoOpnbBoard>("taito", type, "fx1afix",
                                     {{"snd.bin", program}, {"a.bin", boardtest::Pattern(0x1000, 5)}}, roms);
  }
  void Finish(TaitoOpnbBoard* d) {
    auto guard = d->LockGuard();
    ASSERT_TRUE(d->FinishStart());
  }
  // Byte i of the polling program's log (pairs: slot 0, slot 1).
  int Log(int i) { return cpumem_read8(taitotest::kLog + i); }
};

TEST_F(YM2610BBoardTest, FX1AFirstCommandsAndTheTwoByteCode) {
  TaitoOpnbBoard* d = Open("fx1a", {{"code", "snd.bin", 0x40}});
  ASSERT_NE(d, nullptr);
  EXPECT_NE(dynamic_cast<TaitoFX1ADriver*>(d), nullptr);
  EXPECT_EQ(d->GetChip()->GetFmChannels(), 6);
  EXPECT_EQ(d->GetProgram()[0], 0xF3);  // the offset is not used
  Finish(d);
  // 239 after the first 10,000 cycles, taken in the second; 0 at the end.
  EXPECT_NEAR(double(d->GetCpu().ElapsedCycles()), 20000.0, 40.0);
  EXPECT_EQ(Log(0), 239);
  // The status echo: slot 0 full reads as both.
  TaitoSoundComm& comm = *d->GetComm();
  comm.SlaveSelect(4);
  EXPECT_EQ(comm.SlaveRead(), 3);
  Render(0.2);
  EXPECT_EQ(Log(2), 0);

  ASSERT_TRUE(d->Play(0x1234));
  Render(0.2);
  EXPECT_EQ(Log(4), 0x34);
  EXPECT_EQ(Log(5), 0x12);
  ASSERT_TRUE(d->Stop());
  Render(0.2);
  EXPECT_EQ(Log(6), 0);
  EXPECT_EQ(Log(7), 0);
}

TEST_F(YM2610BBoardTest, UploadsToARealChip) {
  struct Case {
    const char* type;
    std::vector<Rom> roms;
    long a, b;  // -1: not uploaded
  } cases[] = {
      {"fx1a", {{"code", "snd.bin"}, {"adpcma", "a.bin"}}, 0x400000, -1},
      {"fx1a", {{"code", "snd.bin"}}, -1, -1},
      {"sonicb", {{"code", "snd.bin"}}, 0x300000, -1},
      {"sonicb", {{"code", "snd.bin"}, {"adpcm", "a.bin", 0x20}}, 0x300000, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " with " + std::to_string(c.roms.size()) + " items");
    SetUpBoard(&ssRegisterFamily_taito);
    ssFakeDirectDeviceManager manager;
    ssRecordingDirectDevice* device = manager.AddDevice(SS_DEV_YM2610B, TaitoOpnbBoard::kFmClock);
    ssSetDirectDeviceManager(&manager);
    TaitoOpnbBoard* d = Open(c.type, c.roms);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->GetChip()->HasRealChip());
    device->writes.clear();
    Finish(d);
    long a = -1, b = -1, *current = nullptr;
    for (const auto& [reg, data] : device->writes) {
      if (reg == 0x203) *(current = data == 1 ? &a : &b) = 0;
      else if (reg == 0x204 && current) ++*current;
    }
    EXPECT_EQ(a, c.a);
    EXPECT_EQ(b, c.b);
    ssSoundTask::DestroyInstance();
    ssSetDirectDeviceManager(nullptr);
  }
}

TEST_F(YM2610BBoardTest, SonicBlastManOneImageFirstCommandAndLevels) {
  TaitoOpnbBoard* d = Open("sonicb", {{"code", "snd.bin"}, {"adpcm", "a.bin", 0x20}});
  ASSERT_NE(d, nullptr);
  EXPECT_NE(dynamic_cast<SBMDriver*>(d), nullptr);
  EXPECT_EQ(d->GetAdpcmA()[0x1F], 0x80);
  EXPECT_EQ(d->GetAdpcmA()[0x20], boardtest::Pattern(0x1000, 5)[0]);
  EXPECT_EQ(d->GetAdpcmB(), nullptr);
  // The FM/ADPCM output ends at the last sub-output written, the SSG at 214.
  EXPECT_EQ(d->GetChip()->GetVolume(0, 0), 255);
  EXPECT_EQ(d->GetChip()->GetVolume(1, 0), 214);
  Finish(d);
  EXPECT_NEAR(double(d->GetCpu().ElapsedCycles()), 1000.0, 30.0);
  Render(0.2);
  EXPECT_EQ(Log(0), 239);
  ASSERT_TRUE(d->Play(0x1234));  // one byte in slot 0, as on the B system
  Render(0.2);
  EXPECT_EQ(Log(2), 0x34);
  EXPECT_EQ(Log(3), 0);
}

TEST_F(YM2610BBoardTest, FX1AProgramKeysASixthChannelTone) {
  // FM channel 6 (part 2, slot 2) only exists on the YM2610B.
  std::vector<std::pair<uint8_t, uint8_t>> writes;
  for (const auto& [reg, value] : neogeotest::FmToneWrites()) {
    if (reg == 0x28) continue;
    writes.push_back({uint8_t(reg + 1), value});  // slot 1 to slot 2
  }
  boardtest::Image p(0x20000);
  p.emit({0xF3, 0x31, 0x00, 0xD0, 0xC3, 0x00, 0x01});
  p.at(0x0066).emit({0xED, 0x45});
  p.at(0x0100).emit(boardtest::Z80WritesStore(writes, 0xE002, 0xE003));
  p.emit(boardtest::Z80WritesStore({{0x28, 0xF6}}, 0xE000, 0xE001));
  p.emit({0x18, 0xFE});
  TaitoOpnbBoard* d = Open("fx1a", {{"code", "snd.bin"}}, p.bytes);
  ASSERT_NE(d, nullptr);
  Finish(d);
  const std::vector<double> out = Render(0.5);
  const std::vector<double> tone(out.begin() + Rate() / 10, out.end());
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 300, 600), neogeotest::FmHz(), 3.0);
}

}  // namespace
