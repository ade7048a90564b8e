/*
 * Runs one Z80 sound program on either of two board layouts, with variant_ choosing the row of
 * kWiring that holds the addresses and levels. Open loads the ROM regions, maps the Z80's memory,
 * starts the CPU and then sets up the chips. After that the program drives the sound through
 * Write, which decodes the chosen row's registers, while FM timer events enter through OnTimer.
 * start_ and end_ keep the sample block between separate register writes until the go register
 * plays it.
 */
#include "drivers/tecmo/gemini_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/msm5205.h"
#include "sound/fm/ym3526.h"
#include "sound/fm/ym3812.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "tecmo";
constexpr const char* kSubtypes[] = {"gemini", "rygar"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "gemini",
     {"GEMINI WING", "SILK WORM"},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"opl_mix", 256, "YM3812 mixing level"}, {"pcm_mix", 208, "MSM5205 mixing level"}}},
    {kTag,
     "rygar",
     {"RYGAR / ARGUS NO SENSHI"},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"opl_mix", 256, "YM3526 mixing level"}, {"pcm_mix", 128, "MSM5205 mixing level"}}},
    {},
};

// Where each board's chip and sample registers lie, and the sample block
// bits it decodes.
struct Wiring {
  uint16_t opl;          // register select; data at +1
  uint16_t pcm_start;
  uint16_t pcm_end;
  uint16_t pcm_go;       // volume, then the block plays
  // 0x7F reaches 128 blocks of 256 bytes, the whole 32 KB ROM; 0x3F reaches 64 blocks, its first
  // 16 KB.
  uint8_t block_mask;
  const char* title;
  const char* chip;
  int pcm_mix;
  int stop_code;
};
// Indexed by variant_, so the rows must stay in the order of the Variant enum. The mixing levels
// repeat the defaults in kRecords; change both together.
constexpr Wiring kWiring[] = {
    {0xA000, 0xC000, 0xC400, 0xC800, 0x7F, "GEMINI WING", "YM3812", 208, 255},
    {0x8000, 0xC000, 0xD000, 0xE000, 0x3F, "RYGER", "YM3526", 128, 0},
};
constexpr int kOplMix = 256;

}  // namespace

SS_BOARD_FACTORY_INDEXED(GeminiDriver, kTag, kSubtypes, kRecords, 0);

GeminiDriver::GeminiDriver(int variant) : TecmoBoardOf(kCpuClock), variant_(variant), pcm_(Own(new ssMSM5205())) {
  // ports_ has no initializer in the class, and a port the program has not written yet must read
  // 0xFF.
  std::memset(ports_, 0xFF, sizeof(ports_));
}

bool GeminiDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const Wiring& w = kWiring[variant_];
  ssBoardDescribe(task.GetDriverInfo(), w.title, driver_cpu::kZ80, driver_cpu::kNone, w.chip, "MSM5205");
  const ssBoardRegion regions[] = {
      {"code", program_, sizeof(program_), false},
      {"pcm", pcm_rom_, sizeof(pcm_rom_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;

  StartZ80(&GeminiDriver::AcknowledgeHold);
  if (variant_ == kGemini) {
    // Created here because the chip's class depends on the variant; the casts further down rely on
    // the same test.
    opl_ = Own(new ssYM3812(kBoardFmTimerA, kBoardFmTimerB, 0x100));
    MapGemini();
  } else {
    opl_ = Own(new ssYM3526(kBoardFmTimerA, kBoardFmTimerB));
    MapRygar();
  }
  stop_code_ = w.stop_code;
  cpumem_set_port_read(&GeminiDriver::PortRead);
  cpumem_set_port_write(&GeminiDriver::PortWrite);
  StartCpu();

  const int opl_mix = TecmoOption(config, "opl_mix", kOplMix);
  const int pcm_mix = TecmoOption(config, "pcm_mix", w.pcm_mix);
  if (variant_ == kGemini)
    static_cast<ssYM3812*>(opl_)->Init(kOplClock, task.GetSettings().effective_sampling_rate(), 1);
  else
    static_cast<ssYM3526*>(opl_)->Init(kOplClock, task.GetSettings().effective_sampling_rate());
  opl_->SetIrqTarget(this, kBoardFmIrqRelease);
  opl_->SetVolume(0, 0, opl_mix);
  task.AddChip(opl_);
  task.StartChip(pcm_, pcm_mix, kPcmRate, pcm_rom_, sizeof(pcm_rom_));
  return true;
}

void GeminiDriver::MapGemini() {
  MapCode(0x0000, 0x7FFF, program_);
  // These 256 bytes of the program image are writable in place, so what the Z80 stores here it
  // also reads and executes.
  cpumem_map_write(0x2000, 0x20FF, program_ + 0x2000);
  MapRam(0x8000, 0x87FF, ram_ + 0x8000);
  // Reads bypass the handler: a chip address gives back the last byte written there, not the
  // chip's status.
  cpumem_map_read(0xA000, 0xFFFF, ram_ + 0xA000);
  cpumem_install_write(0xA000, 0xFFFF, &GeminiDriver::MemoryWrite);
}

void GeminiDriver::MapRygar() {
  MapCode(0x0000, 0x3FFF, program_);
  MapData(0x4000, 0x47FF, ram_ + 0x4000);
  cpumem_map_read(0x8000, 0xFFFF, ram_ + 0x8000);
  cpumem_install_write(0x8000, 0xFFFF, &GeminiDriver::MemoryWrite);
}

void GeminiDriver::OnTimer(int id) {
  if (id == kBoardFmTimerA || id == kBoardFmTimerB) vector_ = kVector;
  ssBoardFmInterruptRelay(cpu_, opl_, id);
}

void GeminiDriver::Write(uint16_t address, uint8_t value) {
  const Wiring& w = kWiring[variant_];
  if (address == w.opl || address == w.opl + 1) {
    opl_->Write(address, value);
  } else if (address == w.pcm_start) {
    // With mask 0x7F, a value of 0x85 selects block 5, so start_ becomes 0x500.
    start_ = (value & w.block_mask) * 256u;
    pcm_->Stop();
  } else if (address == w.pcm_end) {
    // The end block is included: start 5 and end 5 give 0x500 to 0x600, one block of 256 bytes.
    // The highest block, 0x7F, ends at 0x8000, exactly the ROM's size.
    end_ = ((value & w.block_mask) + 1u) * 256u;
  } else if (address == w.pcm_go) {
    pcm_->SetVolume(value & 0x0F);
    // An empty or reversed range plays nothing, but the volume has already changed.
    if (start_ < end_) pcm_->Play(start_, end_ - start_);
  }
  // Register writes are stored too, because reads of this area come straight from ram_.
  ram_[address] = value;
}

void GeminiDriver::MemoryWrite(uint32_t address, uint32_t value) {
  if (instance_) instance_->Write(static_cast<uint16_t>(address), static_cast<uint8_t>(value));
}

uint8_t GeminiDriver::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

void GeminiDriver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->ports_[port & 0xFF] = value;
}
