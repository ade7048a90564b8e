// The PC-98 host outside a running program: memory map and EMS window,
// options, texts, the BIOS work area, ports of the machine, the counters
// against the core's clock count, the display controller and the request
// mailbox.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/sound_task.h"
#include "core/timer.h"
#include "machines/hosts/pch.h"
#include "sound/chips/amd98.h"
#include "sound/chips/beep98.h"
#include "sound/chips/midiout.h"
#include "sound/chips/mpu98ii.h"
#include "tests/sound/chips/midi/midi_fixture.h"
#include "tests/support/fresh_sound_task.h"
#include "titles/driver_config.h"

namespace {

// A PC-98 with the chips a test gives it.
class Pc98 : public PCH {
 public:
  explicit Pc98(int model = 110) { Initialize(model); }
  void Configure(const std::vector<std::pair<std::string, int32_t>>& options = {}) {
    ssDriverConfig config;
    for (const auto& [name, value] : options) config.SetOption(name, value);
    LoadOptions(&config);
    InstallCallbacks();
  }
  ssBEEP98* AddBeep() {
    beep_ = new ssBEEP98;
    beep_->Init(base_clock_, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate(), 0);
    return beep_;
  }
  ssMPU98II* AddMpu() { return mpu_ = new ssMPU98II(0, kTimerMpu, ssMIDIOUT::kModeStream, 1); }
  ssMIDIOUT* AddSerialMidi() { return serial_midi_ = new ssMIDIOUT(ssMIDIOUT::kModeStream, 1); }
  void AddAmd98() { amd98_ = new ssAMDSSG; }
  void SetBeepType(uint8_t type) { beep_type_ = type; }
};

using Pc98Host = mirl_test::FreshSoundTask;

// The beeper's register image: divider low, high, beep-off, gate.
std::vector<uint8_t> beep_image(ssBEEP98* beep) {
  std::vector<uint8_t> image(ssBEEP98::kImageSize);
  beep->DumpRegisters(image.data(), static_cast<int>(image.size()), 0);
  return image;
}

// Moves the core's clock count on without running instructions.
void advance_clocks(int64_t n) { i286_state.past_clocks += n; }

TEST_F(Pc98Host, MemoryMap) {
  Pc98 m;
  m.Configure();
  m.Write8(0x9FFFF, 0x12);
  m.Write8(0xA0000, 0x34);
  EXPECT_EQ(m.Read16(0x9FFFF), 0x3412);  // across the direct part: two bytes
  m.Write16(0x9FFFF, 0xBEEF);
  EXPECT_EQ(m.Read8(0x9FFFF), 0xEF);
  EXPECT_EQ(m.Read8(0xA0000), 0xBE);
  m.Write16(0x1234, 0xCAFE);
  EXPECT_EQ(m.Read8(0x1234), 0xFE);
  EXPECT_EQ(m.Read8(0x100000), 0xFF);  // no extended memory
  m.Write8(0x100000, 0x55);
  EXPECT_EQ(m.Read8(0x100000), 0xFF);
  m.Write8(0xFD7FF, 0x66);  // the ROM area is writable memory
  EXPECT_EQ(m.Read8(0xFD7FF), 0x66);

  std::vector<uint8_t> block(0x20);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i + 1);
  m.WriteBlock(0x9FFF0, block.data(), 0x20);  // half direct, half through the map
  EXPECT_EQ(m.Read8(0xA000F), 0x20);
  std::vector<uint8_t> back(0x20);
  m.ReadBlock(0x9FFF0, back.data(), 0x20);
  EXPECT_EQ(back, block);
  m.ReadBlock(0x10FFF0, back.data(), 0x10);
  EXPECT_EQ(back[0], 0xFF);
}

TEST_F(Pc98Host, EmsWindowAndBanks) {
  Pc98 m;
  m.Configure({{"extramsize", 0x200000}});
  m.Write8(0xC4001, 0x11);
  EXPECT_EQ(m.Read8(0xC4001), 0x11);  // main memory until a page register is written
  EXPECT_EQ(m.ReadPort(0x8E9), 0xFF);  // bank 0
  m.WritePort(0x8E9, 0x01);
  EXPECT_EQ(m.ReadPort(0x8E9), 0x00);  // bank 1 exists in 2 MB
  m.WritePort(0x8E3, 0x08);            // page 1: extended 0x8000
  m.Write8(0xC4001, 0x22);
  EXPECT_EQ(m.Read8(0x108001), 0x22);
  m.WritePort(0x8E9, 0x03);
  EXPECT_EQ(m.ReadPort(0x8E9), 0xFF);  // bank 3 is beyond 2 MB
  m.WritePort(0x8E3, 0x00);            // does not fit: page 1 keeps its mapping
  EXPECT_EQ(m.Read8(0xC4001), 0x22);
  m.WritePort(0x8E9, 0x00);
  m.WritePort(0x8E3, 0x55);  // bank 0: page 1 home again
  EXPECT_EQ(m.Read8(0xC4001), 0x11);
}

TEST_F(Pc98Host, Options) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, int32_t>> options;
    uint32_t base, multiplier, extended;
    uint8_t port42, byte0501, byte0401;
  } cases[] = {
      {"defaults", {}, 2457600, 2, 0, 0x84, 0x24, 0x00},
      {"clockmul 0 becomes 1", {{"clockmul", 0}}, 2457600, 1, 0, 0x84, 0x24, 0x00},
      {"clockmul 600 becomes 512", {{"clockmul", 600}}, 2457600, 512, 0, 0x84, 0x24, 0x00},
      {"cpuclock 2227199", {{"cpuclock", 2227199}}, 1996800, 2, 0, 0xA4, 0xA4, 0x00},
      {"cpuclock 2227200", {{"cpuclock", 2227200}}, 2457600, 2, 0, 0x84, 0x24, 0x00},
      {"extramsize 1 MB", {{"extramsize", 0x100000}}, 2457600, 2, 0x100000, 0x84, 0x24, 0x08},
      {"extramsize negative: none", {{"extramsize", -4096}}, 2457600, 2, 0, 0x84, 0x24, 0x00},
      {"extramsize bound at 15 MB", {{"extramsize", 0x7FFFFFFF}}, 2457600, 2, 15u << 20, 0x84, 0x24, 0x78},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pc98 m;
    m.Configure(c.options);
    EXPECT_EQ(m.BaseClock(), c.base);
    EXPECT_EQ(m.ClockMultiplier(), c.multiplier);
    EXPECT_EQ(m.ClocksPerSecond(), c.base * c.multiplier);
    EXPECT_EQ(m.ExtendedSize(), c.extended);
    EXPECT_EQ(m.ReadPort(0x42), c.port42);
    EXPECT_EQ(m.Read8(0x0501), c.byte0501);
    EXPECT_EQ(m.Read8(0x0401), c.byte0401);
    if (c.extended) {
      m.Write8(0x100000 + c.extended - 1, 0x5A);
      EXPECT_EQ(m.Read8(0x100000 + c.extended - 1), 0x5A);
    }
  }
  Pc98 v30;
  v30.Configure({{"v30", 1}});
  EXPECT_TRUE(v30.UsesV30());
  EXPECT_EQ(i286_state.flags, 0xF002);
  Pc98 rom;
  rom.Configure({{"dummysndrom", 1}});
  EXPECT_EQ(rom.Read8(0xA3FEE), 0x08);
  EXPECT_EQ(rom.Read8(0xCEE04), 0xD2);
}

TEST_F(Pc98Host, BiosAreaVectorsAndStub) {
  Pc98 m;
  m.Configure();
  const struct {
    uint32_t address;
    uint8_t value;
  } bytes[] = {{0x0480, 0x01}, {0x0500, 0x03}, {0x053B, 0x0F}, {0x053C, 0x80}, {0x054C, 0xCF}, {0x054D, 0x18},
               {0xFD808, 0x90}, {0xFD814, 0xFA}, {0xFD80C, 0xE8}, {0xFD955, 0xBA}, {0xFD961, 0xFA}};
  for (const auto& b : bytes) EXPECT_EQ(m.Read8(b.address), b.value) << std::hex << b.address;
  const struct {
    int vector;
    uint16_t segment, offset;
  } vectors[] = {{0x00, 0xFD80, 0x00D1}, {0x02, 0xFD80, 0x00F5}, {0x08, 0xFD80, 0x00FB}, {0x09, 0xFD80, 0x00CC},
                 {0x17, 0xFD80, 0x00CC}, {0x18, 0xFD80, 0x012F}, {0x1C, 0xFD80, 0x0086}, {0x1D, 0xFD80, 0x00D1},
                 {0x1E, 0xE800, 0x0000}, {0x1F, 0xFD80, 0x00CA}, {0xFF, 0xFD80, 0x00D1}};
  for (const auto& v : vectors) {
    const uint32_t at = static_cast<uint32_t>(v.vector) * 4;
    EXPECT_EQ(m.Read16(at), v.offset) << v.vector;
    EXPECT_EQ(m.Read16(at + 2), v.segment) << v.vector;
    // The stub's own copy of vectors 00h-1Fh.
    if (v.vector < 0x20) {
      EXPECT_EQ(m.Read16(0xFD840 + at / 2), v.offset) << v.vector;
    }
  }
}

TEST_F(Pc98Host, StoreText) {
  const struct {
    const char* text;
    int mode;
    std::vector<uint8_t> stored;
  } cases[] = {
      {"AB", 0, {'A', 'B', 0}},
      {"A1B", 1, {0xA1, 0x0B}},
      {"x1 2,3f", 1, {0x01, 0x02, 0x3F}},
      {"zz", 1, {}},
      {"A1", 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Pc98 m;
    m.Configure();
    m.StoreText(0x2000, c.text, c.mode);
    std::vector<uint8_t> got(c.stored.size() + 1);
    m.ReadBlock(0x2000, got.data(), static_cast<uint32_t>(got.size()));
    std::vector<uint8_t> want = c.stored;
    want.push_back(0);
    EXPECT_EQ(got, want);
  }
}

TEST_F(Pc98Host, PortRoutesToTheChips) {
  Pc98 m;
  m.Configure();
  EXPECT_EQ(m.ReadPort(0xE0D2), 0xFF);  // no MPU
  EXPECT_EQ(m.ReadPort(0xF0), 0x00);    // no AMD-98
  EXPECT_EQ(m.ReadPort(0x32), 0x83);
  EXPECT_EQ(m.ReadPort(0x1234), 0xFF);

  ssBEEP98* beep = m.AddBeep();
  m.WritePort(0x35, 0x00);
  EXPECT_EQ(beep_image(beep)[2], 0);  // beep on
  m.WritePort(0x37, 0x07);            // bit 3 set: off
  EXPECT_NE(beep_image(beep)[2], 0);
  m.WritePort(0x37, 0x06);
  EXPECT_EQ(beep_image(beep)[2], 0);
  m.WritePort(0x37, 0x05);  // another bit: the beep stays on
  EXPECT_EQ(beep_image(beep)[2], 0);
  m.WritePort(0x35, 0x08);
  EXPECT_NE(beep_image(beep)[2], 0);
  // Counter 1 is the beeper's divider, through either port pair.
  m.WritePort(0x77, 0x76);
  m.WritePort(0x73, 0x9A);
  m.WritePort(0x73, 0x09);
  EXPECT_EQ(beep_image(beep)[0], 0x9A);
  EXPECT_EQ(beep_image(beep)[1], 0x09);
  m.WritePort(0x3FDF, 0x76);
  m.WritePort(0x3FDB, 0x34);
  m.WritePort(0x3FDB, 0x12);
  EXPECT_EQ(beep_image(beep)[1], 0x12);
  EXPECT_EQ(m.ReadPort(0x73), 0x34);  // counter 1 reads its count
  m.SetBeepType(0);
  m.WritePort(0x73, 0x00);
  m.WritePort(0x73, 0x05);
  EXPECT_EQ(beep_image(beep)[1], 0x12);  // ignored unless the beep type is 1

  m.AddAmd98();
  EXPECT_EQ(m.ReadPort(0xF0), 0x18);

  i286_state.clocks_left = 100;
  m.WritePort(0x5F, 0);
  EXPECT_EQ(i286_state.clocks_left, 80);
}

// The MIDI interfaces play into the process's MIDI stream.
class Pc98Midi : public miditest::StreamFixture {};

TEST_F(Pc98Midi, MpuAndSerialPortsReachTheirChips) {
  Pc98 m;
  m.Configure();
  ssMPU98II* mpu = m.AddMpu();
  ASSERT_TRUE(mpu->Init(ssSoundTask::GetInstance().GetSettings().effective_sampling_rate()));
  Flush();
  EXPECT_EQ(m.ReadPort(0xE0D2), 0xBF);  // nothing to read
  m.WritePort(0xE0D2, 0x3F);            // UART mode: acknowledged
  EXPECT_EQ(m.ReadPort(0xE0D2) & 0x80, 0);
  EXPECT_EQ(m.ReadPort(0xE0D0), 0xFE);
  Flush();  // the notes-off of the mode change
  for (uint8_t b : {0x90, 0x3C, 0x64}) m.WritePort(0xE0D0, b);
  EXPECT_EQ(Flush(), (miditest::Messages{{0x90, 0x3C, 0x64}}));

  ssMIDIOUT* serial = m.AddSerialMidi();
  ASSERT_TRUE(serial->Init(ssSoundTask::GetInstance().GetSettings().effective_sampling_rate()));
  Flush();
  for (uint8_t b : {0x91, 0x40}) m.WritePort(0x30, b);
  EXPECT_EQ(serial->GetParserState(), ssMIDIOUT::kTwoData);
  m.WritePort(0x30, 0x7F);
  EXPECT_EQ(Flush(), (miditest::Messages{{0x91, 0x40, 0x7F}}));
}

TEST_F(Pc98Host, DisplayControllerStatusAndVsyncRequest) {
  Pc98 m;
  m.Configure();
  const uint8_t first = m.ReadPort(0x60);
  const uint8_t second = m.ReadPort(0xA0);
  EXPECT_EQ(first ^ second, 0x40);
  PCHGDC* gdc = m.Gdc();
  ssTimer* vsync = m.Timer(PCH::kTimerVsync);
  ASSERT_TRUE(gdc && vsync);
  EXPECT_TRUE(vsync->enabled);
  EXPECT_DOUBLE_EQ(vsync->period, PCHGDC::kDisplay);
  m.OnTimer(PCH::kTimerVsync);  // blanking begins
  EXPECT_NE(gdc->status & 0x20, 0);
  EXPECT_DOUBLE_EQ(vsync->period, PCHGDC::kBlanking);
  m.WritePort(0x64, 0);  // during blanking
  m.OnTimer(PCH::kTimerVsync);
  EXPECT_EQ(m.Pics().master.irr & 0x04, 0);
  m.OnTimer(PCH::kTimerVsync);  // the next blanking raises IRQ 2
  EXPECT_EQ(m.Pics().master.irr & 0x04, 0x04);
  m.LowerIrq(2);
  m.OnTimer(PCH::kTimerVsync);
  m.OnTimer(PCH::kTimerVsync);
  EXPECT_EQ(m.Pics().master.irr & 0x04, 0);  // once per write
}

TEST_F(Pc98Host, CounterZeroAgainstTheClockCount) {
  Pc98 m;
  m.Configure();  // multiplier 2: the CPU runs at twice the timer's clock
  // Start just below 2^31 clocks so that the deadline and the count cross it.
  advance_clocks((int64_t{1} << 31) - 100);
  m.WritePort(0x77, 0x36);
  m.WritePort(0x71, 0x00);
  ssTimer* t = m.Timer(PCH::kTimerCounter0);
  EXPECT_FALSE(t->enabled);  // after the low byte nothing has changed
  m.WritePort(0x71, 0x60);
  EXPECT_TRUE(t->enabled);
  EXPECT_DOUBLE_EQ(t->period, 0x6000 / 2457600.0);
  advance_clocks(1000);  // the count falls by one per CPU clock
  EXPECT_EQ(m.ReadPort(0x71), static_cast<uint8_t>(0x6000 - 1000));
  EXPECT_EQ(m.ReadPort(0x71), static_cast<uint8_t>((0x6000 - 1000) >> 8));
  // A latch holds both bytes while the counter moves.
  m.WritePort(0x77, 0x00);
  advance_clocks(0x100);
  EXPECT_EQ(m.ReadPort(0x71), static_cast<uint8_t>(0x6000 - 1000));
  EXPECT_EQ(m.ReadPort(0x71), static_cast<uint8_t>((0x6000 - 1000) >> 8));
  EXPECT_EQ(m.ReadPort(0x71), static_cast<uint8_t>(0x6000 - 1000 - 0x100));
  EXPECT_EQ(m.ReadPort(0x75), 0xFF);  // counter 2 reads 0xFFFF

  // A count of 0 in access mode 3: two writes, then 65536 timer clocks.
  m.WritePort(0x77, 0x36);
  m.WritePort(0x71, 0x00);
  EXPECT_DOUBLE_EQ(t->period, 0x6000 / 2457600.0);
  m.WritePort(0x71, 0x00);
  EXPECT_DOUBLE_EQ(t->period, 65536 / 2457600.0);
  m.WritePort(0x77, 0xC0);  // both select bits: ignored
  EXPECT_EQ(m.Counter(0).control, 0x36);
}

TEST_F(Pc98Host, RequestQueue) {
  Pc98 m;  // model 110: requests only queue
  m.Configure();
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(m.Request(i, 100 + i));
  EXPECT_FALSE(m.Request(99, 99));
  EXPECT_EQ(m.Mailbox().pending, 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.Mailbox().queue[i].command, i);
  EXPECT_EQ(m.Mailbox().command, 255);

  // The status port: 0x8n sets or clears bit n >> 1.
  const struct {
    uint8_t write, status;
  } writes[] = {{0x83, 0x03}, {0x80, 0x02}, {0x8F, 0x82}, {0x8E, 0x02}, {0x71, 0x02}, {0x90, 0x02}, {0x81, 0x03}};
  for (const auto& w : writes) {
    m.WritePort(0x7E8, w.write);
    EXPECT_EQ(m.ReadPort(0x7E8), w.status) << std::hex << int(w.write);
  }
  for (uint32_t port : {0x7E1u, 0x7E6u, 0x7E7u}) EXPECT_EQ(m.ReadPort(port), 0xFF);
}

}  // namespace
