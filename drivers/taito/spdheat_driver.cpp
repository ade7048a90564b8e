/*
 * Loads a Z80 program, runs it against two YM2203s and two YM2149s, and hands it sound codes
 * through four one-byte latches. Play splits a code into latch number and byte, and Post stores
 * the byte and marks it untaken. The program sees that mark at 0xD600 and clears it by reading the
 * latch, so no interrupt announces a code. Both FM chips' timers come back through OnTimer, which
 * merges them into one interrupt line. The memory and port handlers are static and reach the board
 * through instance_.
 */
#include "drivers/taito/spdheat_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/taito/taito_opn.h"
#include "drivers/base/z80_board.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"spdheat"};
constexpr int kOpnMix = 50;
constexpr int kSsgMix = 40;
constexpr int kPsgMix = 40;

const ssDriverTypeRecord kRecords[] = {
    {"taito",
     "spdheat",
     {"SUPER DEAD HEAT"},
     {{"code", "program code"}},
     {{"opn_mix", kOpnMix, "YM2203(FM) mixing level"},
      {"ssg_mix", kSsgMix, "YM2203(SSG) mixing level"},
      {"ssg1_mix", kPsgMix, "YM2149 #1 mixing level"},
      {"ssg2_mix", kPsgMix, "YM2149 #2 mixing level"}}},
    {},
};

// Timer ids of each YM2203's two timers.
constexpr int kOpnTimers[2][2] = {{1, 2}, {3, 4}};
constexpr int kYm2149 = 1;
constexpr uint16_t kLatches = 0xD800;  // 0xD800-0xD803

}  // namespace

SS_BOARD_FACTORY(SDHDriver, "taito", kSubtypes, kRecords);

SDHDriver::SDHDriver() : ssBoardDriver(kCpuClock), memory_(new uint8_t[kArraySize]()) {}

bool SDHDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "SUPER DEAD HEAT", driver_cpu::kZ80, driver_cpu::kNone, "YM2203 x2", "YM2149 x2");
  const ssBoardRegion regions[] = {{"code", memory_.get(), kArraySize, false}};
  // A failed load returns before the CPU is mapped and before opened_ is set.
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;

  cpu_.Init(&z80_info, &SDHDriver::AcknowledgeIrq);
  // Ram() starts at 0x10000 of the array, so the last row shows offset 0x2000 of the RAM image. No
  // mapped write lands there, which leaves that window as the load left it.
  const Z80MapRow rows[] = {
      {0x0000, 0x7FFF, Z80MapRow::kRom, memory_.get()},
      {0xC000, 0xC7FF, Z80MapRow::kData, Ram() + 0xC000},
      {0xD000, 0xDFFF, Z80MapRow::kNone, nullptr, &SDHDriver::HandlerRead, &SDHDriver::HandlerWrite},
      {0xE000, 0xEFFF, Z80MapRow::kRom, memory_.get() + 0x12000},
  };
  MapZ80(rows, std::size(rows));
  cpu_.Reset();
  opened_ = true;

  // Kept in a member because SetFmLevel scales from it each time a YM2149 writes its port A.
  opn_mix_ = ssBoardOptionOr(config, "opn_mix", kOpnMix);
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", kSsgMix);
  const int psg_mix[2] = {ssBoardOptionOr(config, "ssg1_mix", kPsgMix), ssBoardOptionOr(config, "ssg2_mix", kPsgMix)};
  for (int k = 0; k < 2; ++k) {
    opn_[k] = Own(new ssStereo2203(kOpnTimers[k][0], kOpnTimers[k][1], 0, task.GetChipSettings()));
    opn_[k]->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
    opn_[k]->SetIrqTarget(this, kOpnIrqRelease[k]);
    opn_[k]->SetVolume(0, 0, opn_mix_);
    opn_[k]->SetVolume(1, 0, ssg_mix);
    opn_[k]->SetPortWriteHandler(0, &SDHDriver::IgnorePort);
    opn_[k]->SetPortWriteHandler(1, &SDHDriver::IgnorePort);
    task.AddChip(opn_[k]);
  }
  for (int k = 0; k < 2; ++k) {
    psg_[k] = Own(ssAY8910::Create(kYm2149, SS_ENGINE_SETTING, 1, task.GetChipSettings()));
    psg_[k]->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
    psg_[k]->SetVolume(0, 0, psg_mix[k]);
    psg_[k]->SetPortWriteHandler(0, k == 0 ? &SDHDriver::FmLevel0 : &SDHDriver::FmLevel1);
    psg_[k]->SetPortWriteHandler(1, &SDHDriver::IgnorePort);
    task.AddChip(psg_[k]);
  }

  // Each run is one second at 4 MHz. Both boot codes use latch 0, so without the run between them
  // the second would overwrite the first before the program could read it.
  cpu_.Execute(kBootCycles);
  Post(0, 0xEE);
  cpu_.Execute(kBootCycles);
  Post(0, 0xEF);
  cpu_.Execute(kBootCycles);
  return true;
}

// Line 0 is the wired-OR of the two YM2203s' interrupts.
void SDHDriver::OnTimer(int id) {
  // sources_ holds one bit per YM2203, and the line moves just when it leaves or returns to zero.
  // With both chips requesting it is 3; release id 5 makes it 2 and the line stays up, then id 6
  // makes it 0 and clears the line. The test for zero must come before the bit is set.
  for (int k = 0; k < 2; ++k) {
    const uint8_t bit = static_cast<uint8_t>(1 << k);
    if (id == kOpnTimers[k][0] || id == kOpnTimers[k][1]) {
      if (!sources_) cpu_.SetLine(0, CPU_LINE_ASSERT);
      sources_ |= bit;
    } else if (id == kOpnIrqRelease[k]) {
      sources_ &= static_cast<uint8_t>(~bit);
      if (!sources_) cpu_.SetLine(0, CPU_LINE_CLEAR);
    }
  }
}

// There is no queue: a second code for the same latch replaces one that has not been read.
void SDHDriver::Post(int latch, uint8_t code) {
  latches_[latch] = code;
  taken_ &= ~(1u << latch);
}

// Bits 8-9 of the code choose the latch.
bool SDHDriver::Play(int code) {
  // Code 0x1EF puts 0xEF in latch 1; bits above 9 are dropped.
  Post((code >> 8) & 3, static_cast<uint8_t>(code));
  return true;
}

uint32_t SDHDriver::HandlerRead(uint32_t address) {
  if (!instance_) return 0xFF;
  SDHDriver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  switch (a) {
    case 0xD000:
    case 0xD001:
      return d.opn_[0]->Read(a & 1);
    case 0xD100:
    case 0xD101:
      return d.opn_[1]->Read(a & 1);
    case 0xD201:
      return d.psg_[0]->Read();
    case 0xD301:
      return d.psg_[1]->Read();
    case 0xD600:
      // Inverts the taken bits into a pending mask. At the start taken_ is 0xF and this reads 0;
      // after a post to latch 0 it is 0xE and this reads 1.
      return (d.taken_ ^ 0xF) & 0xFF;
    case 0xD807:
      return 0;
    default:
      break;
  }
  if (a >= kLatches && a <= kLatches + 3) {
    const int n = a & 3;
    // The read itself is the acknowledgement; the byte stays in the latch and can be read again.
    d.taken_ |= 1u << n;
    return d.latches_[n] & 0xFF;
  }
  return d.Ram()[a];
}

void SDHDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  SDHDriver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t data = static_cast<uint8_t>(value);
  switch (a) {
    case 0xD000:
    case 0xD001:
      d.opn_[0]->Write(a & 1, data);
      break;
    case 0xD100:
    case 0xD101:
      d.opn_[1]->Write(a & 1, data);
      break;
    case 0xD200:
    case 0xD201:
      d.psg_[0]->Write(a & 1, data);
      break;
    case 0xD300:
    case 0xD301:
      d.psg_[1]->Write(a & 1, data);
      break;
    case 0xD420:
      d.opn_[1]->SetPan(data);
      break;
    case 0xD480:
      d.opn_[0]->SetPan(data);
      break;
    default:
      break;
  }
  // Register writes are stored here too, so an address without a read case returns the last byte
  // written to it.
  d.Ram()[a] = data;
}

// The PSG's port A: the high nibble steps the FM part down from "opn_mix".
void SDHDriver::SetFmLevel(int chip, uint8_t value) {
  // High nibble 0 picks table entry 15 and nibble 15 picks entry 0. An entry of 255 would give
  // opn_mix_ itself; the result is truncated. Output 1, the SSG part, keeps its level.
  const float level = static_cast<float>(kTaitoVolumeTable[15 - (value >> 4)]) * static_cast<float>(opn_mix_) / 255.0f;
  opn_[chip]->SetVolume(0, 0, static_cast<int>(level));
}

// The port callback receives just the value, so each YM2149 needs its own function to tell which
// YM2203 to set.
void SDHDriver::FmLevel0(uint8_t value) {
  if (instance_ && instance_->opn_[0]) instance_->SetFmLevel(0, value);
}

void SDHDriver::FmLevel1(uint8_t value) {
  if (instance_ && instance_->opn_[1]) instance_->SetFmLevel(1, value);
}

void SDHDriver::IgnorePort(uint8_t) {}

int SDHDriver::AcknowledgeIrq(int) { return 0xFF; }
