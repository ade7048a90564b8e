/*
 * Emulates three sound boards that share a Z80 and a paged program but differ in memory layout,
 * port numbers and FM chip. Open loads the regions, maps the memory, starts the processor and
 * creates the one chip the variant has. A sound code then travels from Play through a latch and an
 * NMI to the program, which reads it from a port. The program's port writes come back through
 * WritePort, which passes them to the chip or switches the page.
 */
#include "drivers/psikyo/psikyo_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2610.h"
#include "sound/fm/ymf278b.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "psikyo";
// Variants count from 1 in this order, so kBoards is indexed with variant_ - 1.
constexpr const char* kSubtypes[] = {"sengoku", "gunbird", "s1945"};

#define PSIKYO_OPNB_ROW(subtype, title)                                                                   \
  {kTag, subtype, {title}, {{"code", "program code"}, {"adpcma", "ADPCM-A data"}, {"adpcmb", "ADPCM-B data"}}, \
   {{"adpcm_size", 16777216, "ADPCM data size"}}}

const ssDriverTypeRecord kRecords[] = {
    PSIKYO_OPNB_ROW("sengoku", "SENGOKU ACE"),
    PSIKYO_OPNB_ROW("gunbird", "GUN BIRD"),
    {kTag, "s1945", {"STRIKERS 1945", "SENGOKU BLADE"}, {{"code", "program code"}, {"pcm", "YMF278B PCM data"}}, {}},
    {},
};
#undef PSIKYO_OPNB_ROW

// Per variant: the board title, the top of the fixed code part, the RAM and
// the first address of the page window.
struct Board {
  const char* title;
  uint16_t fixed_end;
  uint16_t ram_start, ram_end;
  uint16_t window_start;
};
// The three ranges of a board join without a gap: on "GUN BIRD" code ends at 0x7FFF, RAM fills
// 0x8000 to 0x81FF and the window begins at 0x8200.
constexpr Board kBoards[] = {
    {"SENGOKU ACE", 0x77FF, 0x7800, 0x7FFF, 0x8000},
    {"GUN BIRD", 0x7FFF, 0x8000, 0x81FF, 0x8200},
    {"S1945", 0x7FFF, 0x8000, 0x81FF, 0x8200},
};

}  // namespace

SS_BOARD_FACTORY_INDEXED(PsikyoDriver, kTag, kSubtypes, kRecords, 1);

PsikyoDriver::PsikyoDriver(int variant)
    : Z80VectorBoard(kCpuClock),
      variant_(variant),
      code_rom_(new uint8_t[kCodeSize]()),
      ram_(new uint8_t[kRamSize]()),
      adpcm_a_(new uint8_t[kAdpcmSize]),
      adpcm_b_(new uint8_t[kAdpcmSize]),
      pcm_(new uint8_t[kPcmSize]) {
  // Sample bytes that no file fills stay at 0x80, while the program and the RAM start as zeros.
  std::memset(adpcm_a_.get(), 0x80, kAdpcmSize);
  std::memset(adpcm_b_.get(), 0x80, kAdpcmSize);
  std::memset(pcm_.get(), 0x80, kPcmSize);
}

bool PsikyoDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo* info = task.GetDriverInfo();
  if (info) info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);

  // The YM2610 boards read the two ADPCM regions, Strikers 1945 its PCM.
  const ssBoardRegion opnb_regions[] = {
      {"code", code_rom_.get(), kCodeSize, false},
      {"adpcma", adpcm_a_.get(), kAdpcmSize, false},
      {"adpcmb", adpcm_b_.get(), kAdpcmSize, false},
  };
  const ssBoardRegion opl4_regions[] = {
      {"code", code_rom_.get(), kCodeSize, false},
      {"pcm", pcm_.get(), kPcmSize, false},
  };
  const bool opl4 = variant_ == kS1945;
  if (!ssBoardLoadRegions(*this, config, opl4 ? opl4_regions : opnb_regions,
                          opl4 ? std::size(opl4_regions) : std::size(opnb_regions), ssBoardErrorStyle::kStrictArchive))
    return false;

  cpu_.Init(&z80_info, &PsikyoDriver::AcknowledgeIrq);
  cpumem_set_bus16_be();

  const Board& board = kBoards[variant_ - 1];
  if (info) {
    info->SetTitle(board.title);
    info->SetChipNames(variant_ == kS1945 ? "YMF278B" : "YM2610", "", "");
  }
  cpumem_map_rom(0x0000, board.fixed_end, code_rom_.get());
  // The RAM buffer covers the whole 64 KB and is indexed by processor address, hence the added
  // start.
  uint8_t* ram = ram_.get() + board.ram_start;
  cpumem_map_code_ram(board.ram_start, board.ram_end, ram);
  // With page 1 the window continues the fixed part: each address shows the code byte of the same
  // number.
  MapPage(1);
  cpumem_set_port_read(&PsikyoDriver::PortRead);
  cpumem_set_port_write(&PsikyoDriver::PortWrite);
  StartCpu();

  if (variant_ == kS1945) {
    // Only one of opl4_ and opnb_ is ever set; OnTimer tells the boards apart by that.
    opl4_ = Own(new ssYMF278B(kBoardFmTimerA, kBoardFmTimerB));
    opl4_->Init(kOpl4Clock, task.GetSettings().effective_sampling_rate(), pcm_.get(), kPcmSize);
    opl4_->SetIrqTarget(this, kBoardFmIrqRelease);
    opl4_->SetVolume(0, 0, kOpl4Level);
    opl4_->SetVolume(1, 0, kOpl4Level);
    task.AddChip(opl4_);
  } else {
    opnb_ = Own(ssYM2610::Create(kBoardFmTimerA, kBoardFmTimerB, ssYM2610::kYM2610, SS_ENGINE_SETTING, task.GetChipSettings()));
    opnb_->Init(kOpnbClock, task.GetSettings().effective_sampling_rate(), adpcm_a_.get(), kAdpcmSize, adpcm_b_.get(), kAdpcmSize);
    opnb_->SetIrqTarget(this, kBoardFmIrqRelease);
    opnb_->SetVolume(0, 0, kOpnbLevel);
    opnb_->SetVolume(1, 0, kOpnbLevel);
    task.AddChip(opnb_);
  }
  return true;
}

// The window shows code bytes page x 32 KB + (address - 0x8000).
void PsikyoDriver::MapPage(int page) {
  // Two bits select one of four pages, 4 x 32 KB being the whole 128 KB program. On "GUN BIRD"
  // page 2 puts code byte 0x10200 at 0x8200; the page's first 0x200 bytes lie behind the RAM and
  // are not seen.
  page_ = page & 3;
  const uint16_t start = kBoards[variant_ - 1].window_start;
  const uint8_t* bytes = code_rom_.get() + page_ * kPageSize + (start - 0x8000);
  cpumem_map_rom(start, 0xFFFF, bytes);
}

void PsikyoDriver::OnTimer(int id) {
  if (opl4_) ssBoardFmInterruptRelay(cpu_, opl4_, id);
  else ssBoardFmInterruptRelay(cpu_, id);
}

bool PsikyoDriver::Play(int code) {
  // The latch must be set before the NMI, whose handler reads it.
  code_ = code;
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

// Stopping is a sound code too: 1 goes through the same latch and NMI.
bool PsikyoDriver::Stop() { return Play(1); }

uint8_t PsikyoDriver::ReadPort(uint8_t p) {
  // Only the low eight bits reach the program, so code 0x101 reads as 0x01.
  const uint8_t latch = static_cast<uint8_t>(code_);
  switch (variant_) {
    case kSengoku:
    case kGunbird:
      // The two YM2610 boards share these reads, so the chip answers at both bases, although
      // "sengoku" writes it at 0 to 3 and "gunbird" at 4 to 7.
      if (p == 0x00 || p == 0x04) return opnb_->Read(0);
      if (p == 0x02 || p == 0x06) return opnb_->Read(2);
      if (p == 0x08) return latch;
      break;
    default:
      // Masking turns ports 0x08 to 0x0D into chip addresses 0 to 5.
      if (p >= 0x08 && p <= 0x0D) return opl4_->Read(p & 7);
      if (p == 0x10) return latch;
      break;
  }
  // Any other port gives back the last byte written to it, or 0 before the first write.
  return ports_[p];
}

void PsikyoDriver::WritePort(uint8_t p, uint8_t value) {
  ports_[p] = value;
  switch (variant_) {
    case kSengoku:
      if (p <= 0x03) opnb_->Write(p, value);
      else if (p == 0x04) MapPage(value & 3);
      break;
    case kGunbird:
      // The page is in bits 4 and 5, so 0x20 selects page 2; "sengoku" takes it from bits 0 and 1
      // of port 4.
      if (p == 0x00) MapPage((value >> 4) & 3);
      else if (p >= 0x04 && p <= 0x07) opnb_->Write(p & 3, value);
      break;
    default:
      if (p == 0x00) MapPage((value >> 4) & 3);
      else if (p >= 0x08 && p <= 0x0D) opl4_->Write(p & 7, value);
      break;
  }
}

// The Z80 puts a register on the upper half of the port address, so only the low byte is decoded.
// With no board present, reads give 0xFF and writes are dropped.
uint8_t PsikyoDriver::PortRead(uint16_t port) { return instance_ ? instance_->ReadPort(port & 0xFF) : 0xFF; }

void PsikyoDriver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->WritePort(port & 0xFF, value);
}
