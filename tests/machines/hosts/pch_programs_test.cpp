// The PC-98 host running programs assembled from programs/*.s: as a driver
// of the running sound task (the scheduler fires the counter's timer, the
// program takes IR0 and drives the beeper through its ports; the sound is
// checked by its pitch), and on its own for the request mailbox: delivery
// between slices, the busy bit, the BIOS polling loop and whole-second runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/sound_task.h"
#include "drivers/base/sound_driver.h"
#include "machines/hosts/pch.h"
#include "sound/chips/beep98.h"
#include "tests/support/audio_capture.h"
#include "titles/driver_config.h"

namespace {

constexpr uint16_t kProgramSegment = 0x1000;
constexpr uint32_t kTickCount = 0x0700;  // where timer_beep counts its ticks

std::vector<uint8_t> program(const std::string& name) {
  std::ifstream in(std::string(PCH_PROGRAMS_DIR) + "/" + name + ".bin", std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void load_segment(int n, uint16_t v) {
  i286_state.sregs[n] = v;
  i286_state.bases[n] = static_cast<uint32_t>(v) << 4;
}

// What the BIOS hook saw: the addresses, and at the request entry the
// command and parameter the mailbox ports gave.
struct hook_log {
  PCH* host = nullptr;
  std::vector<uint32_t> addresses;
  std::vector<std::pair<int, int>> requests;
  bool keep_busy = false;  // return without the stub's busy clear
  bool to_program = false;  // continue in the program's handler at 1000:0040
};
hook_log g_hook;

uint32_t bios_hook(uint32_t address) {
  g_hook.addresses.push_back(address);
  if (address != PCH::kRequestEntry) return 0;
  const int parameter = g_hook.host->ReadPort(0x7E2) | g_hook.host->ReadPort(0x7E3) << 8;
  g_hook.requests.emplace_back(g_hook.host->ReadPort(0x7E0), parameter);
  if (g_hook.keep_busy) i286_state.ip = 0x0013;  // straight to the stub's IRET
  if (g_hook.to_program) {
    i286_state.cs = kProgramSegment;
    i286_state.ip = 0x0040;
    return 1;  // the core reloads the segment bases
  }
  return 0;
}

// A PC-98 driver in miniature: the program at 1000:0000, the beeper, the
// host's own Run and OnTimer.
class ProgramPc98 : public ssSoundDriver, public PCH {
 public:
  ProgramPc98(std::vector<uint8_t> code, uint16_t entry, int model) : code_(std::move(code)), entry_(entry) {
    Initialize(model);
  }
  ~ProgramPc98() override {
    if (g_hook.host == this) g_hook.host = nullptr;
  }
  bool Open(ssIfDriverConfig* config) override {
    LoadOptions(config);
    WriteBlock(static_cast<uint32_t>(kProgramSegment) << 4, code_.data(), static_cast<uint32_t>(code_.size()));
    g_hook.host = this;
    InstallCallbacks(bios_hook);
    beep_ = new ssBEEP98;
    beep_->Init(BaseClock(), ssSoundTask::GetInstance().GetSettings().effective_sampling_rate(), 0);
    ssSoundTask::GetInstance().AddChip(beep_);
    load_segment(I286_CS, kProgramSegment);
    load_segment(I286_SS, kProgramSegment);
    load_segment(I286_DS, 0);
    load_segment(I286_ES, 0);
    i286_state.ea_ds_base = i286_state.ds_base;
    i286_state.ea_ss_base = i286_state.ss_base;
    i286_state.ip = entry_;
    i286_state.sp = 0xFFF0;
    Run(0);
    return true;
  }
  void Update(double seconds, double) override { Run(seconds); }
  void OnTimer(int id) override { PCH::OnTimer(id); }
  bool Play(int code) override { return Request(1, code); }
  bool Stop() override { return Request(2, 0); }

 private:
  std::vector<uint8_t> code_;
  uint16_t entry_;
};

class Pc98Programs : public ::testing::Test {
 protected:
  void SetUp() override {
    ssSoundTask::DestroyInstance();
    g_hook = {};
    ASSERT_FALSE(program("timer_beep").empty()) << "the assembled test programs are missing";
  }
  void TearDown() override {
    ssSoundTask::DestroyInstance();
    g_hook = {};
  }

  // Makes the machine the sound task's driver.
  ProgramPc98* Start(const std::string& name, uint16_t entry, int model) {
    ProgramPc98* made = nullptr;
    ssSoundTask::GetInstance().ChangeDriver(
        [&]() -> ssSoundDriver* {
          made = new ProgramPc98(program(name), entry, model);
          return made;
        },
        &config_);
    return made;
  }
  // Renders `seconds` through the scheduler and keeps the left channel.
  void Render(double seconds) {
    ssSoundTask& task = ssSoundTask::GetInstance();
    std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
    const unsigned frames = static_cast<unsigned>(seconds * Rate());
    for (unsigned done = 0; done < frames; done += 1024) {
      const unsigned n = std::min(1024u, frames - done);
      task.Generate(n);
      const int32_t* mix = task.GetMixBuffer();
      for (unsigned i = 0; i < n; ++i) left_.push_back(mix[2 * i]);
    }
  }
  double Rate() { return ssSoundTask::GetInstance().GetSettings().effective_sampling_rate(); }
  // n samples from `seconds` on.
  std::vector<double> Window(double seconds, size_t n) {
    const auto first = static_cast<std::ptrdiff_t>(seconds * Rate());
    return std::vector<double>(left_.begin() + first, left_.begin() + first + static_cast<std::ptrdiff_t>(n));
  }

  // One second of timer_beep: 100 ticks, 1 kHz, 2 kHz from the 50th tick,
  // silence from the 80th.
  void ExpectTicksAndBeeps(ProgramPc98& pc);

  ssDriverConfig config_;
  std::vector<double> left_;
};

TEST_F(Pc98Programs, TimerInterruptsDriveTheBeeper) {
  for (const int v30 : {0, 1}) {
    SCOPED_TRACE(v30 ? "V30" : "80286");
    config_.SetOption("v30", v30);
    left_.clear();
    ProgramPc98* pc = Start("timer_beep", 0, 110);
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->UsesV30(), v30 != 0);
    ExpectTicksAndBeeps(*pc);
  }
}

void Pc98Programs::ExpectTicksAndBeeps(ProgramPc98& pc) {
  Render(1.0);
  // Counter 0 at 0x6000 of 2457600 Hz: 100 ticks a second.
  EXPECT_NEAR(pc.Read16(kTickCount), 100, 1);
  const double rate = Rate();
  EXPECT_NEAR(mirl_test::dominant_frequency(Window(0.05, 8192), rate, 8192), 2457600.0 / 2458, 4.0);
  EXPECT_NEAR(mirl_test::dominant_frequency(Window(0.55, 8192), rate, 8192), 2457600.0 / 1229, 4.0);
  // Off after the 80th tick through INT 18h.
  const std::vector<double> tail = Window(0.85, 4096);
  EXPECT_EQ(*std::min_element(tail.begin(), tail.end()), *std::max_element(tail.begin(), tail.end()));
  const std::vector<double> heard = Window(0.1, 4096);
  EXPECT_GT(*std::max_element(heard.begin(), heard.end()) - *std::min_element(heard.begin(), heard.end()), 1000);
}

TEST_F(Pc98Programs, CountingModeZeroInterruptsOncePerCount) {
  ProgramPc98* pc = Start("timer_beep", 0, 110);
  ASSERT_NE(pc, nullptr);
  Render(0.2);
  const uint16_t before = pc->Read16(kTickCount);
  EXPECT_NEAR(before, 20, 1);
  {
    std::lock_guard<plat::CriticalSection> guard(pc->GetLock());
    pc->WritePort(0x77, 0x30);  // counter 0, low then high byte, mode 0
    pc->WritePort(0x71, 0x00);
    pc->WritePort(0x71, 0x60);
  }
  Render(0.3);
  EXPECT_EQ(pc->Read16(kTickCount), before + 1);
  {
    std::lock_guard<plat::CriticalSection> guard(pc->GetLock());
    pc->WritePort(0x71, 0x00);
    pc->WritePort(0x71, 0x60);
  }
  Render(0.3);
  EXPECT_EQ(pc->Read16(kTickCount), before + 2);
}

TEST_F(Pc98Programs, BiosTimerServiceCallsBackAfterItsTicks) {
  ProgramPc98* pc = Start("bios_timer", 0, 110);
  ASSERT_NE(pc, nullptr);
  EXPECT_EQ(pc->Read16(0x001E), 0xFD80);  // INT 07h still the BIOS IRET: nothing ran yet
  Render(0.45);
  EXPECT_EQ(pc->Read16(0x0702), 0);
  EXPECT_NEAR(pc->Read16(0x058A), 5, 1);  // ticks left
  EXPECT_EQ(pc->Read16(0x001E), 0x1000);  // INT 07h: the program's routine
  Render(0.15);
  EXPECT_EQ(pc->Read16(0x0702), 1);
  EXPECT_EQ(pc->Read16(0x058A), 0);
  EXPECT_EQ(pc->Pics().master.imr & 0x01, 0x01);  // IR0 masked at the end
  EXPECT_EQ(pc->Pics().master.isr, 0);            // every tick ended its interrupt
  Render(0.2);
  EXPECT_EQ(pc->Read16(0x0702), 1);  // once
}

// ---- The request mailbox, the machine on its own ------------------------------------

class Pc98Requests : public Pc98Programs {
 protected:
  ProgramPc98& Machine(uint16_t entry, int model = 110) {
    machine_ = std::make_unique<ProgramPc98>(program("requests"), entry, model);
    machine_->Open(&config_);
    return *machine_;
  }
  void TearDown() override {
    machine_.reset();
    Pc98Programs::TearDown();
  }
  std::unique_ptr<ProgramPc98> machine_;
};

using request_list = std::vector<std::pair<int, int>>;

TEST_F(Pc98Requests, DeliveredBetweenSlicesWithInterruptsEnabled) {
  ProgramPc98& m = Machine(0x0000);
  EXPECT_TRUE(m.Request(0, 5));
  EXPECT_TRUE(g_hook.requests.empty());  // status bit 1 clear: only queued
  m.Run(0.001);
  EXPECT_EQ(g_hook.requests, (request_list{{0, 5}}));
  EXPECT_EQ(g_hook.addresses, (std::vector<uint32_t>{0xFD808}));
  EXPECT_EQ(m.Mailbox().command, 0);
  EXPECT_EQ(m.Mailbox().parameter, 5u);
  EXPECT_EQ(m.Mailbox().status & PCH::kStatusBusy, 0);  // the stub cleared it
  EXPECT_EQ(m.Mailbox().pending, 0);
  EXPECT_EQ(i286_state.cs, kProgramSegment);  // back in the program's loop
}

TEST_F(Pc98Requests, TheProgramsHandlerReadsTheMailboxPorts) {
  ProgramPc98& m = Machine(0x0000);
  g_hook.to_program = true;
  m.Request(0, 5);
  m.Run(0.001);
  EXPECT_EQ(m.Read8(0x0710), 0);
  EXPECT_EQ(m.Read16(0x0712), 5);
  EXPECT_EQ(m.Mailbox().status & PCH::kStatusBusy, 0);  // the stub's tail cleared it
  EXPECT_EQ(i286_state.cs, kProgramSegment);
  EXPECT_LT(i286_state.ip, 0x0004);  // back in the waiting loop
  m.Request(7, 0x0102);
  m.Run(0.001);
  EXPECT_EQ(m.Read8(0x0710), 7);
  EXPECT_EQ(m.Read16(0x0712), 0x0102);
}

TEST_F(Pc98Requests, HeldWhileInterruptsAreDisabled) {
  ProgramPc98& m = Machine(0x0020);
  m.Request(0, 5);
  m.Run(0.01);
  EXPECT_TRUE(g_hook.requests.empty());
  EXPECT_EQ(m.Mailbox().pending, 1);
}

TEST_F(Pc98Requests, HeldWhileAnUnmaskedInterruptIsInService) {
  ProgramPc98& m = Machine(0x0000);
  m.Write16(0x08 * 4, 0x0030);  // INT 08h: a handler without end of interrupt
  m.Write16(0x08 * 4 + 2, kProgramSegment);
  m.WritePort(0x02, 0x7C);  // IR0 unmasked
  m.RaiseIrq(0);
  m.Request(0, 5);
  m.Run(0.001);
  EXPECT_EQ(m.Pics().master.isr, 0x01);
  EXPECT_TRUE(g_hook.requests.empty());
  m.WritePort(0x02, 0x7D);  // masked again: in service but masked does not hold it
  m.Run(0.001);
  EXPECT_EQ(g_hook.requests, (request_list{{0, 5}}));
}

TEST_F(Pc98Requests, BusyHoldsDeliveriesUntilCleared) {
  ProgramPc98& m = Machine(0x0000);
  g_hook.keep_busy = true;
  m.Request(1, 1);
  m.Run(0.001);
  EXPECT_EQ(g_hook.requests, (request_list{{1, 1}}));
  EXPECT_NE(m.Mailbox().status & PCH::kStatusBusy, 0);
  m.Request(1, 2);
  m.Run(0.01);
  EXPECT_EQ(g_hook.requests.size(), 1u);
  m.WritePort(0x7E8, 0x8E);
  m.Run(0.001);
  EXPECT_EQ(g_hook.requests, (request_list{{1, 1}, {1, 2}}));
}

TEST_F(Pc98Requests, PollingLoopDeliversThroughPort7E1) {
  ProgramPc98& m = Machine(0x0010);  // INT 18h AH = 98h
  g_hook.keep_busy = true;
  m.Run(0.001);
  EXPECT_EQ(m.Mailbox().status & PCH::kStatusRunLoop, 0);  // the loop turned run-loop delivery off
  EXPECT_EQ(i286_state.cs, 0xFD80);
  m.Request(3, 0x1234);
  m.Run(0.001);
  EXPECT_EQ(g_hook.requests, (request_list{{3, 0x1234}}));
  m.Request(4, 1);
  m.Run(0.01);  // busy: the port gives up each slice
  EXPECT_EQ(g_hook.requests.size(), 1u);
  m.WritePort(0x7E8, 0x8E);
  m.Run(0.001);
  EXPECT_EQ(g_hook.requests, (request_list{{3, 0x1234}, {4, 1}}));
}

TEST_F(Pc98Requests, Port7E1EndsTheSliceWhileTheRunLoopDelivers) {
  ProgramPc98& m = Machine(0x0000);
  m.Request(0, 5);
  i286_state.clocks_left = 50;
  m.WritePort(0x7E1, 0);
  EXPECT_EQ(i286_state.clocks_left, 0);
  EXPECT_EQ(m.Mailbox().pending, 1);
  EXPECT_TRUE(g_hook.requests.empty());
}

TEST_F(Pc98Requests, ModelHundredHandlesARequestBeforeRequestReturns) {
  ProgramPc98& m = Machine(0x0000, 100);
  EXPECT_EQ(m.Mailbox().status & 0x03, 0x03);
  EXPECT_TRUE(m.Request(0, 5));
  EXPECT_EQ(g_hook.requests, (request_list{{0, 5}}));
  EXPECT_EQ(m.Mailbox().status & PCH::kStatusBusy, 0);
}

}  // namespace
