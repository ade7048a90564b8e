// The Taito B, F2, X and dual-68000 boards opened as the player opens a
// title: the deferred start, the mailbox code and its NMI, the tone the
// sound program keys, the loaded images and their upload to a real chip,
// the volume ports, the high handlers and the bank register.
#include "drivers/taito/taito_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpumem.h"
#include "hwout/recording_stream.h"
#include "drivers/taito/taito_family.h"
#include "drivers/taito/taito_sound_comm.h"
#include "sound/fm/ym2610.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/taito/taito_opnb_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Rom;

// The ADPCM bytes a real chip received: the sizes of the ADPCM-A and the
// ADPCM-B upload (-1 for one never started).
struct Uploaded {
  long a = -1;
  long b = -1;
};
Uploaded CountUpload(const std::vector<std::pair<int, int>>& writes) {
  Uploaded u;
  long* current = nullptr;
  for (const auto& [reg, data] : writes) {
    if (reg == 0x203) {
      current = data == 1 ? &u.a : &u.b;
      *current = 0;
    } else if (reg == 0x204 && current) {
      ++*current;
    }
  }
  return u;
}

struct TaitoBoardTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_taito); }
  void TearDown() override {
    ssSoundTask::DestroyInstance();
    ssSetDirectDeviceManager(nullptr);
  }

  // Opens taito/type on an archive holding the program (and the items
  // given), with `options`.
  TaitoDriver* Open(const std::string& type, std::vector<Rom> roms = {{"code", "snd.bin"}},
                    const std::vector<std::pair<std::string, int>>& options = {},
                    const std::vector<uint8_t>& program = taitotest::NmiProgram()) {
    return OpenTitle<TaitoDriver>("taito", type, "taitofix",
                                  {{"snd.bin", program},
                                   {"a.bin", boardtest::Pattern(0x1000, 3)},
                                   {"b.bin", boardtest::Pattern(0x800, 7)},
                                   {"sine_a.bin", neogeotest::AdpcmARom()},
                                   {"sine_b.bin", neogeotest::AdpcmBRom()},
                                   {"blank.bin", std::vector<uint8_t>(0x1100, 0x80)}},
                                  roms, options);
  }
  // The deferred start as the sound thread runs it: under the driver's lock.
  void Finish(TaitoDriver* d) {
    auto guard = d->LockGuard();
    ASSERT_TRUE(d->FinishStart());
  }
  // The code the NMI handler took last and the NMIs it counted.
  int Code() { return cpumem_read8(taitotest::kCodeByte); }
  int Nmis() { return cpumem_read8(taitotest::kNmiCount); }

  ssFakeDirectDeviceManager devices;
};

TEST_F(TaitoBoardTest, F2FirstCommandToneStopAndOneNmiForTwoCodes) {
  TaitoDriver* d = Open("f2system");
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->IsDeferredStart(entry));
  EXPECT_EQ(d->GetVariant(), TaitoDriver::kF2System);
  EXPECT_EQ(d->GetCpu().ElapsedCycles(), 0u);  // nothing runs in Open
  EXPECT_FALSE(d->GetComm()->IsPending());
  Finish(d);
  EXPECT_NEAR(double(d->GetCpu().ElapsedCycles()), 1000.0, 30.0);
  EXPECT_TRUE(d->GetComm()->IsPending());
  Render(0.02);
  EXPECT_EQ(Code(), 239);
  EXPECT_EQ(Nmis(), 1);

  ASSERT_TRUE(d->Play(taitotest::kToneCode));
  const std::vector<double> out = Render(0.6);
  EXPECT_EQ(Code(), taitotest::kToneCode);
  const std::vector<double> tone(out.begin() + Rate() / 10, out.end());
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 300, 600), neogeotest::FmHz(), 3.0);

  ASSERT_TRUE(d->Stop());
  Render(0.3);
  EXPECT_EQ(Code(), 0);
  EXPECT_LT(sigtest::AcRms(Render(0.1)), sigtest::AcRms(tone) * 0.001);

  // Two codes before the next Update: one NMI, and it finds the second.
  const int before = Nmis();
  ASSERT_TRUE(d->Play(0x31));
  ASSERT_TRUE(d->Play(0x32));
  Render(0.3);
  EXPECT_EQ(Nmis(), before + 1);
  EXPECT_EQ(Code(), 0x32);
}

// Code 20h keys the FM tone and both ADPCM sines: each shows at its pitch
// (the benchmark's load).
TEST_F(TaitoBoardTest, F2ProgramSoundsFmAndBothAdpcmUnits) {
  TaitoDriver* d = Open("f2system", {{"code", "snd.bin"}, {"adpcma", "sine_a.bin"}, {"adpcmb", "sine_b.bin"}});
  ASSERT_NE(d, nullptr);
  Finish(d);
  Render(0.02);
  ASSERT_TRUE(d->Play(taitotest::kAllCode));
  const std::vector<double> out = Render(0.5);
  const std::vector<double> mix(out.begin() + Rate() / 20, out.begin() + Rate() / 20 + 16384);
  EXPECT_NEAR(sigtest::PeakFrequency(mix, Rate(), 16384, 400, 480), neogeotest::FmHz(), 3.0);
  EXPECT_NEAR(sigtest::PeakFrequency(mix, Rate(), 16384, 500, 700), neogeotest::AdpcmAHz(), 4.0);
  EXPECT_NEAR(sigtest::PeakFrequency(mix, Rate(), 16384, 150, 300), 8000000.0 / 144.0 / 4.0 / neogeotest::kAdpcmBPeriod,
              4.0);
}

TEST_F(TaitoBoardTest, FactoryTakesTheFourSubtypesAndTheirTitles) {
  struct Case {
    const char* type;
    int variant;  // 0: no driver
  } cases[] = {{"dual68", 1}, {"f2system", 2}, {"bsystem", 3}, {"xsystem", 4}, {"F2SYSTEM", 0}, {"fsystem", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Entry("taito", c.type, "none", {{"code", "snd.bin"}});
    ssSoundDriver* made = ssDriverRegistry::GetInstance().CreateDriver(entry);
    auto* taito = dynamic_cast<TaitoDriver*>(made);
    EXPECT_EQ(taito ? taito->GetVariant() : 0, c.variant);
    delete made;
  }
}

TEST_F(TaitoBoardTest, CodeLoadsAtTheStartAndAdpcmImagesAtTheirOffsets) {
  TaitoDriver* d = Open("bsystem", {{"code", "snd.bin", 0x100}, {"adpcma", "a.bin", 0x10}});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetProgram()[0], 0xF3);
  EXPECT_EQ(d->GetProgram()[0x3FF0], 0xB0);
  const std::vector<uint8_t> a = boardtest::Pattern(0x1000, 3);
  EXPECT_EQ(d->GetAdpcmA()[0x0F], 0x80);
  EXPECT_EQ(std::vector<uint8_t>(d->GetAdpcmA() + 0x10, d->GetAdpcmA() + 0x1010), a);
  EXPECT_TRUE(d->IsAdpcmALoaded());
  EXPECT_FALSE(d->IsAdpcmBLoaded());
  EXPECT_EQ(d->GetAdpcmB()[0], 0x80);
}

// ADPCM-B keyed through the board's chip ports: from the ADPCM-B image when
// the title lists one, from the ADPCM-A image when it does not.
TEST_F(TaitoBoardTest, WithoutAnAdpcmBItemBothUnitsReadTheAdpcmAImage) {
  struct Case {
    const char* name;
    std::vector<Rom> roms;
    bool sine;
  } cases[] = {
      {"sine as ADPCM-A, no ADPCM-B", {{"code", "snd.bin"}, {"adpcma", "sine_b.bin"}}, true},
      {"sine as ADPCM-A, blank ADPCM-B", {{"code", "snd.bin"}, {"adpcma", "sine_b.bin"}, {"adpcmb", "blank.bin"}}, false},
      {"sine as ADPCM-B", {{"code", "snd.bin"}, {"adpcma", "blank.bin"}, {"adpcmb", "sine_b.bin"}}, true},
  };
  const double hz = 8000000.0 / 144.0 / 4.0 / neogeotest::kAdpcmBPeriod;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpBoard(&ssRegisterFamily_taito);
    TaitoDriver* d = Open("xsystem", c.roms, {}, taitotest::PollingProgram());
    ASSERT_NE(d, nullptr);
    for (const auto& [reg, value] : neogeotest::AdpcmBKeyWrites()) {
      cpumem_write8(0xE000, reg);
      cpumem_write8(0xE001, value);
    }
    const std::vector<double> out = Render(0.4);
    const std::vector<double> tail(out.begin() + Rate() / 20, out.end());
    if (c.sine) {
      EXPECT_GT(sigtest::AcRms(tail), 100.0);
      EXPECT_NEAR(sigtest::PeakFrequency(tail, Rate(), 8192, 100, 400), hz, 4.0);
    } else {
      EXPECT_LT(sigtest::AcRms(tail), 50.0);
    }
    ssSoundTask::DestroyInstance();
  }
}

TEST_F(TaitoBoardTest, FinishStartUploadsWhatWasListed) {
  struct Case {
    const char* name;
    std::vector<Rom> roms;
    long a, b;  // -1: not uploaded
  } cases[] = {
      {"both", {{"code", "snd.bin"}, {"adpcma", "a.bin"}, {"adpcmb", "b.bin"}}, 0x300000, 0x100000},
      {"ADPCM-A only", {{"code", "snd.bin"}, {"adpcma", "a.bin"}}, 0x300000, -1},
      {"ADPCM-B only", {{"code", "snd.bin"}, {"adpcmb", "missing.bin"}}, -1, 0x100000},
      {"none", {{"code", "snd.bin"}}, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpBoard(&ssRegisterFamily_taito);
    ssFakeDirectDeviceManager manager;
    ssRecordingDirectDevice* device = manager.AddDevice(SS_DEV_YM2610, TaitoDriver::kFmClock);
    ssSetDirectDeviceManager(&manager);
    TaitoDriver* d = Open("f2system", c.roms, {}, taitotest::PollingProgram());
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->GetChip()->HasRealChip());
    device->writes.clear();
    Finish(d);
    const Uploaded u = CountUpload(device->writes);
    EXPECT_EQ(u.a, c.a);
    EXPECT_EQ(u.b, c.b);
    // The boot run and the first command happen either way.
    EXPECT_NEAR(double(d->GetCpu().ElapsedCycles()), 1000.0, 30.0);
    Render(0.2);
    EXPECT_EQ(d->GetRam()[taitotest::kLog], 239);
    ssSoundTask::DestroyInstance();
    ssSetDirectDeviceManager(nullptr);
  }
}

TEST_F(TaitoBoardTest, VolumePortsSteerTheDual68OutputOnly) {
  struct Case {
    const char* type;
    int multiple;
    int16_t entry0;  // matrix entry 0 (the FM output's level) after 0xE400 = 0x10
  } cases[] = {{"dual68", 1, 0x10}, {"dual68", 3, 0x30}, {"dual68", -2, -0x20}, {"bsystem", 3, 255}, {"f2system", 3, 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " x" + std::to_string(c.multiple));
    SetUpBoard(&ssRegisterFamily_taito);
    TaitoDriver* d = Open(c.type, {{"code", "snd.bin"}}, {{"volume_multiple", c.multiple}});
    ASSERT_NE(d, nullptr);
    cpumem_write8(0xE400, 0x10);
    EXPECT_EQ(d->GetChip()->GetVolume(0, 0), c.entry0);
    EXPECT_EQ(d->GetRam()[0xE400], 0x10);
    ssSoundTask::DestroyInstance();
  }
  TaitoDriver* d = Open("dual68");
  ASSERT_NE(d, nullptr);
  // Left to left and right to right at the start.
  EXPECT_EQ(d->GetChip()->GetVolume(0, 0), 255);
  EXPECT_EQ(d->GetChip()->GetVolume(0, 1), 0);
  EXPECT_EQ(d->GetChip()->GetVolume(0, 2), 0);
  EXPECT_EQ(d->GetChip()->GetVolume(0, 3), 255);
  cpumem_write8(0xE403, 0x40);
  cpumem_write8(0xE401, 0x22);
  EXPECT_EQ(d->GetChip()->GetVolume(0, 3), 0x40);
  EXPECT_EQ(d->GetChip()->GetVolume(0, 1), 0x22);
}

TEST_F(TaitoBoardTest, HighHandlersAndTheBankRegister) {
  TaitoDriver* d = Open("xsystem");
  ASSERT_NE(d, nullptr);
  cpumem_write8(0xE200, 4);  // the status selected
  EXPECT_EQ(cpumem_read8(0xE200), 0);
  cpumem_write8(0xE202, 0x5A);  // past the chip: kept and read back
  EXPECT_EQ(cpumem_read8(0xE202), 0x5A);
  EXPECT_EQ(d->GetRam()[0xE202], 0x5A);
  cpumem_write8(0xE001, 0x3C);  // the chip's ports are stored too, but read the chip
  EXPECT_EQ(d->GetRam()[0xE001], 0x3C);
  EXPECT_EQ(cpumem_read8(0xE000), d->GetChip()->Read(0));
  cpumem_write8(0x5000, 0x66);  // the bank area keeps writes, reads the ROM
  EXPECT_EQ(d->GetRam()[0x5000], 0x66);
  EXPECT_EQ(cpumem_read8(0x5000), d->GetProgram()[0x5000]);
  EXPECT_EQ(cpumem_fetch_opcode8(0xE001), d->GetProgram()[0xE001]);

  EXPECT_EQ(d->GetPage(), 1);
  EXPECT_EQ(cpumem_read8(0x7FF0), 0xB1);
  const std::pair<uint8_t, int> banks[] = {{0x0B, 3}, {0x00, 0}, {0xFF, 7}, {0x15, 5}};
  for (const auto& [value, page] : banks) {
    cpumem_write8(0xF200, value);
    EXPECT_EQ(d->GetPage(), page) << int(value);
    EXPECT_EQ(cpumem_read8(0x7FF0), 0xB0 + page);
    EXPECT_EQ(cpumem_fetch_opcode8(0x7FF0), 0xB0 + page);
  }
  EXPECT_EQ(d->GetRam()[0xF200], 0x15);
}

TEST_F(TaitoBoardTest, PartVolumesApplyOnF2AndXOnly) {
  // The FM tone at fm_mix 0 and at -40 (20 dB down).
  auto level = [this](const char* type, int fm_mix) {
    SetUpBoard(&ssRegisterFamily_taito);
    TaitoDriver* d = Open(type, {{"code", "snd.bin"}}, {{"fm_mix", fm_mix}});
    if (!d) return 0.0;
    Finish(d);
    Render(0.02);
    d->Play(taitotest::kToneCode);
    const std::vector<double> out = Render(0.3);
    const double rms = sigtest::AcRms(std::vector<double>(out.begin() + Rate() / 10, out.end()));
    ssSoundTask::DestroyInstance();
    return rms;
  };
  struct Case {
    const char* type;
    double lo, hi;  // the quieter level over the full one
  } cases[] = {{"f2system", 0.07, 0.14}, {"xsystem", 0.07, 0.14}, {"bsystem", 0.95, 1.05}, {"dual68", 0.95, 1.05}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const double full = level(c.type, 0);
    ASSERT_GT(full, 100.0);
    const double ratio = level(c.type, -40) / full;
    EXPECT_GT(ratio, c.lo);
    EXPECT_LT(ratio, c.hi);
  }
}

// The command-line renderer plays the F2 title: its deferred start runs
// before the code, and the tone comes out at its pitch.
TEST_F(TaitoBoardTest, RendererPlaysTheF2Tone) {
  MakeArchive("taitof2r", {{"snd.bin", taitotest::NmiProgram()}});
  uint32_t rate = 0;
  const std::vector<double> left = RenderWithTool(
      "--archive taitof2r --family taito --type f2system --rom code:0:snd.bin --code 16", 1.5, rate);
  ASSERT_GE(left.size(), 16384u);
  EXPECT_GT(sigtest::AcRms(left), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(left, rate, 16384, 300, 600), neogeotest::FmHz(), 3.0);
}

}  // namespace
