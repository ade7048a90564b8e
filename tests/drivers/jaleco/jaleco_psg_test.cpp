// The Jaleco PSG boards: Blue Print and Grasspin (the code by NMI on a PSG
// port), Field Combat (the code polled in RAM, three YM2149s), City
// Connection (a 6809 reading the code from the YM2203's SSG ports) and Ginga
// Ninkyoden (a 6809 with a Y8950, an AY-3-8910 and a board timer).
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
#include "drivers/jaleco/blueprint_driver.h"
#include "drivers/jaleco/cityconnection_driver.h"
#include "drivers/jaleco/fieldcombat_driver.h"
#include "drivers/jaleco/ginganin_driver.h"
#include "drivers/jaleco/jaleco_family.h"
#include "sound/chips/ay8910.h"
#include "tests/drivers/board_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

constexpr uint16_t kTonePeriod = 0x100;

// Blue Print's program in miniature: the NMI handler reads the code from
// PSG 1's port B, appends it to a log at 0x4100 (its end kept at 0x4200)
// and, for code 0x10, keys a tone on PSG 2.
std::vector<uint8_t> BluePrintProgram() {
  Image p(0x1000);
  // DI / LD SP,4300h / LD HL,4100h / LD (4200h),HL / JR $
  p.emit({0xF3, 0x31, 0x00, 0x43, 0x21, 0x00, 0x41, 0x22, 0x00, 0x42, 0x18, 0xFE});
  // 0066: PUSH AF / PUSH HL / LD A,0Fh / LD (6000h),A / LD A,(6002h) /
  // LD HL,(4200h) / LD (HL),A / INC HL / LD (4200h),HL
  p.at(0x0066).emit({0xF5, 0xE5, 0x3E, 0x0F, 0x32, 0x00, 0x60, 0x3A, 0x02, 0x60, 0x2A, 0x00, 0x42, 0x77, 0x23,
                     0x22, 0x00, 0x42});
  p.emit(boardtest::Z80IfA(0x10, boardtest::Z80WritesStore(boardtest::AyToneWrites(kTonePeriod), 0x8000, 0x8001)));
  p.emit({0xE1, 0xF1, 0xED, 0x45});  // POP HL / POP AF / RETN
  return p.bytes;
}

// Field Combat's: it counts its starts at 0x5000, polls 0x6000 and for
// code 0x10 keys a tone on the second YM2149 (register at 0xA003, data at
// 0xA002).
std::vector<uint8_t> FieldCombatProgram() {
  Image p(0x4000);
  // DI / LD SP,7F00h / LD A,(5000h) / INC A / LD (5000h),A
  p.emit({0xF3, 0x31, 0x00, 0x7F, 0x3A, 0x00, 0x50, 0x3C, 0x32, 0x00, 0x50});
  // 000B poll: LD A,(6000h) / CP 10h / JR NZ poll
  p.emit({0x3A, 0x00, 0x60, 0xFE, 0x10, 0x20, 0xF9});
  p.emit(boardtest::Z80WritesStore(boardtest::AyToneWrites(kTonePeriod), 0xA003, 0xA002));
  p.emit({0x18, 0xFE});
  return p.bytes;
}

// City Connection's, on the 6809: it copies the code's low byte (SSG port
// A, register 14) to 0x0100 and its high byte (port B) to 0x0101, and when
// the low byte is 0x10 keys a tone on the AY-3-8910 at 0x4000/0x4001.
std::vector<uint8_t> CityConnectionProgram() {
  Image p(0x10000);
  p.at(0x8000).emit({0x1A, 0x50, 0x10, 0xCE, 0x0F, 0x00});  // ORCC #$50 / LDS #$0F00
  const size_t loop = p.pc;
  // LDA #$0E / STA $6000 / LDA $6001 / STA $0100 / CMPA #$10 / BNE loop,
  // then the same for 0x0F into 0x0101
  p.emit({0x86, 0x0E, 0xB7, 0x60, 0x00, 0xB6, 0x60, 0x01, 0xB7, 0x01, 0x00});
  p.emit({0x81, 0x10, 0x26, uint8_t(int(loop) - int(p.pc + 4))});
  p.emit({0x86, 0x0F, 0xB7, 0x60, 0x00, 0xB6, 0x60, 0x01, 0xB7, 0x01, 0x01});
  for (const auto& [reg, value] : boardtest::AyToneWrites(kTonePeriod))
    p.emit({0x86, reg, 0xB7, 0x40, 0x00, 0x86, value, 0xB7, 0x40, 0x01});
  p.emit({0x20, 0xFE});  // BRA *
  p.at(0xFFFE).emit({0x80, 0x00});
  return std::vector<uint8_t>(p.bytes.begin() + 0x8000, p.bytes.end());
}

// Ginga Ninkyoden's: it idles with interrupts on, counts the board timer's
// interrupts at 0x0010, and its NMI handler keys a tone on the AY-3-8910
// (0x2800/0x2801) and writes Y8950 register 0x20 (0x2000/0x2001) for code
// 0x10.
std::vector<uint8_t> GinganinProgram() {
  Image p(0x10000);
  // 4000: LDS #$0700 / ANDCC #$EF / BRA *
  p.at(0x4000).emit({0x10, 0xCE, 0x07, 0x00, 0x1C, 0xEF, 0x20, 0xFE});
  // 4100 IRQ: INC $0010 / RTI
  p.at(0x4100).emit({0x7C, 0x00, 0x10, 0x3B});
  // 4200 NMI: LDA $1800 / CMPA #$10 / BNE done
  p.at(0x4200).emit({0xB6, 0x18, 0x00, 0x81, 0x10});
  std::vector<uint8_t> body;
  auto write = [&body](uint16_t reg_address, uint8_t reg, uint8_t value) {
    body.insert(body.end(), {0x86, reg, 0xB7, uint8_t(reg_address >> 8), uint8_t(reg_address), 0x86, value, 0xB7,
                             uint8_t(reg_address >> 8), uint8_t(reg_address + 1)});
  };
  for (const auto& [reg, value] : boardtest::AyToneWrites(kTonePeriod)) write(0x2800, reg, value);
  write(0x2000, 0x20, 0x21);
  p.emit({0x26, uint8_t(body.size())});
  p.emit(body);
  p.emit({0x3B});  // RTI
  p.at(0xFFF8).emit({0x41, 0x00});  // IRQ
  p.at(0xFFFC).emit({0x42, 0x00, 0x40, 0x00});  // NMI, reset
  return p.bytes;
}

struct JalecoPsgTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_jaleco); }
  bool Open(const std::string& type, const std::vector<uint8_t>& program) {
    MakeArchive("psgfix", {{"prog.bin", program}});
    Entry("jaleco", type, "psgfix", {{"code", "prog.bin"}});
    return Start();
  }
  void Restart() {
    ssSoundTask::DestroyInstance();
    SetUpBoard(&ssRegisterFamily_jaleco);
  }
  static std::vector<uint8_t> Log() {
    std::vector<uint8_t> log;
    for (uint16_t a = 0x4100; a < cpumem_read8(0x4200) + 0x4100u; ++a) log.push_back(cpumem_read8(a));
    return log;
  }
  void ExpectTone(double hz) {
    const std::vector<double> out = Render(1.0);
    const std::vector<double> tone(out.begin() + Rate() / 5, out.end());
    EXPECT_GT(sigtest::AcRms(tone), 100.0);
    EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 32768, 50.0, 0.0), hz, 1.5);
  }
};

// The boot code 0x15, a played code with its tone, and each variant's stop
// codes, as the program's NMI handler saw them.
TEST_F(JalecoPsgTest, BluePrintCodesReachTheNmiHandlerThroughThePsgPort) {
  struct Case {
    const char* type;
    std::vector<uint8_t> stop;
  };
  const Case cases[] = {{"blueprnt", {0x80, 0xC0}}, {"grasspin", {0x0C}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Restart();
    ASSERT_TRUE(Open(c.type, BluePrintProgram()));
    auto* d = driver<BluePrintDriver>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Log(), std::vector<uint8_t>({0x15}));
    ASSERT_TRUE(d->Play(0x110));
    ExpectTone(1250000.0 / (16.0 * kTonePeriod));
    const uint64_t before = d->GetCpu().ElapsedCycles();
    ASSERT_TRUE(d->Stop());
    Render(0.05);
    std::vector<uint8_t> want = {0x15, 0x10};
    want.insert(want.end(), c.stop.begin(), c.stop.end());
    EXPECT_EQ(Log(), want);
    EXPECT_EQ(d->GetLatch(), c.stop.back());
    if (c.stop.size() == 2) {
      EXPECT_GE(d->GetCpu().ElapsedCycles() - before, 30000u);
    }
  }
  // The 240 Hz tick holds line 0 until the processor takes it.
  auto* d = driver<BluePrintDriver>();
  d->OnTimer(BluePrintDriver::kTickId);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_HOLD);
}

TEST_F(JalecoPsgTest, FieldCombatTheThirdPsgStopRestartsTheProgram) {
  ASSERT_TRUE(Open("fcombat", FieldCombatProgram()));
  auto* d = driver<FieldCombatDriver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetImage()[0x5000], 1);
  ASSERT_TRUE(d->Play(0x10));
  ExpectTone(1664000.0 / (16.0 * kTonePeriod));
  EXPECT_EQ(d->GetPsg(1)->GetRegister(8), 0x0F);
  // The register select and the data read of the third chip.
  cpumem_write8(0xC003, 0x01);
  cpumem_write8(0xC002, 0x0A);
  EXPECT_EQ(cpumem_read8(0xC001), 0x0A);
  EXPECT_EQ(d->GetImage()[0xC002], 0x0A);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetImage()[0x6000], 0);
  Render(0.05);
  EXPECT_EQ(d->GetImage()[0x5000], 2);
}

// The code's two bytes on the two SSG ports: the stop code 0xFFFF reads
// 0xFF on both.
TEST_F(JalecoPsgTest, CityConnectionReadsTheCodeFromBothSsgPorts) {
  MakeArchive("psgfix", {{"prog.bin", CityConnectionProgram()}});
  Entry("jaleco", "citycon", "psgfix", {{"code", "prog.bin", 0x8000}});
  ASSERT_TRUE(Start());
  auto* d = driver<CityConnectionDriver>();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Play(0x0210));
  ExpectTone(1250000.0 / (16.0 * kTonePeriod));
  EXPECT_EQ(d->GetImage()[0x0100], 0x10);
  EXPECT_EQ(d->GetImage()[0x0101], 0x02);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetLatch(), 0xFFFFu);
  // The program is parked past its loop; read the ports as it would.
  for (uint8_t reg : {0x0E, 0x0F}) {
    cpumem_write8(0x6000, reg);
    EXPECT_EQ(cpumem_read8(0x6001), 0xFF) << int(reg);
  }
  d->OnTimer(CityConnectionDriver::kTickId);
  EXPECT_EQ(d->GetCpu().GetRememberedLine(0), CPU_LINE_HOLD);
}

// The board timer: every P + 2 ticks once enabled; a period byte of 0
// never replaces P; a control byte without bit 7 stops it and keeps the
// count.
TEST_F(JalecoPsgTest, GinganinBoardTimer) {
  MakeArchive("psgfix", {{"prog.bin", GinganinProgram()}});
  Entry("jaleco", "ginganin", "psgfix", {{"code", "prog.bin"}});
  ASSERT_TRUE(Start());
  auto* d = driver<GinganinDriver>();
  ASSERT_NE(d, nullptr);
  auto ticks = [d](int n) {
    for (int i = 0; i < n; ++i) d->OnTimer(GinganinDriver::kTickId);
  };
  auto interrupts = [d] { return d->GetRam()[0x0010]; };
  cpumem_write8(0x0802, 3);
  cpumem_write8(0x0800, 0x80);
  EXPECT_EQ(d->GetPeriod(), 3);
  EXPECT_TRUE(d->IsTimerEnabled());
  EXPECT_EQ(cpumem_read8(0x0802), 0);  // nothing reads back
  for (int round = 1; round <= 3; ++round) {
    ticks(4);
    d->GetCpu().Execute(200);
    EXPECT_EQ(interrupts(), round - 1);
    ticks(1);
    d->GetCpu().Execute(200);
    EXPECT_EQ(interrupts(), round);
  }
  cpumem_write8(0x0802, 0);
  cpumem_write8(0x0800, 0x80);
  EXPECT_EQ(d->GetPeriod(), 3);
  ticks(2);
  cpumem_write8(0x0800, 0x00);
  EXPECT_FALSE(d->IsTimerEnabled());
  EXPECT_EQ(d->GetCounter(), 2);
  ticks(10);
  d->GetCpu().Execute(200);
  EXPECT_EQ(interrupts(), 3);
  EXPECT_EQ(d->GetCounter(), 2);
}

// With "s98enable" the log holds the Y8950's and the AY-3-8910's writes.
TEST_F(JalecoPsgTest, GinganinLogsBothChips) {
  user.Config("s98enable", "1").Config("wave_dir", user.root()).UseAsProfile();
  ssSoundTask::DestroyInstance();
  ssInstallS98Hooks();
  MakeArchive("psgfix", {{"prog.bin", GinganinProgram()}});
  Entry("jaleco", "ginganin", "psgfix", {{"code", "prog.bin"}});
  ASSERT_TRUE(Start());
  auto* d = driver<GinganinDriver>();
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->GetLog(), nullptr);
  ASSERT_TRUE(d->Play(0x10));
  ExpectTone(1789772.0 / (16.0 * kTonePeriod));
  ASSERT_TRUE(d->Stop());
  EXPECT_FALSE(d->GetLog()->IsOpen());
  std::filesystem::path s98;
  for (const auto& e : std::filesystem::directory_iterator(user.root()))
    if (e.path().extension() == ".s98") s98 = e.path();
  ASSERT_FALSE(s98.empty());
  std::ifstream in(s98, std::ios::binary);
  const std::vector<uint8_t> log(std::istreambuf_iterator<char>(in), {});
  const std::vector<uint8_t> opl = {0x00, 0x20, 0x21};  // device 0
  const std::vector<uint8_t> psg = {0x02, 0x08, 0x0F};  // device 1: level A
  EXPECT_NE(std::search(log.begin(), log.end(), opl.begin(), opl.end()), log.end());
  EXPECT_NE(std::search(log.begin(), log.end(), psg.begin(), psg.end()), log.end());
}

// Without an archive the three boards do not open.
TEST_F(JalecoPsgTest, BoardsWithoutAnArchiveDoNotOpen) {
  for (const char* type : {"blueprnt", "grasspin", "fcombat", "citycon"}) {
    SCOPED_TRACE(type);
    Restart();
    Entry("jaleco", type, "missing", {{"code", "prog.bin"}});
    EXPECT_FALSE(Start());
  }
}

}  // namespace
