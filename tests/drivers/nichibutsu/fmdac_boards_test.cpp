#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/record_hooks.h"
#include "core/s98_writer.h"
#include "drivers/nichibutsu/crazyclimber2_driver.h"
#include "drivers/nichibutsu/nichibutsu_family.h"
#include "drivers/nichibutsu/terracresta_driver.h"
#include "sound/chips/dac.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"

namespace {

using boardtest::Image;

// One board of the two driver classes as a test reaches it.
struct Board {
  const char* type;
  uint16_t ram;        // a RAM byte the program may use
  uint16_t stack;      // the stack's top
  uint16_t read_only;  // a program byte next to RAM
  uint8_t stop_latch;  // the latch after Stop
  int irq_timer;
  double clock;
  bool shadow_reads;  // unhandled ports read back the last write (else 0xFF)
};

constexpr Board kBoards[] = {
    {"terracre", 0xC000, 0xD000, 0xBFFF, 0xFD, TerraCrestaDriver::kIrqTimerId, 4000000.0, true},
    {"terracra", 0xCFFF, 0xD000, 0xBFFF, 0xFD, TerraCrestaDriver::kIrqTimerId, 4000000.0, true},
    {"cclimbr2", 0xC000, 0x0000, 0xBFFF, 0x7D, CrazyClimber2Driver::kIrqTimerId, 3072000.0, false},
    {"terraf", 0xF800, 0x0000, 0xF7FF, 0x7D, CrazyClimber2Driver::kIrqTimerId, 3072000.0, false},
};

// The boot stores 5Ah into RAM and tries the program byte below it; the
// interrupt handler (IM 1) counts into the 16-bit word at `ram`:
//   0000  DI / LD SP,stack / IM 1 / LD A,5Ah / LD (ram+2),A / LD (ro),A
//         LD HL,0 / LD (ram),HL / EI / JR $
//   0038  PUSH HL / LD HL,(ram) / INC HL / LD (ram),HL / POP HL / EI / RETI
std::vector<uint8_t> CountingProgram(const Board& b) {
  const uint16_t mark = b.ram == 0xCFFF ? 0xCFFE : b.ram + 2;
  const uint16_t count = b.ram == 0xCFFF ? 0xC000 : b.ram;
  auto lo = [](uint16_t a) { return uint8_t(a); };
  auto hi = [](uint16_t a) { return uint8_t(a >> 8); };
  Image p(0x100);
  p.emit({0xF3, 0x31, lo(b.stack), hi(b.stack), 0xED, 0x56, 0x3E, 0x5A, 0x32, lo(mark), hi(mark)});
  p.emit({0x32, lo(b.read_only), hi(b.read_only), 0x21, 0x00, 0x00, 0x22, lo(count), hi(count), 0xFB, 0x18, 0xFE});
  p.at(0x38).emit({0xE5, 0x2A, lo(count), hi(count), 0x23, 0x22, lo(count), hi(count), 0xE1, 0xFB, 0xED, 0x4D});
  return p.bytes;
}

struct FmDacTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_nichibutsu); }
  // Opens the board with the counting program; the driver as its base.
  NichibutsuFmDacBoard* Open(const Board& b, const std::vector<std::pair<std::string, int>>& options = {}) {
    ssSoundTask::DestroyInstance();
    return OpenTitle<NichibutsuFmDacBoard>("nichibutsu", b.type, "fmdac", {{"sound.bin", CountingProgram(b)}},
                                           {{"code", "sound.bin"}}, options);
  }
  uint8_t In(int port) {
    return dynamic_cast<TerraCrestaDriver*>(task().GetDriver()) ? TerraCrestaDriver::PortRead(port)
                                                                 : CrazyClimber2Driver::PortRead(port);
  }
  void Out(int port, uint8_t v) {
    if (dynamic_cast<TerraCrestaDriver*>(task().GetDriver()))
      TerraCrestaDriver::PortWrite(port, v);
    else
      CrazyClimber2Driver::PortWrite(port, v);
  }
};

// The latch takes code x 2 + 1 (the code's top bit lost) and is read once;
// the Z80's own write replaces it; port 4 reads 0 whatever was written; Stop
// leaves its code. Other ports read back on Terra Cresta and 0xFF on Crazy
// Climber 2.
TEST_F(FmDacTest, LatchAndPortReads) {
  for (const Board& b : kBoards) {
    SCOPED_TRACE(b.type);
    NichibutsuFmDacBoard* d = Open(b);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->Play(0x40));
    EXPECT_EQ(d->GetLatch(), 0x81);
    ASSERT_TRUE(d->Play(0x80));
    EXPECT_EQ(d->GetLatch(), 0x01);
    EXPECT_EQ(In(0x0306), 0x01);
    EXPECT_EQ(In(6), 0);
    Out(6, 0x42);
    EXPECT_EQ(In(6), 0x42);
    EXPECT_EQ(In(6), 0);
    Out(4, 0x55);
    EXPECT_EQ(In(4), 0);
    Out(5, 0x33);
    EXPECT_EQ(In(5), b.shadow_reads ? 0x33 : 0xFF);
    EXPECT_EQ(In(0x77), b.shadow_reads ? 0x00 : 0xFF);
    ASSERT_TRUE(d->Stop());
    EXPECT_EQ(d->GetLatch(), b.stop_latch);
  }
}

// The Terra Cresta OPL row's "stop" option replaces the stop code.
TEST_F(FmDacTest, StopOptionSetsTheStopCode) {
  NichibutsuFmDacBoard* d = Open(kBoards[0], {{"stop", 5}});
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetLatch(), 0x0B);
}

// The 7680 Hz timer interrupts with vector 0x80; RAM takes writes, the
// program area does not; Update runs the board's clock.
TEST_F(FmDacTest, TimerInterruptMemoryAndClock) {
  for (const Board& b : kBoards) {
    SCOPED_TRACE(b.type);
    NichibutsuFmDacBoard* d = Open(b);
    ASSERT_NE(d, nullptr);
    const uint16_t mark = b.ram == 0xCFFF ? 0xCFFE : b.ram + 2;
    const uint16_t count = b.ram == 0xCFFF ? 0xC000 : b.ram;
    EXPECT_EQ(d->GetImage()[mark], 0x5A);
    EXPECT_EQ(d->GetImage()[b.read_only], 0x00);
    EXPECT_EQ(d->GetVector(), 0xFF);
    d->OnTimer(b.irq_timer);
    EXPECT_EQ(d->GetVector(), NichibutsuFmDacBoard::kIrqVector);
    EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
    const uint64_t before = d->GetCpu().ElapsedCycles();
    d->Update(0.001, 0);
    // The idle loop's last JR may run past the count.
    EXPECT_NEAR(static_cast<double>(d->GetCpu().ElapsedCycles() - before), b.clock / 1000, 12);
    // Through the scheduler: 768 pulses in a tenth of a second, less the few
    // that come while the handler runs with interrupts off.
    const int start = d->GetImage()[count] | d->GetImage()[count + 1] << 8;
    Render(0.1);
    const int taken = (d->GetImage()[count] | d->GetImage()[count + 1] << 8) - start;
    EXPECT_GE(taken, 700);
    EXPECT_LE(taken, 769);
  }
}

// Ports 0-1 reach the board's FM chip, 2 and 3 one DAC each.
TEST_F(FmDacTest, ChipsOnTheirPorts) {
  for (const Board& b : kBoards) {
    SCOPED_TRACE(b.type);
    NichibutsuFmDacBoard* d = Open(b);
    ASSERT_NE(d, nullptr);
    const uint8_t dac0 = d->GetDac(0)->GetPendingCount();
    const uint8_t dac1 = d->GetDac(1)->GetPendingCount();
    Out(2, 0x90);
    EXPECT_EQ(d->GetDac(0)->GetPendingCount(), dac0 + 1);
    EXPECT_EQ(d->GetDac(1)->GetPendingCount(), dac1);
    Out(3, 0x70);
    EXPECT_EQ(d->GetDac(1)->GetPendingCount(), dac1 + 1);
    EXPECT_TRUE(InMixer(d->GetDac(0)));
    EXPECT_TRUE(InMixer(d->GetDac(1)));
  }
  auto* tc = dynamic_cast<TerraCrestaDriver*>(Open(kBoards[1]));
  ASSERT_NE(tc, nullptr);
  EXPECT_EQ(tc->GetOpl(), nullptr);
  ASSERT_NE(tc->GetOpn(), nullptr);
  EXPECT_TRUE(InMixer(tc->GetOpn()));
}

// The S98 file names the board's FM chip; Terra Cresta's stop code does not
// start the count, Crazy Climber 2 starts it for every code; Stop closes it.
TEST_F(FmDacTest, LogNamesTheChipAndStartsOnAPlay) {
  struct Case {
    const Board* board;
    int type;
    int quiet_code;  // a code that does not start the log (-1: none)
  };
  const Case cases[] = {
      {&kBoards[0], S98Writer::kYM3526, 126},
      {&kBoards[1], S98Writer::kYM2203, 126},
      {&kBoards[2], S98Writer::kYM3812, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board->type);
    const std::filesystem::path dir = std::filesystem::path(user.root()) / c.board->type;
    std::filesystem::create_directories(dir);
    user.Config("s98enable", "1").Config("wave_dir", dir.string()).UseAsProfile();
    ssSoundTask::DestroyInstance();
    ssInstallS98Hooks();
    NichibutsuFmDacBoard* d = Open(*c.board);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->GetLog(), nullptr);
    ASSERT_TRUE(d->GetLog()->IsOpen());
    ASSERT_TRUE(d->Play(126));
    EXPECT_EQ(d->GetLog()->IsStarted(), c.quiet_code != 126);
    ASSERT_TRUE(d->Play(1));
    EXPECT_TRUE(d->GetLog()->IsStarted());
    Out(0, 0x20);
    Out(1, 0x21);
    ASSERT_TRUE(d->Stop());
    EXPECT_FALSE(d->GetLog()->IsOpen());
    const std::vector<uint8_t> log = mirl_test::ReadFirstS98(dir.string());
    ASSERT_FALSE(log.empty());
    ASSERT_GE(log.size(), 0x28u);
    EXPECT_EQ(log[0x20], c.type);
    EXPECT_EQ(log[0x24] | log[0x25] << 8 | log[0x26] << 16 | log[0x27] << 24, 4000000);
    const std::vector<uint8_t> write = {0x00, 0x20, 0x21};
    EXPECT_NE(std::search(log.begin(), log.end(), write.begin(), write.end()), log.end());
  }
}

}  // namespace
