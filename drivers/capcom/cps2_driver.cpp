/*
 * Runs the sound program of three related QSound boards, told apart by the variant number given to
 * the constructor. The variant decides which ROM regions Open loads, how BuildSampleRom arranges
 * the samples and how Play hands over a code: a block in shared RAM, or two port bytes for ZN. The
 * memory map, the bank switch and the held timer interrupt are the same for all three. Open has to
 * finish the sample ROM before it starts the chip on it.
 */
#include "drivers/capcom/cps2_driver.h"

#include <cstring>
#include <iterator>
#include <mutex>
#include <utility>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/capcom/cps_qsound.h"
#include "sound/chips/memory_dump.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "capcom";
// Variant numbers are the index + 1.
constexpr const char* kSubtypes[] = {"cps2", "cps2simm", "zn"};

constexpr int kPcmMix = 384;

const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "cps2",
        {"CAPCOM CPS-2"},
        {{"code", "program code"}, {"pcm", "PCM data"}},
        {{"pcm_mix", kPcmMix, "QSound mixing level"}},
    },
    {
        kTag,
        "cps2simm",
        {"CAPCOM CPS-2 (SIMM)"},
        {{"code", "program code"}, {"simm1", "PCM data (SIMM A)"}, {"simm2", "PCM data (SIMM B)"}},
        {{"pcm_mix", kPcmMix, "QSound mixing level"}},
    },
    {
        kTag,
        "zn",
        {"CAPCOM ZN SYSTEM"},
        {{"code", "program code"}, {"pcm", "PCM data"}},
        {{"pcm_mix", kPcmMix, "QSound mixing level"}},
    },
    {},
};

constexpr uint8_t kZnLatchPort = 0;

}  // namespace

// The last argument numbers the first subtype 1, which matches the Variant enum. Reordering
// kSubtypes without the enum would build the wrong board.
SS_BOARD_FACTORY_INDEXED(Cps2Driver, kTag, kSubtypes, kRecords, 1);

Cps2Driver::Cps2Driver(int variant) : variant_(variant) { view_ = Own(new ssMemoryDump(kViewSize)); }

// SIMM boards: byte 2i from SIMM A, 2i + 1 from SIMM B. The others hold the
// ROM's 16-bit words the other way round.
void Cps2Driver::BuildSampleRom() {
  if (variant_ == kCps2Simm) {
    // Index 1 fills pcm_[2] from SIMM A and pcm_[3] from SIMM B. Two 2 MB halves make 4 MB, so the
    // upper half of the 8 MB buffer is not written here.
    for (size_t i = 0; i < kSimmSize; ++i) {
      pcm_[2 * i] = simm_a_[i];
      pcm_[2 * i + 1] = simm_b_[i];
    }
    return;
  }
  // Bytes 12 34 become 34 12. The swap is done in place, so a second pass over the same data would
  // undo it; Open makes one pass per load.
  for (size_t i = 0; i + 1 < kPcmSize; i += 2) std::swap(pcm_[i], pcm_[i + 1]);
}

bool Cps2Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo* info = task.GetDriverInfo();
  if (info) {
    info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);
    info->SetChipNames("QSOUND", "", "");
  }

  // The regions of the variant's row; SIMM items go to the start of their
  // buffer whatever their offset.
  const ssBoardRegion rom_regions[] = {
      {"code", code_, sizeof(code_), false},
      {"pcm", pcm_, sizeof(pcm_), false},
  };
  const ssBoardRegion simm_regions[] = {
      {"code", code_, sizeof(code_), false},
      {"simm1", simm_a_, sizeof(simm_a_), true},
      {"simm2", simm_b_, sizeof(simm_b_), true},
  };
  const bool simm = variant_ == kCps2Simm;
  if (!cps_qsound::ListsCode(*this, config)) return false;
  if (!ssBoardLoadRegions(*this, config, simm ? simm_regions : rom_regions,
                          simm ? std::size(simm_regions) : std::size(rom_regions), ssBoardErrorStyle::kStrict))
    return false;
  BuildSampleRom();
  if (info) info->SetTitle(variant_ == kZn ? "CAPCOM ZN1/2" : "CAPCOM CPS-2");

  vector_ = 0xFF;
  cpu_.Init(&z80_info, &Cps2Driver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, 0x7FFF, code_);
  cps_qsound::MapBank(code_ + 0x8000);
  // Mapped for fetch and read only, so that writes to 0xC000-0xCFFF go through the handler, which
  // has to catch 0xCFFF.
  cpumem_map_rom(0xC000, 0xCFFF, image_ + 0xC000);
  cpumem_map_rom(0xF000, 0xFFFF, image_ + 0xF000);
  cpumem_install_read(0xD000, 0xDFFF, &Cps2Driver::ReadHandler);
  cpumem_install_write(0xC000, 0xCFFF, &Cps2Driver::WriteHandler);
  cpumem_install_write(0xD000, 0xDFFF, &Cps2Driver::WriteHandler);
  // Writes here have no side effects and go straight to the image.
  cpumem_map_write(0xF000, 0xFFFF, image_ + 0xF000);
  cpumem_set_port_read(&Cps2Driver::PortRead);
  cpumem_set_port_write(&Cps2Driver::PortWrite);
  StartCpu();

  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);
  if (!StartQSound(task, pcm_mix, pcm_, sizeof(pcm_))) return false;

  view_->SetMemory(image_ + 0xF000, kViewSize);
  task.AddChip(view_);

  cps_qsound::PresetImage(image_);
  return true;
}

void Cps2Driver::OnTimer(int id) {
  // The line is held, not pulsed, so a tick that arrives while the program has interrupts disabled
  // is taken later and not lost. Further ticks before that merge into the same interrupt.
  if (id == kTimerId) cpu_.SetLine(0, CPU_LINE_HOLD);
}

// ZN: one byte on port 0 with an NMI, and time for the program to take it.
void Cps2Driver::HandOverZn(uint8_t value) {
  // The byte must be on the port before the NMI, whose handler reads it. The Z80 then runs at
  // once, inside Play, because the port holds a single byte and the next hand-over overwrites it.
  ports_[kZnLatchPort] = value;
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  cpu_.Execute(kZnHandOverCycles);
}

bool Cps2Driver::Play(int code) {
  if (variant_ == kZn) {
    // The high byte goes first: code 0x0123 is sent as 0x01 and then 0x23, and the stop code
    // 0xFF00 as 0xFF and then 0x00.
    HandOverZn(static_cast<uint8_t>(code >> 8));
    HandOverZn(static_cast<uint8_t>(code));
  } else {
    cps_qsound::WriteCommand(image_, code);
  }
  return true;
}

// All sixteen banks lie inside the 320 KB region.
void Cps2Driver::SelectBank(uint8_t value) {
  bank_ = value & (kBanks - 1);
  // Bank 15 starts at 0x44000 and ends at 0x48000, still below the region's 0x50000 bytes, so no
  // blank page is needed here.
  cps_qsound::MapBank(code_ + cps_qsound::kBankWindow + cps_qsound::kBankSize * size_t(bank_));
}

uint32_t Cps2Driver::ReadHandler(uint32_t address) {
  return instance_ ? instance_->Read(static_cast<uint16_t>(address)) : 0xFF;
}

void Cps2Driver::WriteHandler(uint32_t address, uint32_t value) {
  if (instance_) instance_->Write(static_cast<uint16_t>(address), static_cast<uint8_t>(value));
}

uint8_t Cps2Driver::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

void Cps2Driver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->ports_[port & 0xFF] = value;
}

int Cps2Driver::AcknowledgeIrq(int line) {
  // Goes with the held line in OnTimer: the CPU wrapper handles the acknowledge and is given the
  // vector, 0xFF, which is RST 38h in interrupt mode 0.
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, instance_->vector_) : 0xFF;
}
