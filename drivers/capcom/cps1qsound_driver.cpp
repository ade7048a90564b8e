/*
 * Runs the CPS-1 sound program on a Z80 next to the QSound chip, with codes handed over in shared
 * RAM. Open loads both ROMs, lays out the address map, starts the CPU and then the chip. The
 * static handlers pass I/O bytes to the base class, which calls back into SelectBank when the
 * program picks a bank. OnTimer gives the program its periodic interrupt.
 */
#include "drivers/capcom/cps1qsound_driver.h"

#include <cstring>
#include <iterator>
#include <mutex>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/capcom/cps_qsound.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "capcom";
constexpr const char* kSubtypes[] = {"cps1qs"};

const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "cps1qs",
        {"CAPCOM CPS-1 with Q Sound"},
        {{"code", "program code"}, {"pcm", "PCM data"}},
        {{"pcm_mix", 384, "QSound mixing level"}},
    },
    {},
};

constexpr int kPcmMix = 384;

}  // namespace

SS_BOARD_FACTORY(Cps1QSoundDriver, kTag, kSubtypes, kRecords);

Cps1QSoundDriver::Cps1QSoundDriver() {
  // The array has no initializer, so it must be filled before SelectBank can show it.
  std::memset(blank_bank_, 0xFF, sizeof(blank_bank_));
  bank_memory_ = code_ + cps_qsound::kBankWindow;
}

bool Cps1QSoundDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "CAPCOM CPS-1", driver_cpu::kZ80, driver_cpu::kNone, "QSOUND");
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);

  // Strict, but an unreadable member is a "File open error: ".
  const ssBoardRegion regions[] = {
      {"code", code_, sizeof(code_), false},
      {"pcm", pcm_, sizeof(pcm_), false},
  };
  // Sets its own error text, and comes first so that nothing is loaded for a title without a
  // program.
  if (!cps_qsound::ListsCode(*this, config)) return false;
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kStrict,
                          kErrorFileOpen))
    return false;

  cpumem_set_bus16_be();
  cpu_.Init(&z80_info, &Cps1QSoundDriver::AcknowledgeIrq);
  cpumem_map_rom(0x0000, 0x7FFF, code_);
  // Bank 0 reads at first; the window is fetched from only once the program
  // selects a bank.
  cpumem_map_read(0x8000, 0xBFFF, code_ + 0x8000);
  cpumem_map_read(0xC000, 0xCFFF, image_ + 0xC000);
  cpumem_map_write(0xC000, 0xCEFF, image_ + 0xC000);
  // This page is kept out of the direct write map because a write at 0xCFFF must trigger the
  // answer; the handler stores the page's other bytes as usual.
  cpumem_install_write(0xCF00, 0xCFFF, &Cps1QSoundDriver::WriteHandler);
  cpumem_install_read(0xD000, 0xD00F, &Cps1QSoundDriver::ReadHandler);
  cpumem_install_write(0xD000, 0xD00F, &Cps1QSoundDriver::WriteHandler);
  cpumem_map_ram(0xF000, 0xFFFF, image_ + 0xF000);
  StartCpu();

  if (!StartQSound(task, pcm_mix, pcm_, sizeof(pcm_))) return false;

  cps_qsound::PresetImage(image_);
  return true;
}

void Cps1QSoundDriver::OnTimer(int id) {
  // Taken at once when the program has interrupts enabled, else lost.
  if (id == kTimerId) cpu_.PulseLine(0);
}

bool Cps1QSoundDriver::Play(int code) {
  // The block is written byte by byte; the locks held around Play keep the Z80 from polling a
  // half-written one.
  cps_qsound::WriteCommand(image_, code);
  return true;
}

// Banks 0-9 lie in the code region; 10-15 would reach past it and show a
// page of 0xFF instead.
void Cps1QSoundDriver::SelectBank(uint8_t value) {
  bank_ = value & (kBanks - 1);
  const size_t offset = cps_qsound::kBankWindow + cps_qsound::kBankSize * size_t(bank_);
  // Bank 9 starts at 0x2C000 and ends exactly at the region's 0x30000 bytes, so it still fits.
  // Bank 10 would end at 0x34000 and gets the blank page.
  bank_memory_ = offset + cps_qsound::kBankSize <= sizeof(code_) ? code_ + offset : blank_bank_;
  cps_qsound::MapBank(bank_memory_);
}

uint32_t Cps1QSoundDriver::ReadHandler(uint32_t address) {
  return instance_ ? instance_->Read(static_cast<uint16_t>(address)) : 0xFF;
}

void Cps1QSoundDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (instance_) instance_->Write(static_cast<uint16_t>(address), static_cast<uint8_t>(value));
}

int Cps1QSoundDriver::AcknowledgeIrq(int) {
  // Dropping the line here makes one pulse give one interrupt. The returned 0 is the byte on the
  // bus, which a Z80 in interrupt mode 1 ignores.
  if (instance_) instance_->cpu_.SetLine(0, CPU_LINE_CLEAR);
  return 0;
}
