/*
 * Runs a sound program on an emulated 6502 whose accesses at 0x0800-0x1FFF reach four POKEYs and a
 * TMS5220. Open loads the image, maps the bus and creates the chips before the program executes
 * its first cycle. Play hands over a code through the latch byte inside image_; Latch sets the
 * full bit and the program's own read clears it. OnTimer drives the interrupt line independently
 * of that exchange.
 */
#include "drivers/atari/jedi_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/env/stubs.h"
#include "cpu/kit/m6502/m6502.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/pokey.h"
#include "sound/chips/tms5220.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "atari";
constexpr const char* kSubtypes[] = {"jedi"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "jedi",
     {"RETURN OF THE JEDI"},
     {{"code", "program code"}},
     {{"pokey1_mix", 96, "Pokey#1 mixing level"},
      {"pokey2_mix", 96, "Pokey#2 mixing level"},
      {"pokey3_mix", 96, "Pokey#3 mixing level"},
      {"pokey4_mix", 96, "Pokey#4 mixing level"},
      {"tms_mix", 256, "TMS5220 mixing level"}}},
    {},
};

constexpr const char* kPokeyOptions[] = {"pokey1_mix", "pokey2_mix", "pokey3_mix", "pokey4_mix"};
constexpr int kPokeyType = 1;  // "137324"
// The start-up handshake: latched one after the other, each with the full bit.
constexpr uint8_t kBootLatches[] = {0x00, 0x00, 0xFF, 0x01, 0x00};
constexpr int kBootFirstCycles = 1000;
constexpr int kBootLatchCycles = 100000;
constexpr uint8_t kLatchFull = 0x80;
constexpr uint8_t kProgramFlag = 0x40;

}  // namespace

SS_BOARD_FACTORY_INDEXED(JediDriver, kTag, kSubtypes, kRecords, 0);

JediDriver::JediDriver(int) : AtariBoardOf(kCpuClock) {
  timer_ = OwnTimer(kTimerId, kTimerPeriod);
}

bool JediDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "RETURN OF THE JEDI", driver_cpu::kM6502, driver_cpu::kNone, "137324-1221",
                  "TMS5220");

  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kStrict)) return false;

  cpu_.Init(&m6502_info, &stub_return_zero);
  cpumem_set_bus16_be();
  // RAM, the latch byte and ROM all lie in image_ at their bus addresses, so one array holds the
  // whole machine.
  cpumem_map_ram(0x0000, 0x07FF, image_);
  cpumem_install_read(0x0800, 0x1FFF, &JediDriver::BusRead);
  cpumem_install_write(0x0800, 0x1FFF, &JediDriver::BusWrite);
  cpumem_map_rom(0x8000, 0xFFFF, image_ + 0x8000);
  cpumem_finish_map();
  cpu_.Reset();

  for (int n = 0; n < kPokeys; ++n) {
    const int mix = ssBoardOptionOr(config, kPokeyOptions[n], 96);
    pokey_[n] = Own(new ssPokey(kPokeyType, n));
    task.StartChip(pokey_[n], mix, kPokeyClock, SS_OUTPUT_MONO32);
  }
  const int tms_mix = ssBoardOptionOr(config, "tms_mix", 256);
  tms_ = Own(new ssTMS5220());
  task.StartChip(tms_, tms_mix, kTmsClock);

  // Each latch value gets its own run, so the program can read it before the next one overwrites
  // it: 1,000 + 5 x 100,000 = 501,000 cycles in all.
  cpu_.Execute(kBootFirstCycles);
  for (uint8_t value : kBootLatches) {
    Latch(value);
    cpu_.Execute(kBootLatchCycles);
  }
  return true;
}

void JediDriver::Latch(uint8_t value) {
  status_ |= kLatchFull;
  image_[kLatch] = value;
}

void JediDriver::OnTimer(int id) {
  if (id != kTimerId) return;
  // Two ticks make one period, so 480 ticks a second give 240 Hz.
  irq_phase_ ^= 1;
  cpu_.SetLine(0, irq_phase_ ? CPU_LINE_ASSERT : CPU_LINE_CLEAR);
}

bool JediDriver::Play(int code) {
  // Code 0x0105 latches 0, runs 1,000,000 cycles, then latches 0x05; the high byte itself is not
  // sent.
  if (code & 0xFF00) {
    Latch(0);
    cpu_.Execute(kLongCodeCycles);
  }
  Latch(static_cast<uint8_t>(code & 0xFF));
  return true;
}

bool JediDriver::Stop() { return Play(0); }

uint8_t JediDriver::Read(uint16_t address) {
  if (address >= 0x0800 && address <= 0x083F) {
    // Bits 4-5 pick the chip: 0x0825 >> 4 is 0x82, and 0x82 & 3 is 2.
    ssPokey* pokey = pokey_[(address >> 4) & 3];
    return pokey ? pokey->Read(address & 0xFF) : 0;
  }
  switch (address) {
    case 0x1000:
      return 0;
    case kLatch:
      status_ &= static_cast<uint8_t>(~kLatchFull);
      return image_[kLatch];
    case 0x1C00:
      return tms_ && !tms_->IsReady() ? 0x80 : 0x00;
    case 0x1C01:
      return status_;
    default:
      return image_[address];
  }
}

void JediDriver::Write(uint16_t address, uint8_t data) {
  if (address >= 0x0800 && address <= 0x083F) {
    if (ssPokey* pokey = pokey_[(address >> 4) & 3]) pokey->Write(address & 0x0F, data);
  } else if (address == 0x1000) {
    // irq_phase_ is left alone, so the next assert still comes on its usual tick.
    cpu_.SetLine(0, CPU_LINE_CLEAR);
  } else if (address >= 0x1100 && address <= 0x11FF) {
    speech_latch_ = data;
  } else if (address >= 0x1200 && address <= 0x13FF) {
    // 0x13xx arms the strobe and a following 0x12xx sends one byte.
    const uint8_t strobe = address < 0x1300 ? 1 : 0;
    // Sends only as strobe_ goes from 0 to 1; a second 0x12xx in a row sends nothing.
    if (strobe && !strobe_ && tms_) tms_->Write(0, speech_latch_);
    strobe_ = strobe;
  } else if (address == 0x1400) {
    status_ |= kProgramFlag;
  }
}
