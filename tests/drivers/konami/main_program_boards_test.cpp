// Yie Ar Kung-Fu, Ping-Pong and Shao-lin's Road: boards whose only
// processor runs the game, steered through the game's work RAM (6809) or a
// request loop the driver writes over the start-up (Z80).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/konami/konami_family.h"
#include "drivers/konami/pingpong_driver.h"
#include "drivers/konami/shaolins_driver.h"
#include "drivers/konami/yiear_driver.h"
#include "sound/chips/sn76496.h"
#include "sound/chips/vlm5030.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/konami/main_program_fixture.h"

namespace {

using namespace mainprogramtest;

// ---- Yie Ar Kung-Fu ---------------------------------------------------------

struct MainProgramTest : boardtest::FamilyTest<&ssRegisterFamily_konami> {
  // Every title is opened from an archive called "mainfix": members are the files put in it, and
  // roms say which file fills which role. The callers check the result for null before they use
  // it.
  template <typename D>
  D* Open(const std::string& type, const std::vector<boardtest::Member>& members,
          const std::vector<boardtest::Rom>& roms) {
    Restart();
    return OpenTitle<D>("konami", type, "mainfix", members, roms);
  }
  // The program stores enable at 0x5100 before its loop begins, so the value picks which
  // interrupts are open from the start: 0 for none, 0x04 for the IRQ alone.
  YieArDriver* OpenYieAr(uint8_t enable) {
    return Open<YieArDriver>("yiear", {{"prog.bin", YieArProgram(enable)}, {"speech.bin", boardtest::Pattern(0x2000, 3)}},
                             {{"code", "prog.bin"}, {"pcm", "speech.bin"}});
  }
};

// The timers are fired by hand through OnTimer, and the two handlers count themselves in work RAM.
// A count that moves, or stays, shows whether the enable bits let that interrupt through.
TEST_F(MainProgramTest, YieArInterruptsWaitForTheProgramsEnableBits) {
  YieArDriver* d = OpenYieAr(0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "YIE AR KUNG-FU");
  struct Step {
    uint8_t enable;
    bool nmi, irq;
  };
  // Bit 1 gates the NMI, bit 2 the 60 Hz interrupt; the other bits do
  // nothing.
  const Step steps[] = {{0x00, false, false}, {0x02, true, false}, {0x04, false, true},
                        {0x06, true, true},   {0xF9, false, false}, {0x06, true, true}};
  // 0xF9 sets every bit except 1 and 2, so it must close both interrupts. The 0x06 after it shows
  // that they open again.
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.enable));
    // The value goes to the program's own cell, not to 0x4000: the loop copies 0x5100 there
    // without end and would soon overwrite a direct write.
    cpumem_write8(kYieArEnable, s.enable);
    d->Update(0.001, 44100);  // the program's loop stores it at 0x4000
    EXPECT_EQ(d->NmiEnabled(), s.nmi);
    EXPECT_EQ(d->IrqEnabled(), s.irq);
    // The counts are never reset and grow from step to step, so each step compares with the values
    // it found. GetRam starts at 0x5000 here, which puts 0x5200 at index 0x200.
    const uint8_t irqs = d->GetRam()[kYieArIrqs - 0x5000];
    const uint8_t nmis = d->GetRam()[kYieArNmis - 0x5000];
    // Each timer call is followed by a slice of its own, so the program can take the interrupt and
    // finish the handler before the next one is raised.
    d->OnTimer(YieArDriver::kIrqTimerId);
    d->Update(0.001, 44100);
    d->OnTimer(YieArDriver::kNmiTimerId);
    d->Update(0.001, 44100);
    d->OnTimer(3);  // no timer of the board
    d->Update(0.001, 44100);
    EXPECT_EQ(d->GetRam()[kYieArIrqs - 0x5000], irqs + (s.irq ? 1 : 0));
    EXPECT_EQ(d->GetRam()[kYieArNmis - 0x5000], nmis + (s.nmi ? 1 : 0));
    EXPECT_EQ(d->GetCpu().GetLine(M6809_IRQ_LINE), CPU_LINE_CLEAR);  // the held line went with the acknowledge
  }
}

TEST_F(MainProgramTest, YieArPlayLeavesTheRequestInWorkRam) {
  YieArDriver* d = OpenYieAr(0x04);
  ASSERT_NE(d, nullptr);
  // Only the low byte of the code is kept: 0x11A becomes 0x1A, which is also the code the handler
  // answers with a tone.
  ASSERT_TRUE(d->Play(0x11A));
  EXPECT_EQ(cpumem_read8(YieArDriver::kCodeCell), 0x1A);
  EXPECT_EQ(cpumem_read8(YieArDriver::kCodeFlag), 1);
  EXPECT_EQ(d->GetRam()[kYieArIrqs - 0x5000], 0);  // no interrupt of its own
  // The first tick makes the IRQ handler clear the flag, note the code at 0x5202 and, because it
  // equals kYieArTone, write the tone to the chip.
  d->OnTimer(YieArDriver::kIrqTimerId);
  d->Update(0.001, 44100);
  EXPECT_EQ(d->GetRam()[kYieArLast - 0x5000], 0x1A);
  EXPECT_EQ(cpumem_read8(YieArDriver::kCodeFlag), 0);
  // The tone code keyed the SN76489A at 0x4900.
  EXPECT_EQ(d->GetPsg()->GetRegister(0), kTonePeriod);
  // Stop is a request for code 0. No slice runs after it, so the cell and the flag can still be
  // read before the handler takes them.
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(cpumem_read8(YieArDriver::kCodeCell), 0);
  EXPECT_EQ(cpumem_read8(YieArDriver::kCodeFlag), 1);
}

TEST_F(MainProgramTest, YieArMemoryMap) {
  YieArDriver* d = OpenYieAr(0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetSpeechRom()[0x1FFF], boardtest::Pattern(0x2000, 3)[0x1FFF]);
  EXPECT_EQ(d->GetPsg()->GetStep(), sn76496::update_step(Rate(), YieArDriver::kPsgClock));
  struct Case {
    uint16_t address;
    uint8_t reads;  // after a write of 0x5A
  };
  // The bytes at 0x8000 and 0xFFFE are the first opcode of the program and the high byte of its
  // reset vector, so those two rows show that a write leaves the ROM unchanged.
  const Case cases[] = {
      {0x0000, 0x00}, {0x0001, 0xFF}, {0x1234, 0xFF}, {0x4000, 0xFF}, {0x4900, 0xFF}, {0x4BFF, 0xFF},
      {0x4C00, 0x00}, {0x4C01, 0xFF}, {0x4D00, 0x00}, {0x4E00, 0x00}, {0x4E03, 0x00}, {0x4E04, 0xFF},
      {0x4FFF, 0xFF}, {0x5000, 0x5A}, {0x5FFF, 0x5A}, {0x8000, 0x10}, {0xFFFE, 0x80},
  };
  for (const Case& c : cases) {
    // 0x4000 holds the interrupt enable bits and 0x4900 is the sound chip. A write of 0x5A would
    // change their state, so these two are only read.
    if (c.address != 0x4000 && c.address != 0x4900) cpumem_write8(c.address, 0x5A);
    EXPECT_EQ(cpumem_read8(c.address), c.reads) << std::hex << c.address;
  }
  cpumem_write8(0x4900, 0x9A);  // SN76489A: channel 0 attenuation 10
  EXPECT_EQ(d->GetPsg()->GetRegister(1), 0x0A);
  // 0x4A00 bit 1 raises the VLM5030's start: 0x0000 then reads it busy.
  cpumem_write8(0x4B00, 0x00);
  cpumem_write8(0x4A00, 0x02);
  // The same address read 0 in the table above, before the start bit was written.
  EXPECT_EQ(cpumem_read8(0x0000), 1);
}

// ---- Shao-lin's Road --------------------------------------------------------

ShaolinsDriver* OpenShaolins(MainProgramTest& t) {
  return t.Open<ShaolinsDriver>("shaolins", {{"prog.bin", ShaolinsProgram()}}, {{"code", "prog.bin"}});
}

TEST_F(MainProgramTest, ShaolinsIdlesInThePatchedLoopWhileTheNmiRunsTheSound) {
  ShaolinsDriver* d = OpenShaolins(*this);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "SHAO-LIN'S ROAD");
  // 0x12 is the 6809's NOP. The program has four SWIs at this place, and its SWI handler would
  // leave 0xEE at 0x2902, so the zero found there below shows that none of them ran.
  const std::vector<uint8_t> patched = {0x12, 0x12, 0x12, 0x12};
  EXPECT_EQ(std::vector<uint8_t>(d->GetImage() + 0xB8C4, d->GetImage() + 0xB8C8), patched);
  // STA $0900, then BRA with 0xFB, which is -5: counted from 0xB8D5 it leads back to 0xB8D0. The
  // boot run must therefore end with the PC inside these five bytes.
  const std::vector<uint8_t> idle = {0xB7, 0x09, 0x00, 0x20, 0xFB};
  EXPECT_EQ(std::vector<uint8_t>(d->GetImage() + 0xB8D0, d->GetImage() + 0xB8D5), idle);
  EXPECT_EQ(d->GetRam()[kShaolinsSwi], 0);
  const int64_t pc = d->GetCpu().GetRegister(M6809_PC);
  EXPECT_GE(pc, 0xB8D0);
  EXPECT_LE(pc, 0xB8D4);
  EXPECT_EQ(d->GetRam()[kShaolinsNmis], 0);  // no NMI during the boot run

  ASSERT_TRUE(d->Play(0x12C));
  // This driver's RAM is indexed by the full CPU address, unlike Yie Ar's, which needs 0x5000
  // taken off.
  EXPECT_EQ(d->GetRam()[ShaolinsDriver::kCodeCell], kShaolinsTone);
  EXPECT_EQ(d->GetRam()[ShaolinsDriver::kCodeFlag], 1);
  d->OnTimer(ShaolinsDriver::kNmiTimerId);
  d->Update(0.001, 44100);
  d->OnTimer(2);  // not the board's timer
  d->Update(0.001, 44100);
  EXPECT_EQ(d->GetRam()[kShaolinsNmis], 1);
  EXPECT_EQ(d->GetRam()[kShaolinsLast], kShaolinsTone);
  EXPECT_EQ(d->GetRam()[ShaolinsDriver::kCodeFlag], 0);
  // The handler writes its tone to 0x0400, which belongs to the second chip, so the first chip's
  // period must still be 0.
  EXPECT_EQ(d->GetPsg(1)->GetRegister(0), kShaolinsTonePeriod);
  EXPECT_EQ(d->GetPsg(0)->GetRegister(0), 0);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetRam()[ShaolinsDriver::kCodeCell], 0);
  EXPECT_EQ(d->GetRam()[ShaolinsDriver::kCodeFlag], 1);
}

TEST_F(MainProgramTest, ShaolinsChipsAndMemory) {
  ShaolinsDriver* d = OpenShaolins(*this);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetPsg(0)->GetStep(), sn76496::update_step(Rate(), ShaolinsDriver::kPsg1Clock));
  EXPECT_EQ(d->GetPsg(1)->GetStep(), sn76496::update_step(Rate(), ShaolinsDriver::kPsg2Clock));
  // Attenuation writes of channel 0: which chip each address reaches.
  struct ChipCase {
    uint16_t address;
    uint8_t first, second;  // the chips' attenuation after the write
  };
  const ChipCase chip_cases[] = {
      {0x0300, 0x01, 0x00}, {0x03FF, 0x02, 0x00}, {0x0400, 0x02, 0x03},
      {0x04FF, 0x02, 0x04}, {0x02FF, 0x02, 0x04}, {0x0500, 0x02, 0x04},
  };
  // The level rises with each write, so the value found in a chip tells which write reached it.
  // The last two addresses send 5 and 6, and both chips keep 2 and 4. It must stay below 16, or it
  // would spill into the command bits of 0x90.
  uint8_t level = 1;
  for (const ChipCase& c : chip_cases) {
    cpumem_write8(c.address, 0x90 | level++);
    EXPECT_EQ(d->GetPsg(0)->GetRegister(1), c.first) << std::hex << c.address;
    EXPECT_EQ(d->GetPsg(1)->GetRegister(1), c.second) << std::hex << c.address;
  }
  // RAM in three blocks; 0x0500-0x07FF reads 0xFF; 0x4000-0x5FFF is the
  // image, read only.
  for (uint16_t a : {0x2800, 0x2BFF, 0x3000, 0x33FF, 0x3800, 0x3FFF}) {
    cpumem_write8(a, 0x5A);
    EXPECT_EQ(d->GetRam()[a], 0x5A) << std::hex << a;
  }
  // The gaps between the RAM blocks drop writes. The check looks at the driver's array itself, so
  // it doesn't depend on what the bus reads there.
  for (uint16_t a : {0x2C00, 0x2FFF, 0x3400, 0x37FF}) {
    cpumem_write8(a, 0x5A);
    EXPECT_EQ(d->GetRam()[a], 0) << std::hex << a;
  }
  for (uint16_t a : {0x0500, 0x07FF}) {
    cpumem_write8(a, 0x5A);
    EXPECT_EQ(cpumem_read8(a), 0xFF) << std::hex << a;
  }
  cpumem_write8(0x4000, 0x00);
  // 0x5C is the byte that ShaolinsProgram puts at 0x4000.
  EXPECT_EQ(cpumem_read8(0x4000), 0x5C);
}

// ---- Ping-Pong ---------------------------------------------------------------

PingPongDriver* OpenPingPong(MainProgramTest& t) {
  return t.Open<PingPongDriver>("pingpong", {{"prog.bin", PingPongProgram()}}, {{"code", "prog.bin"}});
}

// The program appends one byte for each call of 0x1915 and keeps the length at 0x8110. Nothing
// empties the log, so a later check sees the earlier codes as well.
std::vector<uint8_t> PingPongLog(const PingPongDriver& d) {
  const uint8_t* ram = d.GetRam();
  return std::vector<uint8_t>(ram + kPingPongLog, ram + kPingPongLog + ram[kPingPongLogSize]);
}

TEST_F(MainProgramTest, PingPongRequestLoopCallsTheSoundRoutines) {
  PingPongDriver* d = OpenPingPong(*this);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "KONAMI'S PING-PONG");
  struct Patch {
    uint16_t address;
    std::vector<uint8_t> bytes;
  };
  // In Z80 code these are JP 7E00h over the reset, CALL 400Ch, three plain RETs, and DI / IM 1
  // where the loop's code begins. The last patch ends in JR with 0xD6, which is -42: from 0x7E37
  // it goes back to 0x7E0D.
  const Patch patches[] = {{0x0000, {0xC3, 0x00, 0x7E}}, {0x004B, {0xCD, 0x0C, 0x40}}, {0x015A, {0xC9}},
                           {0x0250, {0xC9}},             {0x0C3B, {0xC9}},             {0x7E00, {0xF3, 0xED, 0x56}},
                           {0x7E34, {0xA4, 0x18, 0xD6}}};
  for (const Patch& p : patches)
    EXPECT_EQ(std::vector<uint8_t>(d->GetImage() + p.address, d->GetImage() + p.address + p.bytes.size()), p.bytes)
        << std::hex << p.address;
  EXPECT_EQ(d->GetCpu().ElapsedCycles(), 0u);  // no boot run

  d->Update(0.01, 44100);
  EXPECT_EQ(d->GetRam()[kPingPongInit], 1);
  EXPECT_EQ(d->GetRam()[kPingPongInit + 1], 2);
  EXPECT_EQ(d->GetRam()[0x97FE], 0x7E);  // the loop's stack: the return from 0x0189's call

  ASSERT_TRUE(d->Play(0x85));
  EXPECT_EQ(d->GetFlag(), 1);
  EXPECT_EQ(d->GetCode(), 0x85);
  // Several slices are needed because each one ends at a poll of the request, long before its
  // cycles are used up.
  for (int i = 0; i < 3; ++i) d->Update(0.01, 44100);
  EXPECT_EQ(PingPongLog(*d), std::vector<uint8_t>({0x05}));  // masked to 7 bits
  EXPECT_EQ(d->GetRam()[kPingPongSecond], 1);
  EXPECT_EQ(d->GetFlag(), 0);
  EXPECT_EQ(d->GetPsg()->GetRegister(0), kTonePeriod);

  ASSERT_TRUE(d->Stop());
  // Stop raises flag 2 where Play raises 1, yet both requests reach 0x1915 and 0x0C1B: the log
  // gains a 0 and the second count goes to 2.
  EXPECT_EQ(d->GetFlag(), 2);
  EXPECT_EQ(d->GetCode(), 0);
  for (int i = 0; i < 3; ++i) d->Update(0.01, 44100);
  EXPECT_EQ(PingPongLog(*d), std::vector<uint8_t>({0x05, 0x00}));
  EXPECT_EQ(d->GetRam()[kPingPongSecond], 2);
  EXPECT_EQ(d->GetFlag(), 0);
  EXPECT_EQ(d->GetPsg()->GetRegister(1), 0x0F);  // tone 0 off
}

TEST_F(MainProgramTest, PingPongEachPollEndsTheSlice) {
  PingPongDriver* d = OpenPingPong(*this);
  ASSERT_NE(d, nullptr);
  // 30,720 cycles a slice: the start-up reaches its first poll in a few
  // hundred, each later slice runs one turn of the loop.
  d->Update(0.01, 44100);
  const uint64_t start = d->GetCpu().ElapsedCycles();
  EXPECT_GT(start, 0u);
  EXPECT_LT(start, 500u);
  for (int i = 0; i < 4; ++i) {
    const uint64_t before = d->GetCpu().ElapsedCycles();
    d->Update(0.01, 44100);
    // A turn of under 100 cycles out of 30,720 shows that the poll cut the slice short, and more
    // than 0 shows that the program still moves on every time.
    const uint64_t ran = d->GetCpu().ElapsedCycles() - before;
    EXPECT_GT(ran, 0u);
    EXPECT_LT(ran, 100u);
  }
}

TEST_F(MainProgramTest, PingPongInterruptStaysUntilTheProgramClearsIt) {
  PingPongDriver* d = OpenPingPong(*this);
  ASSERT_NE(d, nullptr);
  d->Update(0.01, 44100);  // up to the first poll, interrupts on
  d->OnTimer(1);           // not the board's timer
  d->Update(0.01, 44100);
  EXPECT_EQ(d->GetRam()[kPingPongIrqs], 0);
  // The line is asserted as soon as the timer fires, before the CPU runs again. The handler takes
  // it in the next slice.
  d->OnTimer(PingPongDriver::kIrqTimerId);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  d->Update(0.01, 44100);
  // The handler clears the line before its EI and RETI. With the line still held, the interrupt
  // could be taken again at once and the count could pass 1.
  EXPECT_EQ(d->GetRam()[kPingPongIrqs], 1);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);  // the handler's write of 0xA600
  // The I/O area: the request bytes, and 0 for the rest.
  cpumem_write8(0xA4F1, 0x33);
  EXPECT_EQ(d->GetCode(), 0x33);
  EXPECT_EQ(cpumem_read8(0xA4F1), 0x33);
  EXPECT_EQ(cpumem_read8(0xA000), 0);
  EXPECT_EQ(cpumem_read8(0xA400), 0);
  EXPECT_EQ(cpumem_read8(0xAFFF), 0);
}

// The entries name an archive that this test never makes, so Start has to fail for each of the
// three boards.
TEST_F(MainProgramTest, PingPongWithoutItsArchiveFailsToOpen) {
  Entry("konami", "pingpong", "absent", {{"code", "prog.bin"}});
  EXPECT_FALSE(Start());
  // The 6809 games too, naming the archive.
  for (const char* type : {"yiear", "shaolins"}) {
    Entry("konami", type, "absent", {{"code", "prog.bin"}});
    EXPECT_FALSE(Start()) << type;
    EXPECT_EQ(task().GetDriverErrorText(), "Archive open error: absent") << type;
  }
}

}  // namespace
