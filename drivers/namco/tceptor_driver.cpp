/*
 * Plays codes by planting them in the memory of two emulated processors or by writing straight to
 * the voice chip. Open loads the three program regions, gives each processor its own memory map,
 * starts the chips and the interrupt timer, then runs both programs briefly so they can set
 * themselves up. After that Update runs the 6502 and the HD63701 one after the other for each time
 * step. The bus handlers are static, so they reach the chips and memory through instance_ and do
 * nothing useful once it is null.
 */
#include "drivers/namco/tceptor_driver.h"

#include <iterator>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6502/m6502.h"
#include "cpu/kit/m6800/m6800.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/namco/namco_opm.h"
#include "sound/chips/c30.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/n63701x.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"
#include "drivers/base/board_sound_driver.h"

namespace {

constexpr const char* kTag = "namco";
constexpr const char* kSubtypes[] = {"tceptor"};

// Serves both as the default shown in the option records and as the fallback in Open, so the two
// agree.
constexpr int kMix = 256;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "tceptor",
     {"THUNDER CEPTOR"},
     {{"main", "main program code"}, {"sub", "sub program code"}, {"mcu", "sub program code"}},
     {{"opm_mix", kMix, "YM2151 mixing level"},
      {"c30_mix", kMix, "C30 mixing level"},
      {"dac_mix", kMix, "DAC mixing level"}}},
    {},
};

constexpr int kMainSlot = 0;
constexpr int kMcuSlot = 1;
constexpr uint16_t kWaveArea = 0x1000;
constexpr uint16_t kWaveRegisters = 0x1100;
constexpr size_t kWaveAreaSize = 0x1000;
// Eight byte pairs, the part of the voice ROM that FixVoiceRom rewrites.
constexpr int kVoiceFixBytes = 16;

}  // namespace

SS_BOARD_FACTORY(TceptorDriver, kTag, kSubtypes, kRecords);

TceptorDriver::TceptorDriver() {
  opm_ = ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings());
  wave_ = new ssC30(ssC30::kC30Mono);
  voice_ = new ssN63701X(1);
  main_cpu_.SetSlot(kMainSlot);
  mcu_cpu_.SetSlot(kMcuSlot);
}

// The processors are shut down only when Open got as far as mapping both of them; a failed load
// leaves opened_ false. The log is closed before it is deleted, and instance_ is cleared so that
// the static handlers see that the driver is gone.
TceptorDriver::~TceptorDriver() {
  if (opened_) {
    mcu_cpu_.Exit();
    main_cpu_.Exit();
    cpumem_select_cpu(0);
  }
  delete timer_;
  delete voice_;
  delete wave_;
  delete opm_;
  if (s98_) s98_->Close();
  delete s98_;
  instance_ = nullptr;
}

bool TceptorDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "THUNDER CEPTOR", driver_cpu::kM6502, driver_cpu::kHD63701, "YM2151", "C30", "DAC");
  auto option = [config](const char* name) { return ssBoardOptionOr(config, name, kMix); };
  const int opm_mix = option("opm_mix"), c30_mix = option("c30_mix"), dac_mix = option("dac_mix");
  const ssBoardRegion regions[] = {
      {"main", main_, sizeof(main_), false}, {"sub", sub_, sizeof(sub_), false}, {"mcu", mcu_, sizeof(mcu_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  MapMain();
  MapMcu();
  opened_ = true;

  task.StartChip(opm_, opm_mix, kNamcoOpmClock);
  task.StartChip(wave_, c30_mix, kWaveClock, mcu_ + kWaveArea, kWaveAreaSize);
  // The ROM is put right before the voice chip is given it. This must happen once per load: a
  // second pass would not undo the first but would swap the pairs again.
  FixVoiceRom();
  task.StartChip(voice_, dac_mix, kVoiceClock, sub_ + kVoiceRom, kRegionSize - kVoiceRom);

  timer_ = new ssTimer(kIrqTimerId);
  ssBoardArmTimer(*timer_, kIrqPeriod);

  // Written before the boot runs, so the HD63701 program finds these bytes in place from its first
  // instruction.
  mcu_[0x1182] = 0xA6;
  mcu_[0x1183] = 1;
  mcu_[0x1184] = 0xA6;
  main_cpu_.Execute(kBootCycles);
  mcu_cpu_.Execute(kBootCycles);
  // Opened after the boot runs, so the YM2151 writes made while booting are passed on with no log
  // attached.
  s98_ = NamcoOpmOpenLog(config, kS98TickId);
  cpumem_select_cpu(kMainSlot);
  return true;
}

// Select comes first because the cpumem calls act on the selected processor's map. The handlers
// are installed after the RAM they lie in, to take over those few addresses. Play writes main_
// directly and so bypasses MailboxClear, which only sees the 6502's own writes.
void TceptorDriver::MapMain() {
  main_cpu_.Select();
  cpumem_set_bus16_be();
  main_cpu_.Init(&m6502_info, &TceptorDriver::MainAcknowledge);
  cpumem_map_fetch(0x0000, 0x1FFF, main_);
  cpumem_map_ram(0x0000, 0x3FFF, main_);
  cpumem_map_rom(0x8000, 0xFFFF, main_ + 0x8000);
  cpumem_install_read(0x2000, 0x2001, &TceptorDriver::OpmRead);
  cpumem_install_write(0x2000, 0x2001, &TceptorDriver::OpmWrite);
  cpumem_install_write(0x3000, 0x3000, &TceptorDriver::MailboxClear);
  cpumem_install_write(0x3002, 0x3002, &TceptorDriver::MailboxClear);
  cpumem_finish_map();
  main_cpu_.Reset();
}

void TceptorDriver::MapMcu() {
  mcu_cpu_.Select();
  cpumem_set_bus16_be();
  mcu_cpu_.InitWithAck(&hd63701_info, &TceptorDriver::McuAcknowledge);
  cpumem_map_code_ram(0x0000, 0x00FF, mcu_);
  cpumem_map_code_ram(0x1000, 0x1FFF, mcu_ + 0x1000);
  // A window onto the 6502's RAM, not a copy: the HD63701's 0x2010 is main_[0x3010]. Its writes
  // here go straight to the array and do not pass through MailboxClear.
  cpumem_map_code_ram(0x2000, 0x20FF, main_ + kMailbox);
  cpumem_map_rom(0x8000, 0xFFFF, mcu_ + 0x8000);
  cpumem_map_write(0xC000, 0xDFFF, mcu_ + 0xC000);
  cpumem_install_read(0x0000, 0x001F, &m6803_internal_registers_r);
  cpumem_install_write(0x0000, 0x001F, &m6803_internal_registers_w);
  cpumem_install_write(kWaveRegisters, kWaveRegisters + 0x3F, &TceptorDriver::WaveWrite);
  cpumem_finish_map();
  mcu_cpu_.Reset();
}

void TceptorDriver::FixVoiceRom() {
  uint8_t* p = sub_ + kVoiceRom;
  // Adding 0x80 in eight bits flips the top bit: the pair 0x12, 0x90 becomes 0x10, 0x12.
  for (int i = 0; i < kVoiceFixBytes; i += 2) {
    const uint8_t x = p[i], y = p[i + 1];
    p[i] = static_cast<uint8_t>(y + 0x80);
    p[i + 1] = x;
  }
}

// Both processors cover the same time at their own clocks. The 6502 goes first, so what it leaves
// in the shared window is visible to the HD63701 within the same step.
void TceptorDriver::Update(double step_seconds, double) {
  main_cpu_.RunFor(step_seconds, kMainClock);
  mcu_cpu_.RunFor(step_seconds, kMcuClock);
}

void TceptorDriver::OnTimer(int id) {
  if (id == kBoardFmTimerA) opm_->OnTimerA();
  if (id == kBoardFmTimerB) opm_->OnTimerB();
  // About 60.6 times a second; the 6502 gets no line from this timer.
  if (id == kIrqTimerId) mcu_cpu_.PulseLine(0);
}

// Bits 8 to 11 choose the target and the low byte is the number. Code 0x105 sets the flag at
// 0x128A and clears its pair at 0x12AA. A code of another group changes no memory or chip, yet
// still starts the log and returns true.
bool TceptorDriver::Play(int code) {
  const uint8_t n = static_cast<uint8_t>(code);
  switch (code & 0xF00) {
    case 0x000:
      main_[kMailbox + 1] = n;
      main_[kMailbox] = 1;
      break;
    case 0x100:
      mcu_[kEffectFlags + n] = 1;
      mcu_[kEffectPairs + n] = 0;
      mcu_[0x118C] = 1;
      mcu_[0x12C6] = 0;
      break;
    case 0x200:
      voice_->Write(0x200, n);
      voice_->Write(0, 0x80);
      break;
    default:
      break;
  }
  if (s98_) s98_->Start();
  return true;
}

// Asks the 6502 for code 0, withdraws the effect flags that are still set, and ends with number 0
// on the voice chip. Pairs of flags that were already clear keep their value.
bool TceptorDriver::Stop() {
  if (s98_) s98_->Close();
  Play(0);
  for (int k = 0; k < kStopFlags; ++k) {
    if (mcu_[kEffectFlags + k] != 0) {
      mcu_[kEffectFlags + k] = 0;
      mcu_[kEffectPairs + k] = 0;
    }
  }
  return Play(0x200);
}

uint32_t TceptorDriver::OpmRead(uint32_t address) {
  // Bit 0 of the address picks the chip's port: 0x2000 is port 0 and 0x2001 is port 1.
  return instance_ ? instance_->opm_->Read(static_cast<int>(address & 1)) : 0;
}

void TceptorDriver::OpmWrite(uint32_t address, uint32_t value) {
  if (instance_) NamcoOpmWrite(instance_->opm_, instance_->s98_, address, value);
}

// 0x3000 and 0x3002 keep 0 whatever the 6502 writes.
void TceptorDriver::MailboxClear(uint32_t address, uint32_t) {
  if (instance_) instance_->main_[address & 0xFFFF] = 0;
}

int TceptorDriver::MainAcknowledge(int) { return 0; }

void TceptorDriver::WaveWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  // The handler replaces the plain RAM write, so the byte is stored here as well for the program
  // to read back. A write to 0x1105 then reaches the chip as register 5.
  instance_->mcu_[a] = static_cast<uint8_t>(value);
  instance_->wave_->Write(a - kWaveRegisters, static_cast<uint8_t>(value));
}

// An on-chip timer interrupt ends the HD63701's slice.
int TceptorDriver::McuAcknowledge(int line) {
  if (instance_ && line == 1) instance_->mcu_cpu_.EndSlice();
  return 0;
}
