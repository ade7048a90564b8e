// The SNK OPL boards: the dual-chip board with its status byte, deferred
// start and S98 log; T.A.N.K and ASO.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/record_hooks.h"
#include "core/s98_writer.h"
#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "drivers/snk/aso_driver.h"
#include "drivers/snk/snk_family.h"
#include "drivers/snk/snk_opl_driver.h"
#include "drivers/snk/snk_status_line.h"
#include "drivers/snk/tnk3_driver.h"
#include "sound/fm/y8950.h"
#include "sound/fm/ym3526.h"
#include "sound/fm/ym3812.h"
#include "tests/drivers/board_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;
using Writes = std::vector<std::pair<uint8_t, uint8_t>>;

// An OPL tone: channel 0 in FM mode with the modulator silent (TL 63), the
// carrier a sustained sine (MUL 1, TL 0, AR 15, SL 0, RR 15), F-number
// 0x200 at block 4, keyed on: 512 x (clock / 72) / 2^16 Hz.
const Writes kOplTone = {{0x20, 0x21}, {0x40, 0x3F}, {0x60, 0xF0}, {0x80, 0x0F}, {0x23, 0x21}, {0x43, 0x00},
                         {0x63, 0xF0}, {0x83, 0x0F}, {0xC0, 0x00}, {0xA0, 0x00}, {0xB0, 0x32}};
const Writes kOplKeyOff = {{0xB0, 0x12}};
constexpr double OplToneHz(double clock) { return 512.0 * clock / 72.0 / 65536.0; }
// Written to the second chip with the tone, so that the log shows it.
const Writes kSecondChipMark = {{0xA1, 0x55}};

// The dual-YM3526 sound program:
//   0000  DI / LD SP,0D000h / IM 1 / EI / JR $
//   0038  IRQ: PUSH AF / LD A,(0F800h) / LD (0C000h),A / XOR A / LD (0F800h),A
//         LD A,(0E000h) / LD (0C001h),A / CP 10h / JR NZ,off
//         tone on the first chip, mark on the second / JR done
//   off:  key off on the first chip
//   done: POP AF / EI / RETI
std::vector<uint8_t> DualProgram() {
  Image p(0xC000);
  p.emit({0xF3, 0x31, 0x00, 0xD0, 0xED, 0x56, 0xFB, 0x18, 0xFE});
  std::vector<uint8_t> on = boardtest::Z80WritesStore(kOplTone, 0xE800, 0xEC00);
  const std::vector<uint8_t> mark = boardtest::Z80WritesStore(kSecondChipMark, 0xF000, 0xF400);
  on.insert(on.end(), mark.begin(), mark.end());
  const std::vector<uint8_t> off = boardtest::Z80WritesStore(kOplKeyOff, 0xE800, 0xEC00);
  on.insert(on.end(), {0x18, uint8_t(off.size())});
  p.at(0x0038).emit({0xF5, 0x3A, 0x00, 0xF8, 0x32, 0x00, 0xC0, 0xAF, 0x32, 0x00, 0xF8});
  p.emit({0x3A, 0x00, 0xE0, 0x32, 0x01, 0xC0, 0xFE, 0x10, 0x20, uint8_t(on.size())});
  p.emit(on).emit(off).emit({0xF1, 0xFB, 0xED, 0x4D});
  return p.bytes;
}

// A program that never takes an interrupt: DI / JR $.
std::vector<uint8_t> IdleProgram(size_t size) {
  Image p(size);
  p.emit({0xF3, 0x18, 0xFE});
  return p.bytes;
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

bool Contains(const std::vector<uint8_t>& log, const std::vector<uint8_t>& bytes) {
  return std::search(log.begin(), log.end(), bytes.begin(), bytes.end()) != log.end();
}

// ---- The status byte -----------------------------------------------------------

// The line stands for bits 0x01, 0x02 and 0x08; bit 0x04 alone leaves it
// down.
TEST(SnkStatusLine, StandsWhileATimerOrCommandBitRemains) {
  struct Case {
    uint8_t status;
    int state;
  } cases[] = {{0x00, CPU_LINE_CLEAR}, {0x01, CPU_LINE_ASSERT}, {0x02, CPU_LINE_ASSERT}, {0x04, CPU_LINE_CLEAR},
               {0x08, CPU_LINE_ASSERT},  {0x0C, CPU_LINE_ASSERT}, {0xF4, CPU_LINE_CLEAR},  {0x0F, CPU_LINE_ASSERT}};
  for (const Case& c : cases) EXPECT_EQ(ssSnkStatusLineState(c.status), c.state) << int(c.status);
}

// ---- The dual-chip board ----------------------------------------------------

struct SnkOplTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_snk); }
  SnkDriver* Open(const std::string& type, const std::vector<uint8_t>& program) {
    MakeArchive("snkfix", {{"sound.bin", program}});
    Entry("snk", type, "snkfix", {{"code", "sound.bin"}});
    if (!Start()) return nullptr;
    SnkDriver* d = driver<SnkDriver>();
    if (d) {
      EXPECT_TRUE(d->IsDeferredStart(entry));
      auto guard = d->LockGuard();  // as the sound task holds it
      EXPECT_TRUE(d->FinishStart());
    }
    return d;
  }
  void LogOn() {
    user.Config("s98enable", "1").Config("wave_dir", user.root()).UseAsProfile();
    ssSoundTask::DestroyInstance();
    ssInstallS98Hooks();
  }
  std::vector<std::filesystem::path> Logs() {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(user.root()))
      if (e.path().extension() == ".s98") out.push_back(e.path());
    return out;
  }
};

TEST_F(SnkOplTest, DeferredStartLeavesCommandThirteenAndPlayKeysTheTone) {
  SnkDriver* d = Open("3526x2", DualProgram());
  ASSERT_NE(d, nullptr);
  d->Update(0.001, Rate());
  EXPECT_EQ(d->GetMemory()[0xC000], 0x0C);  // status seen by the handler
  EXPECT_EQ(d->GetMemory()[0xC001], 13);
  EXPECT_EQ(d->GetStatus(), 0);  // and written away
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  ASSERT_TRUE(d->Play(0x10));
  d->Update(0.001, Rate());
  EXPECT_EQ(d->GetMemory()[0xC001], 0x10);
  EXPECT_EQ(d->GetOpl(0)->GetRegister(0xB0), 0x32);
  EXPECT_EQ(d->GetOpl(1)->GetRegister(0xA1), 0x55);
  ASSERT_TRUE(d->Stop());
  d->Update(0.001, Rate());
  EXPECT_EQ(d->GetMemory()[0xC001], 6);
  EXPECT_EQ(d->GetOpl(0)->GetRegister(0xB0), 0x12);
  Render(0.3);
  EXPECT_LT(boardtest::TailPeak(Render(0.3)), 1.0);
}

// Commands set 0x0C, the timers 0x01 and 0x02; a write at 0xF800 keeps the
// bits of its high nibble, and the line stands while any of 0x0B remains.
TEST_F(SnkOplTest, StatusWriteKeepsTheHighNibblesBitsAndTheLineFollows) {
  SnkDriver* d = Open("3526x2", IdleProgram(0xC000));
  ASSERT_NE(d, nullptr);
  struct Case {
    uint8_t write;
    uint8_t status;
  } cases[] = {{0xF0, 0x0F}, {0x70, 0x07}, {0x50, 0x05}, {0x10, 0x01}, {0x20, 0x02}, {0x40, 0x04}, {0x00, 0x00}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.write));
    d->OnTimer(1);  // status 0x01 (timer A of the first chip)
    d->OnTimer(4);  // 0x02 (timer B of the second)
    ASSERT_EQ(d->GetStatus(), 0x0F);  // 0x0C stays from the start
    cpumem_write8(0xF800, c.write);
    EXPECT_EQ(d->GetStatus(), c.status);
    EXPECT_EQ(cpumem_read8(0xF800), c.status);
    EXPECT_EQ(d->GetCpu().GetLine(0), (c.status & 0x0B) ? CPU_LINE_ASSERT : CPU_LINE_CLEAR);
    d->Stop();  // 0x0C again, latch 6
  }
  EXPECT_EQ(cpumem_read8(0xE000), 6);
  EXPECT_EQ(cpumem_read8(0xE000), 6);  // a read leaves the latch
  d->OnTimer(5);                       // the log's tick is no chip timer
  EXPECT_EQ(d->GetStatus(), 0x0C);
}

TEST_F(SnkOplTest, LogHoldsBothChipsOnTheirPortsAndStopClosesIt) {
  LogOn();
  SnkDriver* d = Open("3526x2", DualProgram());
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->GetLog(), nullptr);
  ASSERT_TRUE(d->Play(0x10));
  Render(0.05);
  ASSERT_TRUE(d->Stop());
  EXPECT_FALSE(d->GetLog()->IsOpen());
  const auto logs = Logs();
  ASSERT_EQ(logs.size(), 1u);
  const std::vector<uint8_t> log = ReadFile(logs[0]);
  ASSERT_GE(log.size(), 0x40u);
  ASSERT_EQ(Le32(log, 0x1C), 2u);
  EXPECT_EQ(Le32(log, 0x20), 7u);
  EXPECT_EQ(Le32(log, 0x24), 4000000u);
  EXPECT_EQ(Le32(log, 0x30), 7u);
  EXPECT_TRUE(Contains(log, {0x00, 0xB0, 0x32}));  // first chip, port 0
  EXPECT_TRUE(Contains(log, {0x02, 0xA1, 0x55}));  // second chip, port 2
}

// The variants' chips, log devices and titles.
TEST_F(SnkOplTest, VariantsMakeTheirChipsAndLogDevices) {
  struct Case {
    const char* type;
    bool opl0, opl1, opl2, y8950;
    std::vector<uint32_t> devices;
  } cases[] = {
      {"3526x2", true, true, false, false, {7, 7}},
      {"3526_8950", true, false, false, true, {7, 10}},
      {"fitegolf", false, false, true, false, {8}},
      {"chopper", false, false, true, true, {8, 10}},
      {"tdfever2", false, false, false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    for (const auto& old : Logs()) std::filesystem::remove(old);
    SetUpBoard(&ssRegisterFamily_snk);
    LogOn();
    SnkDriver* d = Open(c.type, IdleProgram(0xC000));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetOpl(0) != nullptr, c.opl0);
    EXPECT_EQ(d->GetOpl(1) != nullptr, c.opl1);
    EXPECT_EQ(d->GetOpl2() != nullptr, c.opl2);
    EXPECT_EQ(d->GetY8950() != nullptr, c.y8950);
    for (const void* chip : {static_cast<const void*>(d->GetOpl(0)), static_cast<const void*>(d->GetOpl(1)),
                             static_cast<const void*>(d->GetOpl2()), static_cast<const void*>(d->GetY8950())})
      if (chip) {
        EXPECT_TRUE(InMixer(chip));
      }
    ASSERT_TRUE(d->Play(1));
    ASSERT_TRUE(d->Stop());
    const auto logs = Logs();
    if (c.devices.empty()) {
      EXPECT_EQ(d->GetLog(), nullptr);
      EXPECT_TRUE(logs.empty());
      continue;
    }
    ASSERT_EQ(logs.size(), 1u);
    const std::vector<uint8_t> log = ReadFile(logs[0]);
    ASSERT_GE(log.size(), 0x20u + 16 * c.devices.size());
    ASSERT_EQ(Le32(log, 0x1C), c.devices.size());
    for (size_t i = 0; i < c.devices.size(); ++i) EXPECT_EQ(Le32(log, 0x20 + 16 * i), c.devices[i]) << i;
  }
}

// The Y8950 alone sits at 0xF000/0xF400: the first chip's addresses are
// empty.
TEST_F(SnkOplTest, TouchdownFeverIgnoresTheFirstChipsAddresses) {
  SnkDriver* d = Open("tdfever2", IdleProgram(0xC000));
  ASSERT_NE(d, nullptr);
  cpumem_write8(0xE800, 0xA0);
  cpumem_write8(0xEC00, 0x77);
  EXPECT_EQ(cpumem_read8(0xE800), 0xFF);
  cpumem_write8(0xF000, 0xA0);
  cpumem_write8(0xF400, 0x77);
  EXPECT_EQ(d->GetY8950()->GetRegister(0xA0), 0x77);
  EXPECT_EQ(cpumem_read8(0xD000), 0xFF);  // an address of no device
}

// "ym3812_mix" sets the YM3812's level on "fitegolf".
TEST_F(SnkOplTest, FightingGolfLevelFollowsItsOption) {
  ASSERT_TRUE(StartTitle("snk", "fitegolf", "snkfix", {{"sound.bin", IdleProgram(0xC000)}}, {{"code", "sound.bin"}},
                         {{"ym3812_mix", 300}}));
  SnkDriver* d = driver<SnkDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetOpl2()->GetVolume(0, 0), 300);
}

// ---- T.A.N.K ------------------------------------------------------------------

constexpr uint16_t kTnk3Irqs = 0x8000;

// IM 1 with interrupts on; the handler counts into 8000h:
//   0000  DI / LD SP,8800h / IM 1 / EI / JR $
//   0038  PUSH AF / LD A,(8000h) / INC A / LD (8000h),A / POP AF / EI / RETI
std::vector<uint8_t> CountingProgram(uint16_t stack, uint16_t counter, size_t size) {
  Image p(size);
  p.emit({0xF3, 0x31, uint8_t(stack), uint8_t(stack >> 8), 0xED, 0x56, 0xFB, 0x18, 0xFE});
  p.at(0x0038).emit({0xF5, 0x3A, uint8_t(counter), uint8_t(counter >> 8), 0x3C, 0x32, uint8_t(counter),
                     uint8_t(counter >> 8), 0xF1, 0xFB, 0xED, 0x4D});
  return p.bytes;
}

struct Tnk3Test : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_snk);
    ASSERT_TRUE(StartTitle("snk", "tnk3", "tnkfix", {{"sound.bin", CountingProgram(0x8800, kTnk3Irqs, 0x8000)}},
                           {{"code", "sound.bin"}}));
    ASSERT_NE(d(), nullptr);
  }
  Tnk3Driver* d() { return driver<Tnk3Driver>(); }
};

TEST_F(Tnk3Test, ReadingC000ClearsTheLatch) {
  ASSERT_TRUE(d()->Play(0x42));
  EXPECT_EQ(cpumem_read8(0xA000), 0x42);
  EXPECT_EQ(cpumem_read8(0xB000), 0xFF);
  EXPECT_EQ(cpumem_read8(0xC000), 0);
  EXPECT_EQ(cpumem_read8(0xA000), 0);
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(cpumem_read8(0xA000), 0xFF);
}

// Each expiry of either timer is one interrupt, though the program never
// enabled the chip's timers; an id of no timer is none.
TEST_F(Tnk3Test, EveryTimerExpiryInterruptsOnce) {
  uint8_t& irqs = d()->GetMemory()[kTnk3Irqs];
  const uint8_t before = irqs;
  for (int id : {1, 2, 2, 1, 3}) {
    d()->OnTimer(id);
    d()->GetCpu().Execute(200);
  }
  EXPECT_EQ(uint8_t(irqs - before), 4);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  // Through the scheduler: the chip's timers run from the start, and their
  // expiries interrupt with no enables written.
  const uint8_t from = irqs;
  Render(0.1);
  EXPECT_GT(uint8_t(irqs - from), 0);
  EXPECT_EQ(d()->GetOpl()->GetRegister(0x04), 0);
}

TEST_F(Tnk3Test, PlaySendsTheWaitCodeThenTheCode) {
  uint8_t& irqs = d()->GetMemory()[kTnk3Irqs];
  const uint8_t before = irqs;
  ASSERT_TRUE(d()->Play(7));
  d()->GetCpu().Execute(200);
  EXPECT_EQ(uint8_t(irqs - before), 2);
  EXPECT_EQ(d()->GetLatch(), 7u);
}

// ---- ASO -----------------------------------------------------------------------

// The handler keeps HL as its pointer into 0C000h: it stores the latch
// there and acknowledges the command and the timer.
//   0000  DI / LD SP,0D000h / LD HL,0C000h / IM 1 / EI / JR $
//   0038  LD A,(0D000h) / LD (HL),A / INC L / LD A,(0F004h) / LD A,(0F006h) / EI / RETI
std::vector<uint8_t> AsoProgram() {
  Image p(0xD000);
  p.emit({0xF3, 0x31, 0x00, 0xD0, 0x21, 0x00, 0xC0, 0xED, 0x56, 0xFB, 0x18, 0xFE});
  p.at(0x0038).emit({0x3A, 0x00, 0xD0, 0x77, 0x2C, 0x3A, 0x04, 0xF0, 0x3A, 0x06, 0xF0, 0xFB, 0xED, 0x4D});
  return p.bytes;
}

struct AsoTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_snk); }
  ASO_Driver* Open(const std::vector<uint8_t>& program) {
    return OpenTitle<ASO_Driver>("snk", "aso", "asofix", {{"sound.bin", program}}, {{"code", "sound.bin"}});
  }
};

TEST_F(AsoTest, LatchReadsFiveAfterOpenAndZeroAfterOneRead) {
  ASO_Driver* d = Open(IdleProgram(0xD000));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetCpu().ElapsedCycles(), 0u);  // no boot run
  EXPECT_EQ(cpumem_read8(0xD000), 5);
  EXPECT_EQ(cpumem_read8(0xD000), 0);
  EXPECT_EQ(cpumem_read8(0xE000), 0xFF);
  cpumem_write8(0x1234, 0x99);  // the whole low range is writable
  EXPECT_EQ(d->GetMemory()[0x1234], 0x99);
}

TEST_F(AsoTest, StopDeliversFiveThenSix) {
  ASO_Driver* d = Open(AsoProgram());
  ASSERT_NE(d, nullptr);
  d->Update(0.001, Rate());
  ASSERT_TRUE(d->Stop());
  d->Update(0.001, Rate());
  EXPECT_EQ(d->GetMemory()[0xC000], 5);
  EXPECT_EQ(d->GetMemory()[0xC001], 6);
  EXPECT_EQ(d->GetMemory()[0xC002], 0);  // each command taken once
  EXPECT_EQ(d->GetStatus(), 0);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
}

// The line stands until every bit that raised it has been acknowledged.
TEST_F(AsoTest, LineFallsOnlyOnceCommandAndTimerAreAcknowledged) {
  ASO_Driver* d = Open(IdleProgram(0xD000));
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Play(9));
  EXPECT_EQ(d->GetStatus(), 0x08);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  EXPECT_EQ(cpumem_read8(0xF004), 0xFF);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);

  ASSERT_TRUE(d->Play(9));
  d->OnTimer(2);  // timer A: bit 0x01
  d->OnTimer(1);  // the frame timer: nothing
  EXPECT_EQ(d->GetStatus(), 0x09);
  cpumem_read8(0xF004);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  cpumem_read8(0xF006);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  d->OnTimer(3);  // timer B
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  cpumem_read8(0xF006);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
}

}  // namespace
