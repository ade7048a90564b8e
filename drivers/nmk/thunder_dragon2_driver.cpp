/*
 * Runs a Z80 sound program that drives a YM2203 and two MSM6295s through I/O ports. Play stores a
 * code that the program picks up by reading 0xF000, while the YM2203's timers interrupt the
 * processor through OnTimer. Two kinds of banking are under the program's control: a memory write
 * changes the ROM page seen in the window at 0x8000, and port writes change the sample block of
 * either MSM6295. The bus, port and acknowledge callbacks are static and work on the driver in
 * instance_.
 */
#include "drivers/nmk/thunder_dragon2_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "nmk";
constexpr const char* kSubtypes[] = {"tdragon2"};

constexpr int kOpnMix = 1472;
constexpr int kPcm1Mix = 128;
constexpr int kPcm2Mix = 128;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "tdragon2",
     {"THUNDER DRAGON 2"},
     {{"code", "program code"}, {"pcm1", "PCM data for MSM6295 #0"}, {"pcm2", "PCM data for MSM6295 #1"}},
     {{"opn_mix", kOpnMix, "YM2203 mixing level"},
      {"pcm1_mix", kPcm1Mix, "MSM6295 #0 mixing level"},
      {"pcm2_mix", kPcm2Mix, "MSM6295 #1 mixing level"}}},
    {},
};

constexpr uint8_t kOpenBus = 0xFF;
constexpr int kVectorFF = 0xFF;
constexpr int kFirstPage = 2;
constexpr uint32_t kPageWindow = 0x8000;
constexpr uint32_t kPageWindowEnd = 0xBFFF;
constexpr uint32_t kRamBase = 0xC000;
constexpr uint32_t kRamEnd = 0xDFFF;
constexpr uint32_t kPageSelect = 0xE001;
constexpr uint32_t kCodeLatch = 0xF000;

}  // namespace

SS_BOARD_FACTORY(ThunderDragon2Driver, kTag, kSubtypes, kRecords);

// The chips exist from construction; phrase addresses stay within a 64 KB
// block.
ThunderDragon2Driver::ThunderDragon2Driver() : ssBoardDriver(kCpuClock) {
  opn_ = Own(ssYM2203::Create(kBoardFmTimerA, kBoardFmTimerB, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()));
  for (ssMSM6295*& oki : oki_) {
    oki = Own(new ssMSM6295());
    oki->SetRomMask(kBlockSize - 1);
  }
}

bool ThunderDragon2Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "THUNDER DRAGON 2", driver_cpu::kZ80, driver_cpu::kNone, "YM2203", "MSM6295");
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", kOpnMix);
  const int pcm_mix[2] = {ssBoardOptionOr(config, "pcm1_mix", kPcm1Mix), ssBoardOptionOr(config, "pcm2_mix", kPcm2Mix)};
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2203_gain_fm", task.GetSettings().romeo_ym2203_gain_fm);

  const ssBoardRegion regions[] = {
      {"code", code_, sizeof(code_), false},
      {"pcm1", pcm_[0], kPcmSize, false},
      {"pcm2", pcm_[1], kPcmSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // Set before the processor starts, so an acknowledge that comes before the first timer event
  // already finds a valid vector.
  vector_ = kVectorFF;
  cpu_.Init(&z80_info, &ThunderDragon2Driver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  MapBoard();
  cpumem_set_port_read(&ThunderDragon2Driver::PortRead);
  cpumem_set_port_write(&ThunderDragon2Driver::PortWrite);
  StartCpu();

  opn_->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
  opn_->SetIrqTarget(this, kBoardFmIrqRelease);
  opn_->SetVolume(0, 0, opn_mix);
  // FM and SSG take the same level, since this board has a single opn_mix option for the whole
  // chip.
  opn_->SetVolume(1, 0, opn_mix);
  opn_->SetRealChipFmGain(gain_fm);
  task.AddChip(opn_);
  for (int n = 0; n < 2; ++n) {
    task.StartChip(oki_[n], pcm_mix[n], kOkiRate, pcm_[n], kPcmSize);
  }
  return true;
}

void ThunderDragon2Driver::MapBoard() {
  cpumem_map_rom(0x0000, kPageWindow - 1, code_);
  // Gives the window contents before the program first writes to 0xE001.
  MapPage(kFirstPage);
  cpumem_map_code_ram(kRamBase, kRamEnd, ram_);
  cpumem_install_read(kCodeLatch, kCodeLatch, &ThunderDragon2Driver::HandlerRead);
  // The range spans 0xE000-0xF000, but HandlerWrite acts on 0xE001 alone and ignores the rest,
  // including writes to the code address.
  cpumem_install_write(0xE000, kCodeLatch, &ThunderDragon2Driver::HandlerWrite);
}

// Data reads only: the program never runs from the window.
void ThunderDragon2Driver::MapPage(int page) {
  // The mask limits the offset to eight pages: a write of 0x0A selects page 2.
  page_ = page & 7;
  cpumem_map_read(kPageWindow, kPageWindowEnd, code_ + static_cast<size_t>(page_) * kPageSize);
}

// All 128 phrases of the chip take one 64 KB block.
void ThunderDragon2Driver::SelectBlock(int n, int data) {
  // Five bits give 32 blocks. Data 0x23 becomes block 3, so phrases are read from offset 0x30000
  // of the sample ROM.
  block_[n] = data & 0x1F;
  if (oki_[n]) oki_[n]->SetBank(0, ssMSM6295::kPhrases - 1, static_cast<uint32_t>(block_[n]) * kBlockSize);
}

// The YM2203 drives line 0; the vector byte is RST 38h in mode 0.
void ThunderDragon2Driver::OnTimer(int id) {
  switch (id) {
    case kBoardFmTimerA:
    case kBoardFmTimerB:
      // Both timers raise the same line with the same vector, so the interrupt alone does not tell
      // the program which one expired.
      vector_ = kVectorFF;
      cpu_.SetLine(0, CPU_LINE_ASSERT);
      break;
    case kBoardFmIrqRelease:
      cpu_.SetLine(0, CPU_LINE_CLEAR);
      break;
    default:
      break;
  }
}

// The program polls the code: no interrupt.
bool ThunderDragon2Driver::Play(int code) {
  // The whole int is kept and HandlerRead cuts it to a byte, so 0x1FF is read as 0xFF.
  code_word_ = code;
  return true;
}

bool ThunderDragon2Driver::Stop() { return Play(0); }

uint32_t ThunderDragon2Driver::HandlerRead(uint32_t address) {
  if (!instance_ || (address & 0xFFFF) != kCodeLatch) return kOpenBus;
  // Reading does not clear the code. The program sees the same byte until the next Play, and
  // playing the same code twice leaves that byte unchanged.
  return static_cast<uint32_t>(instance_->code_word_) & 0xFF;
}

void ThunderDragon2Driver::HandlerWrite(uint32_t address, uint32_t value) {
  if (instance_ && (address & 0xFFFF) == kPageSelect) instance_->MapPage(static_cast<int>(value));
}

uint8_t ThunderDragon2Driver::PortRead(uint16_t port) {
  if (!instance_) return kOpenBus;
  ThunderDragon2Driver& d = *instance_;
  // The Z80 puts a register's contents on the upper address half during port instructions, so only
  // the low byte identifies the port. The chips are used without null checks because the
  // constructor creates them.
  const uint8_t p = static_cast<uint8_t>(port);
  switch (p) {
    case 0x00:
    case 0x01:
      return d.opn_->Read(p);
    case 0x80:
      return d.oki_[0]->ReadStatus();
    case 0x88:
      return d.oki_[1]->ReadStatus();
    default:
      // Ports with no chip behind them return the last value written, which PortWrite records
      // before it looks at the port number.
      return d.ports_[p];
  }
}

void ThunderDragon2Driver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  ThunderDragon2Driver& d = *instance_;
  const uint8_t p = static_cast<uint8_t>(port);
  d.ports_[p] = value;
  switch (p) {
    case 0x00:
    case 0x01:
      d.opn_->Write(p, value);
      break;
    case 0x80:
      d.oki_[0]->Write(0, value);
      break;
    case 0x88:
      d.oki_[1]->Write(0, value);
      break;
    // The two low bits are ignored: four neighbouring ports act as one register, and the latest
    // write to any of them sets the chip's block.
    case 0x90: case 0x91: case 0x92: case 0x93:
      d.SelectBlock(0, value);
      break;
    case 0x94: case 0x95: case 0x96: case 0x97:
      d.SelectBlock(1, value);
      break;
    default:
      break;
  }
}

int ThunderDragon2Driver::AcknowledgeIrq(int line) {
  // Called when the processor accepts an interrupt. Passes the line and current vector to the
  // processor wrapper, or answers with the default vector if no driver exists.
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, instance_->vector_) : kVectorFF;
}
