// The PC-9821 host on the IA-32 core: 32-bit accesses across the direct
// part and the EMS window, the request queue, the A20 ports, the
// level-triggered controller, the INT 18h entry without beep calls, its
// options and its boards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sound_task.h"
#include "cpu/kit/ia32/ia32.h"
#include "machines/hosts/pch21.h"
#include "tests/support/fresh_sound_task.h"
#include "titles/driver_config.h"

namespace {

// Checks the PC-9821 host through its public interface: memory and port accesses, queued requests,
// timers, options and sound boards. A test builds a machine, configures it, and then either pokes
// it directly or runs it for a short time from a chosen CS:IP. BIOS hook addresses gather in one
// global list because the callback is a plain function. The processor state is global too, so the
// tests keep one machine alive at a time.
std::vector<uint32_t> g_hooks;
// Changes no machine state, so execution simply goes on after the hook.
bool record_hook(uint32_t address) {
  g_hooks.push_back(address);
  return false;
}

// Initialises the host on construction; Configure must follow where a test needs options or the
// hook recorder.
class Pc9821 : public PCH21 {
 public:
  Pc9821() { Initialize(); }
  void Configure(const std::vector<std::pair<std::string, int32_t>>& options = {}) {
    ssDriverConfig config;
    for (const auto& [name, value] : options) config.SetOption(name, value);
    LoadOptions(&config);
    InstallCallbacks(record_hook);
  }
  void RunAt(uint16_t cs, uint16_t ip, double seconds) {
    Core().load_segment(PcCore::CS, cs);
    Core().load_segment(PcCore::SS, 0x9000);
    Core().set_ip(ip);
    // With SP 0 the first push wraps to 9000:FFFE, the top of the stack segment.
    Core().set_sp(0);
    Run(seconds);
  }
};

class Pc9821Host : public mirl_test::FreshSoundTask {
 protected:
  void SetUp() override {
    FreshSoundTask::SetUp();
    // The list outlives a test, so addresses from an earlier one would upset the checks of its
    // first or whole content.
    g_hooks.clear();
  }
};

TEST_F(Pc9821Host, WideAccessesAcrossTheDirectPartAndTheEmsWindow) {
  Pc9821 m;
  m.Configure({{"extramsize", 1 << 20}});
  // The four bytes straddle A0000h, two on each side, so a 32-bit read has to join both parts, low
  // byte first.
  for (uint32_t i = 0; i < 4; ++i) m.Write8(0x9FFFE + i, static_cast<uint8_t>(0x11 * (i + 1)));
  EXPECT_EQ(m.Read32(0x9FFFE), 0x44332211u);
  m.Write32(0x9FFFD, 0xA1B2C3D4);
  // The write at 9FFFDh puts D4, C3 and B2 below the boundary and the top byte A1 on it.
  EXPECT_EQ(m.Read8(0xA0000), 0xA1);

  // Page 1 of the window shows extended memory at 64 KB of bank 1.
  m.Write8(0x110000, 0x5A);
  m.Write8(0x110001, 0x6B);
  m.WritePort(0x8E9, 1);
  m.WritePort(0x8E3, 0x10);
  m.Write8(0xC3FFE, 0x01);
  m.Write8(0xC3FFF, 0x02);
  // Page 1 starts at C4000h: the low half comes from the two bytes just below it, the high half
  // from 110000h (5Ah) and 110001h (6Bh).
  EXPECT_EQ(m.Read32(0xC3FFE), 0x6B5A0201u);
  m.Write32(0xC3FFE, 0x99887766);
  EXPECT_EQ(m.Read8(0x110001), 0x99);
}

TEST_F(Pc9821Host, RequestsWaitForTheRunLoop) {
  Pc9821 m;
  m.Configure();
  EXPECT_TRUE(m.Request(1, 5));
  EXPECT_EQ(m.Mailbox().pending, 1) << "Request never runs the machine";
  m.RunAt(0xFD80, 0x013A, 0.001);  // the polling loop
  EXPECT_EQ(m.Mailbox().pending, 0);
  EXPECT_EQ(m.Mailbox().command, 1);
  EXPECT_EQ(m.Mailbox().parameter, 5u);
  EXPECT_EQ(g_hooks.front(), PCH::kRequestEntry);
}

TEST_F(Pc9821Host, A20Ports) {
  Pc9821 m;
  m.Configure();
  struct Step {
    uint32_t port;
    uint8_t value;
    bool on;
  };
  EXPECT_EQ(m.ReadPort(0xF2), 0xFF) << "off after the core's initialisation";
  EXPECT_EQ(m.ReadPort(0xF6), 0x01);
  // The state carries from step to step. 07h is written while A20 is on and must not turn it off;
  // the final write to F0h needs it on to show that it turns it off.
  for (const Step s : {Step{0xF2, 0x00, true}, Step{0xF6, 0x03, false}, Step{0xF6, 0x02, true},
                       Step{0xF6, 0x07, true}, Step{0xF0, 0x00, false}}) {
    SCOPED_TRACE(testing::Message() << std::hex << s.port << " " << int(s.value));
    m.WritePort(s.port, s.value);
    EXPECT_EQ(ia32_a20_mask(), s.on ? IA32_A20_ON : IA32_A20_OFF);
    EXPECT_EQ(m.ReadPort(0xF2), s.on ? 0xFE : 0xFF);
    EXPECT_EQ(m.ReadPort(0xF6), s.on ? 0x02 : 0x01);
  }
  EXPECT_EQ(m.ReadPort(0xF0), 0x19);
  EXPECT_EQ(m.ReadPort(0x32), 0xFF) << "no beep-type switch";
}

TEST_F(Pc9821Host, LevelTriggeredControllerKeepsTheLineUntilLowered) {
  for (const bool level : {false, true}) {
    SCOPED_TRACE(level ? "level" : "edge");
    Pc9821 m;
    m.Configure();
    m.WritePic(0x00, level ? 0x19 : 0x11);  // ICW1, then ICW2-4 and the mask with IR0 open
    for (uint8_t v : {0x08, 0x80, 0x1D, 0xFE}) m.WritePic(0x02, v);
    m.RaiseIrq(0);
    // A maskable interrupt is taken only with IF set, and no program has run to set it.
    ia32_state.eflags |= IA32_IF;
    m.CheckInterrupts();
    EXPECT_EQ(ia32_state.cs, 0xFD80) << "vector 08h entered";
    EXPECT_EQ(m.Pics().master.isr, 0x01);
    // Bit 3 of ICW1 (19h against 11h) selects level triggering: the request then survives
    // acceptance until the line is lowered, while an edge request is consumed.
    EXPECT_EQ(m.Pics().master.irr & 1, level ? 1 : 0);
    m.LowerIrq(0);
    EXPECT_EQ(m.Pics().master.irr & 1, 0);
  }
}

TEST_F(Pc9821Host, BeepCallOfInt18hOnlyReachesTheHook) {
  Pc9821 m;
  m.Configure();
  // At 0060:0000: MOV AH,17h; INT 18h; HLT; JMP to the HLT.
  const uint8_t program[] = {0xB4, 0x17, 0xCD, 0x18, 0xF4, 0xEB, 0xFD};
  m.WriteBlock(0x600, program, sizeof program);
  const uint8_t mask = m.Read8(0);
  m.RunAt(0x0060, 0x0000, 0.001);
  // FD880h is FD80:0080, the one hook this program reaches.
  EXPECT_EQ(g_hooks, std::vector<uint32_t>{0xFD880});
  EXPECT_EQ(ia32_state.cs, 0x0060);
  // The HLT is at offset 4: two bytes of MOV and two of INT come before it. The JMP at 5 has
  // displacement -3 from 7 and so returns to it after a wake-up.
  EXPECT_EQ(ia32_state.ip, 0x0004);
  EXPECT_EQ(m.Read8(0), mask);
  EXPECT_EQ(m.Read16(0x18 * 4), 0x0130);
  EXPECT_EQ(m.Read16(0x18 * 4 + 2), 0xFD80);
}

TEST_F(Pc9821Host, TimerIdsOfThePc9821) {
  Pc9821 m;
  m.Configure();
  EXPECT_EQ(m.Timer(PCH::kTimerVsync)->id, PCH21::kTimerVsync21);
  EXPECT_EQ(m.Timer(PCH::kTimerAmd), nullptr) << "no AMD-98 counter";
  m.OnTimer(PCH21::kTimerPcm21);
  EXPECT_EQ(m.Pics().slave.irr & 0x10, 0x10) << "the 86 PCM's FIFO: line 12";
  // Clears the PCM request so that the zero IRR below proves the next two timers raise nothing on
  // the slave.
  m.LowerIrq(12);
  m.OnTimer(PCH21::kTimerMpu21);  // no MPU: nothing
  m.OnTimer(PCH21::kTimerS98_21);
  EXPECT_EQ(m.Pics().slave.irr, 0);
  EXPECT_EQ(m.Pics().master.irr & 0x04, 0);
  m.WritePort(0x64, 0);  // vertical sync interrupt asked for
  // The timer alternates between two phases and the request comes in only one, so up to two calls
  // are needed.
  for (int phase = 0; phase < 2 && !(m.Pics().master.irr & 0x04); ++phase) m.OnTimer(PCH21::kTimerVsync21);
  EXPECT_EQ(m.Pics().master.irr & 0x04, 0x04) << "line 2 at the next blanking";
}

TEST_F(Pc9821Host, Options) {
  struct Case {
    std::vector<std::pair<std::string, int32_t>> options;
    uint32_t multiplier, base, extended;
  };
  // The multiplier is held to 1..512 (600 gives 512, 0 gives 1) and the extended size to
  // 0..kMaxExtended (-5 gives 0). Without options the clock is 8 * 2457600 = 19660800 Hz.
  for (const Case& c : {Case{{}, 8, 2457600, 0}, Case{{{"clockmul", 600}, {"cpuclock", 1996800}}, 512, 1996800, 0},
                        Case{{{"clockmul", 0}, {"extramsize", -5}}, 1, 2457600, 0},
                        Case{{{"extramsize", 0x7FFFFFFF}}, 8, 2457600, PCH::kMaxExtended}}) {
    Pc9821 m;
    m.Configure(c.options);
    EXPECT_EQ(m.ClockMultiplier(), c.multiplier);
    EXPECT_EQ(m.BaseClock(), c.base);
    EXPECT_EQ(m.ClocksPerSecond(), c.multiplier * c.base);
    EXPECT_EQ(m.ExtendedSize(), c.extended);
    // The BIOS work area counts extended memory in units of 128 KB, eight to the megabyte.
    EXPECT_EQ(m.Read8(0x0401), (c.extended >> 20) * 8);
    EXPECT_EQ(m.Read8(0x045B), 0x80);
    EXPECT_EQ(m.Read8(0x0484), 0x03);
    // Bit 7 tells the two base clocks apart: set for 1996800 Hz, clear for 2457600 Hz.
    EXPECT_EQ(m.Read8(0x0501), c.base == 1996800 ? 0xA4 : 0x24);
  }
}

TEST_F(Pc9821Host, BoardsAndTheirChips) {
  struct Case {
    int board;
    bool main_opna, adpcm, pcm86, opl3, opn3l, opn2c;
  };
  // Board 11 creates none of the listed chips, and boards 7 and 10 come without a main OPNA, so
  // code using Chips() must expect null pointers.
  for (const Case c : {Case{2, true, true, false, false, false, false}, Case{3, true, true, true, false, false, false},
                       Case{4, true, true, false, false, false, true}, Case{7, false, false, false, true, false, false},
                       Case{8, true, false, true, false, false, false}, Case{9, true, false, false, false, false, false},
                       Case{10, false, false, false, false, true, false}, Case{11, false, false, false, false, false, false}}) {
    SCOPED_TRACE(c.board);
    Pc9821 m;
    m.CreateSoundBoard(c.board);
    const PCH::SoundChips chips = m.Chips();
    EXPECT_EQ(m.Board(), c.board);
    EXPECT_EQ(chips.main_opna != nullptr, c.main_opna);
    EXPECT_EQ(m.MainAdpcmMemory() != nullptr, c.main_opna);
    EXPECT_EQ(chips.pcm86 != nullptr, c.pcm86);
    // Board 7 has to supply both the OPL3 and the SB16.
    EXPECT_EQ(chips.opl3 != nullptr && chips.sb16 != nullptr, c.opl3);
    EXPECT_EQ(chips.opn3l != nullptr, c.opn3l);
    EXPECT_EQ(chips.opn2c[0] != nullptr, c.opn2c);
    EXPECT_EQ(chips.amd98, nullptr);
  }
}

}  // namespace
