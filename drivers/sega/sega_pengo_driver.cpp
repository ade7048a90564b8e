/*
 * Runs a Z80 sound program from patched memory and passes it commands through a mailbox in work
 * RAM. Hand fills the mailbox without running the processor; the patched-in command loop picks it
 * up when the Z80 next executes, and the program reaches the wavetable generator through
 * RegisterWrite. The mailbox's flag and tune number lie inside the register window at
 * 0x9000-0x90FF, so they work only because the handlers there fall back on ram_. Open has to load,
 * pack and patch before the program runs.
 */
#include "drivers/sega/sega_pengo_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/chips/c30.h"
#include "sound/chips/memory_dump.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "sega";
constexpr const char* kSubtypes[] = {"pengo"};

const ssDriverTypeRecord kRecords[] = {
    {kTag, "pengo", {"PENGO"}, {{"code", "program code"}, {"pcm", "WSG wave data"}}, {}},
    {},
};

// Read by Open though the record lists no options.
constexpr int kDefaultPcmMix = 448;
constexpr uint32_t kWsgClock = 96000;
constexpr uint16_t kHighRam = 0xF000;
// Ram() reaches these bytes as 0xA000-0xAFFF; its modulo does not follow this mapping, since
// (0xF000 - 0x8000) % 0x3000 is 0x1000.
constexpr uint32_t kHighRamOffset = 0x2000;  // Z80 0xF000 is RAM 0xA000

// RAM the command loop and the game's tune start read.
constexpr uint16_t kPending = 0x90F0;
constexpr uint16_t kTune = 0x90F1;
// Two bytes, low one first as the Z80 loads them: 0xAF then 0x18 give 0x18AF.
constexpr uint16_t kVector = 0x8A00;
constexpr uint16_t kSoundOn = 0x8819;
constexpr uint16_t kTempo = 0x8CBB;
constexpr uint16_t kEffectFlag = 0x8CBC;
constexpr uint16_t kTuneState = 0x8CBF;

// What Open writes into the program: a jump to 0x009E at 0x0046, a return
// at 0x0194, and at 0x0431 the command loop. While 0x90F0 is 0 it writes
// port 0x00; a pending command clears 0x8C60-0x8CAF and 0x8F00-0x8F3F,
// clears the flag, loads the tune from 0x90F1 into B and jumps through the
// vector at 0x8A00 with 0x0431 as its return address (interrupts left off).
constexpr uint8_t kJumpAt0046[] = {0xC3, 0x9E, 0x00};
constexpr uint8_t kReturnAt0194[] = {0xC9};
constexpr uint8_t kCommandLoop[] = {
    0x21, 0xF0, 0x90, 0x7E, 0xB7, 0x20, 0x04, 0xD3, 0x00, 0x18, 0xF5, 0xF3, 0xC5, 0xD5, 0xE5, 0x21, 0x60, 0x8C, 0x11,
    0x61, 0x8C, 0x01, 0x4F, 0x00, 0x36, 0x00, 0xED, 0xB0, 0x21, 0x00, 0x8F, 0x11, 0x01, 0x8F, 0x01, 0x3F, 0x00, 0x36,
    0x00, 0xED, 0xB0, 0xE1, 0xD1, 0xC1, 0x00, 0xAF, 0x77, 0x23, 0x46, 0x21, 0x31, 0x04, 0xE5, 0x2A, 0x00, 0x8A, 0xE9,
};

struct Patch {
  uint16_t address;
  const uint8_t* bytes;
  size_t size;
};
constexpr Patch kPatches[] = {
    {0x0046, kJumpAt0046, std::size(kJumpAt0046)},
    {0x0194, kReturnAt0194, std::size(kReturnAt0194)},
    {0x0431, kCommandLoop, std::size(kCommandLoop)},
};

// The game's tune starts: effects (bit 7) at 0x18AF, tunes at 0x1889.
constexpr uint8_t kEffectStart = 0xAF;
constexpr uint8_t kTuneStart = 0x89;
constexpr uint8_t kStartPage = 0x18;

}  // namespace

SS_BOARD_FACTORY(PengoDriver, kTag, kSubtypes, kRecords);

PengoDriver::PengoDriver()
    : ssBoardDriver(kCpuClock),
      wsg_(std::make_unique<ssC30>(ssC30::kWsg)),
      tick_(std::make_unique<ssTimer>(kTickTimerId)),
      views_{std::make_unique<ssMemoryDump>(kViewSize), std::make_unique<ssMemoryDump>(kViewSize)} {
  ssBoardArmTimer(*tick_, kTickPeriod);
}

// Works in place: output byte i comes from input bytes 2i and 2i + 1, so writing never overtakes
// reading. Samples 0x0A and 0x05 become 0xA5. A second pass would pack already packed bytes, so
// this runs once per load.
void PengoDriver::PackWaveforms(uint8_t* wave) {
  for (int w = 0; w < 8; ++w)
    for (int k = 0; k < 16; ++k)
      wave[16 * w + k] = uint8_t((wave[32 * w + 2 * k] << 4) | (wave[32 * w + 2 * k + 1] & 0x0F));
}

bool PengoDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "PENGO", driver_cpu::kZ80, driver_cpu::kNone, "WSG");
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kDefaultPcmMix);

  const ssBoardRegion regions[] = {
      {"code", program_, sizeof(program_), false},
      {"pcm", wave_, sizeof(wave_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  PackWaveforms(wave_);

  cpu_.Init(&z80_info, &PengoDriver::Acknowledge);
  const Z80MapRow rows[] = {
      {0x0000, kProgramSize - 1, Z80MapRow::kRom, program_},
      {0x8000, 0x8FFF, Z80MapRow::kData, ram_},
      {kWsgStart, kWsgStart + 0xFF, Z80MapRow::kNone, nullptr, &PengoDriver::RegisterRead,
       &PengoDriver::RegisterWrite},
      {kHighRam, 0xFFFF, Z80MapRow::kData, ram_ + kHighRamOffset},
  };
  MapZ80(rows, std::size(rows), &PengoDriver::PortRead, &PengoDriver::PortWrite);
  cpu_.Reset();
  opened_ = true;
  // Has to follow the load, which would otherwise overwrite the patches.
  PatchProgram();

  wsg_->Init(kWsgClock, task.GetSettings().effective_sampling_rate(), wave_, sizeof(wave_));
  wsg_->SetVolume(0, 0, pcm_mix);
  task.AddChip(wsg_.get());
  views_[0]->SetMemory(ram_, kViewSize);
  views_[1]->SetMemory(ram_ + (kWsgStart - kRamBase), kViewSize);
  task.AddChip(views_[0].get());
  task.AddChip(views_[1].get());
  return true;
}

void PengoDriver::PatchProgram() {
  for (const Patch& p : kPatches) std::memcpy(program_ + p.address, p.bytes, p.size);
}

void PengoDriver::OnTimer(int id) {
  // At 3.072 MHz the 16.5 ms period leaves the program about 50,688 cycles between interrupts.
  if (id == kTickTimerId) cpu_.PulseLine(0);
}

// There is one slot, so a code handed over before the loop has taken the last one replaces it.
// Code 0x23 gives tune 3, group 2, tempo 4 and the start 0x1889; 0x95 gives tune 5, group 1, tempo
// 3 and the start 0x18AF, bit 7 being masked out of the group.
void PengoDriver::Hand(int code) {
  Ram(kSoundOn) = 1;
  Ram(kPending) = 1;
  Ram(kTune) = uint8_t(code & 0x0F);
  if (code & 0x80) {
    Ram(kVector) = kEffectStart;
  } else {
    Ram(kVector) = kTuneStart;
    Ram(kEffectFlag) = 0;
  }
  Ram(kVector + 1) = kStartPage;
  Ram(kTuneState) = 0;
  const int group = (code >> 4) & 7;
  Ram(kTempo) = group == 1 ? 3 : group == 2 ? 4 : 6;
}

bool PengoDriver::Play(int code) {
  Hand(code);
  return true;
}

bool PengoDriver::Stop() {
  Hand(0xFF);
  // Lets the program run on the stop command before the registers are zeroed; zeroing first would
  // let its writes in this run undo the silence.
  cpu_.Execute(kStopCycles);
  for (int r = 0; r < kWsgRegisters; ++r) {
    Ram(kWsgStart + r) = 0;
    wsg_->WriteWsg(r, 0);
  }
  return true;
}

uint8_t PengoDriver::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

void PengoDriver::PortWrite(uint16_t port, uint8_t value) {
  PengoDriver* d = instance_;
  if (!d) return;
  d->ports_[port & 0xFF] = value;
  // The command loop has nothing waiting when it writes here, so the rest of the slice would be
  // spent spinning.
  if ((port & 0xFF) == kIdlePort) d->cpu_.EndSlice();
}

uint32_t PengoDriver::RegisterRead(uint32_t address) {
  PengoDriver* d = instance_;
  if (!d) return 0xFF;
  // Unsigned, so an address below 0x9000 would wrap to a large number and fail the range test.
  const uint32_t reg = address - kWsgStart;
  if (reg < kWsgRegisters) {
    uint8_t value = 0;
    d->wsg_->DumpRegisters(&value, 1, int(reg));
    return value;
  }
  if (address == kStatusAddress) return kStatusValue;
  return d->Ram(address);
}

void PengoDriver::RegisterWrite(uint32_t address, uint32_t value) {
  PengoDriver* d = instance_;
  if (!d) return;
  // The copy is kept for the whole window, but reads of the 32 registers come from the chip and
  // 0x9080 reads as kStatusValue whatever was stored.
  d->Ram(address) = uint8_t(value);
  const uint32_t reg = address - kWsgStart;
  if (reg < kWsgRegisters) d->wsg_->WriteWsg(int(reg), uint8_t(value));
}

// The board's acknowledge leaves the line alone and puts 0 on the bus.
int PengoDriver::Acknowledge(int) { return 0; }
