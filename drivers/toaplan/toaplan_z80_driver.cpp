/*
 * Runs a Z80 sound program from a 64 KB image and passes its sound writes to one YM3812, for two
 * board variants. Opening loads the image, maps memory and ports, prepares the chip and the
 * optional S98 log, then boots the program in two runs with a handshake byte stored between them.
 * After that a code is just a byte in the image that the program polls. The memory-mapped chip
 * handlers are static and find the driver through the shared instance pointer.
 */
#include "drivers/toaplan/toaplan_z80_driver.h"

#include <iterator>
#include <string>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/fm/ym3812.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "toaplan";
// Same order as the Variant enum: generic is 0, pipibibs is 1.
constexpr const char* kSubtypes[] = {"generic", "pipibibs"};
constexpr int kOplMix = 128;
constexpr uint32_t kOplClock = 3500000, kPipibibsOplClock = 3375000;
constexpr int kBothSides = 0x100;
constexpr int kS98TickId = 4;
constexpr int kS98ChipClock = 3500000;  // both boards' logs name this clock

const ssDriverTypeRecord kRecords[] = {
    {kTag, "generic", {"Flying Shark", "TATSUJIN", "etc..."}, {{"code", "program code"}},
     {{"opl_mix", kOplMix, "YM3812 mixing level"}}},
    {kTag, "pipibibs", {"PIPI & BIBI'S", "WHOOPEE!!"}, {{"code", "program code"}},
     {{"opl_mix", kOplMix, "YM3812 mixing level"}}},
    {},
};

// The ports the YM3812 answers on: status on the even one, data written
// through both.
bool ChipPort(uint8_t p) {
  // Clearing bit 0 folds each port pair onto its even address: 0x61 becomes 0x60 and matches, 0x62
  // does not.
  switch (p & 0xFE) {
    case 0x00: case 0x60: case 0x70: case 0xA8: return true;
    default: return false;
  }
}

}  // namespace

SS_BOARD_FACTORY_INDEXED(ToaplanDriver, kTag, kSubtypes, kRecords, 0);

ToaplanDriver::ToaplanDriver(int variant)
    : ToaplanOplBoard(kCpuClock, kBothSides), variant_(variant) {}

bool ToaplanDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "TOAPLAN", driver_cpu::kZ80, driver_cpu::kNone, "YM3812");
  const int mix = ssBoardOptionOr(config, "opl_mix", kOplMix);
  // Items past the image's end are cut there.
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  vector_ = 0xFF;
  cpu_.Init(&z80_info, &ToaplanDriver::AcknowledgeIrq);
  // Each row points into the image at its own start address, so an image index equals the Z80
  // address. Data access is split around 0xE000-0xE001, where the chip answers instead of memory.
  const Z80MapRow pipibibs[] = {
      {0x0000, 0xFFFF, Z80MapRow::kFetch, image_},
      {0x0000, 0x7FFF, Z80MapRow::kRead, image_},
      {0x8000, 0xDFFF, Z80MapRow::kData, image_ + 0x8000},
      {0xE000, 0xE001, Z80MapRow::kNone, nullptr, &ToaplanDriver::ChipRead, &ToaplanDriver::ChipWrite},
      {0xE002, 0xFFFF, Z80MapRow::kData, image_ + 0xE002},
  };
  const Z80MapRow others[] = {
      {0x0000, 0xFFFF, Z80MapRow::kFetch, image_},
      {0x0000, 0x7FFF, Z80MapRow::kRead, image_},
      {0x8000, 0xFFFF, Z80MapRow::kData, image_ + 0x8000},
  };
  if (variant_ == kPipibibs) {
    // Replaces the default 0xAA before the boot below stores it.
    handshake_ = 0xFF;
    MapZ80(pipibibs, std::size(pipibibs), &ToaplanDriver::PortRead, &ToaplanDriver::PortWrite);
  } else {
    MapZ80(others, std::size(others), &ToaplanDriver::PortRead, &ToaplanDriver::PortWrite);
  }

  opl_->Init(variant_ == kPipibibs ? kPipibibsOplClock : kOplClock, task.GetSettings().effective_sampling_rate(), 1);
  opl_->SetIrqTarget(this, kBoardFmIrqRelease);
  opl_->SetVolume(0, 0, mix);
  task.AddChip(opl_);

  if (task.GetSettings().s98enable) {
    log_ = Own(new S98Writer(kS98TickId, 10, 1000));
    log_->AddDevice(S98Writer::kYM3812, kS98ChipClock, 0, 0);
    auto* entry = dynamic_cast<ssDriverConfig*>(config);
    // A config of another class makes the cast null, and the log then takes the fixed name.
    log_->Open(entry ? entry->archive : std::string("toaplan"));
  }

  // The program waits for the handshake byte before it polls for codes.
  cpu_.Reset();
  opened_ = true;
  // At 3.5 MHz this is about 1.1 ms before the handshake; the second run lasts about 0.98 s. Chip
  // and log are set up earlier because the program can already write registers here.
  cpu_.Execute(kHandshakeCycles);
  image_[kHandshakeAddress] = handshake_;
  cpu_.Execute(kBootCycles);
  return true;
}

// Keeps the low eight bits, so 256 is stored as 0. A second call before the program polls replaces
// the first code.
bool ToaplanDriver::Play(int code) {
  image_[kCodeAddress] = static_cast<uint8_t>(code);
  if (log_) log_->Start();
  return true;
}

bool ToaplanDriver::Stop() {
  if (log_) log_->Close();
  return Play(kStopCode);
}

void ToaplanDriver::WriteChip(int port, uint8_t value) {
  opl_->Write(port, value);
  if (log_) log_->Write(0, port, value);
}

// Gives the chip's port number, or -1 for a port that is not the chip's: 0x60 gives 0, 0x61 gives
// -1.
int ToaplanDriver::OplReadPort(uint8_t p) { return ChipPort(p) && !(p & 1) ? 0 : -1; }

int ToaplanDriver::OplWritePort(uint8_t p) { return ChipPort(p) ? p & 1 : -1; }

uint32_t ToaplanDriver::ChipRead(uint32_t address) {
  return instance_ ? instance_->opl_->Read(static_cast<int>(address & 1)) : 0xFF;
}

void ToaplanDriver::ChipWrite(uint32_t address, uint32_t value) {
  if (instance_) instance_->WriteChip(static_cast<int>(address & 1), static_cast<uint8_t>(value));
}
