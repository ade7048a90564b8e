/*
 * Runs a Z80 sound program and turns its memory and port writes into calls on three PSGs and a
 * waveform tone. Open loads the image and the waveform, maps the Z80, then starts the chips and a
 * periodic timer. Play and the timer both assert the same IRQ line and differ in vector_, which
 * Acknowledge hands to the Z80. Memory writes go through WriteHandler to Write, for the PSGs and
 * the tone's loudness, while writes to the counter port go to WriteCounter, for its pitch.
 */
#include "drivers/tehkan/starforce_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "drivers/tehkan/tehkan_board.h"
#include "sound/chips/dac.h"
#include "sound/chips/memory_dump.h"
#include "sound/chips/sn76496.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"starforce"};
constexpr int kDcsgMix = 112;
constexpr int kToneMix = 96;

const ssDriverTypeRecord kRecords[] = {
    {kTehkanTag,
     "starforce",
     {"STAR FORCE"},
     {{"code", "program code"}, {"dac", "dac data"}},
     {{"dcsg_mix", kDcsgMix, "SN76489 mixing level"}, {"tone_mix", kToneMix, "Custom tone mixing level"}}},
    {},
};

// One write address for each PSG, in the order of psg_.
constexpr uint16_t kPsgAddresses[3] = {0x8000, 0x9000, 0xA000};
constexpr uint16_t kToneVolume = 0xD000;
constexpr uint16_t kToneEnable = 0xE000;
constexpr uint8_t kLatchPort = 0x00;
constexpr uint8_t kCounterPort = 0x0A;

}  // namespace

SS_BOARD_FACTORY(StarforceDriver, kTehkanTag, kSubtypes, kRecords);

StarforceDriver::StarforceDriver() : ssBoardDriver(kCpuClock) {
  // Replaces the field's zero fill, so the waveform holds 0xFF until the "dac" region is loaded.
  std::memset(waveform_, 0xFF, sizeof(waveform_));
  for (ssSN76496*& psg : psg_) psg = Own(new ssSN76496(ssSN76496::kSN76489));
  tone_ = Own(new ssSingleTone());
  view_ = Own(new ssMemoryDump(kViewSize));
}

bool StarforceDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "STAR FORCE", driver_cpu::kZ80, driver_cpu::kNone, "SN76489 x3", "CUSTOM");
  // The waveform holds 32 bytes: a longer member stops there.
  const ssBoardRegion regions[] = {
      {"code", image_, sizeof(image_), true},
      {"dac", waveform_, sizeof(waveform_), true},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kStrict)) return false;

  cpu_.Init(&z80_info, &StarforceDriver::Acknowledge);
  // The program can write only the 1 KB at 0x4000, at the offset it is read from. The two handler
  // rows span more addresses than the chips use, and Write ignores those it does not know.
  const Z80MapRow rows[] = {
      {0x0000, 0xFFFF, Z80MapRow::kFetch, image_},
      {0x0000, 0x43FF, Z80MapRow::kRead, image_},
      {0x4000, 0x43FF, Z80MapRow::kWrite, image_ + 0x4000},
      {0x8000, 0xA000, Z80MapRow::kNone, nullptr, nullptr, &StarforceDriver::WriteHandler},
      {0xD000, 0xE000, Z80MapRow::kNone, nullptr, nullptr, &StarforceDriver::WriteHandler},
  };
  MapZ80(rows, std::size(rows), &StarforceDriver::PortRead, &StarforceDriver::PortWrite);
  cpu_.Reset();
  opened_ = true;

  const int dcsg_mix = ssTehkanOption(config, "dcsg_mix", kDcsgMix);
  for (ssSN76496* psg : psg_) {
    task.StartChip(psg, dcsg_mix, kPsgClock);
  }
  // tone_level_ keeps the configured level apart from the current output, so the program can mute
  // the tone and bring it back at the same level. The output starts switched on.
  tone_level_ = ssTehkanOption(config, "tone_mix", kToneMix);
  tone_->Init(kToneClock, task.GetSettings().effective_sampling_rate(), waveform_);
  tone_->SetWholeWaveform(true);
  SetToneOutput(tone_level_);
  task.AddChip(tone_);
  // The view shows the first 512 bytes of the RAM at 0x4000.
  view_->SetMemory(image_ + 0x4000, kViewSize);
  task.AddChip(view_);

  timer_ = OwnTimer(kTimerId, kTimerPeriod);
  return true;
}

void StarforceDriver::OnTimer(int id) {
  if (id != kTimerId) return;
  // The vector is set before the line is asserted, because Acknowledge returns whatever vector_
  // holds when the Z80 takes the interrupt.
  vector_ = kTimerVector;
  cpu_.SetLine(0, CPU_LINE_ASSERT);
}

bool StarforceDriver::Play(int code) {
  latch_ = static_cast<uint8_t>(code);
  vector_ = 0;
  cpu_.SetLine(0, CPU_LINE_ASSERT);
  return true;
}

// Stopping is command 0, sent by the same latch and interrupt as any other code.
bool StarforceDriver::Stop() { return Play(0); }

void StarforceDriver::SetToneOutput(int level) {
  tone_output_ = level;
  tone_->SetVolume(0, 0, level);
}

void StarforceDriver::Write(uint16_t a, uint8_t v) {
  for (int n = 0; n < 3; ++n)
    if (a == kPsgAddresses[n]) psg_[n]->Write(v);
  // This is the tone's own 4-bit volume, separate from the mixing level that SetToneOutput
  // changes: 0x1F sets 15.
  if (a == kToneVolume) tone_->SetVolume(v & 0x0F);
  // Bit 0 alone decides: 0x01 restores tone_level_, 96 by default, and 0x00 sets the output to 0.
  if (a == kToneEnable) SetToneOutput((v & 1) ? tone_level_ : 0);
}

// A byte after the control word 0x17 is the time constant; 0x13 and 0x37
// stop the channel, silencing the tone.
void StarforceDriver::WriteCounter(uint8_t d) {
  const uint8_t prev = previous_counter_;
  previous_counter_ = d;
  // The previous byte is tested first, so a time constant that equals a stop word still counts as
  // data: 0x17 then 0x13 sets the period to 19 and does not stop the channel.
  if (prev == kTimeConstantFollows) {
    time_constant_ = d;
    tone_->SetPeriod(d);
  } else if (d == kStopChannel[0] || d == kStopChannel[1]) {
    time_constant_ = 0;
    tone_->SetPeriod(0);
  }
}

void StarforceDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (instance_) instance_->Write(static_cast<uint16_t>(address), static_cast<uint8_t>(value));
}

uint8_t StarforceDriver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  const uint8_t p = static_cast<uint8_t>(port);
  // The code has its own field, so a program write to port 0x00 lands in ports_ and leaves the
  // latch alone.
  return p == kLatchPort ? instance_->latch_ : instance_->ports_[p];
}

void StarforceDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  const uint8_t p = static_cast<uint8_t>(port);
  instance_->ports_[p] = value;
  if (p == kCounterPort) instance_->WriteCounter(value);
}

int StarforceDriver::Acknowledge(int line) {
  if (!instance_) return 0;
  // The line stays asserted until this clears it. Without that, the Z80 would take the same
  // interrupt again as soon as it enabled interrupts.
  instance_->cpu_.SetLine(line, CPU_LINE_CLEAR);
  return instance_->vector_;
}
