/*
 * Runs a Z80 sound program with a YM2608, using a 256-byte port array as the mailbox between the
 * two sides. Play leaves a code and a pending flag in the array, the program reads them through
 * its ports, and its write to the flag's port clears it. Chip ports go on to the YM2608 and, when
 * logging is enabled, to an S98 log as well. Open maps the CPU and sets up the chip; FinishStart
 * then uploads the samples.
 */
#include "drivers/videosystem/hatris_driver.h"

#include <iterator>
#include <string>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/fm/ym2608.h"
#include "titles/driver_config.h"
#include "drivers/base/board_sound_driver.h"

namespace {

constexpr const char* kTag = "videosystem";
constexpr const char* kSubtypes[] = {"hatris"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "hatris",
     {"HATRIS"},
     {{"code", "program code"}, {"pcm", "ADPCM data"}},
     {{"opna_mix", 256, "YM2608 mixing level"}, VS_YM2608_PART_OPTIONS(0, 0, 0, 0)}},
    {},
};

// The record table above repeats this default as a literal 256, so change both together.
constexpr int kOpnaMix = 256;
constexpr uint8_t kLatchPort = 0x04;
constexpr uint8_t kPendingPort = 0x05;
constexpr uint8_t kStatusPort = 0x0A;

bool ChipPort(uint8_t p) { return p == 0x02 || p == 0x03 || (p >= 0x08 && p <= 0x0B); }

}  // namespace

SS_BOARD_FACTORY(HatrisDriver, kTag, kSubtypes, kRecords);

HatrisDriver::HatrisDriver() : VsOpnaBoard(kCpuClock) {}

bool HatrisDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "HATRIS", driver_cpu::kZ80, driver_cpu::kNone, "YM2608");
  // Fixed defaults: the user's YM2608 levels do not apply to this board.
  const int opna_mix = ssBoardOptionOr(config, "opna_mix", kOpnaMix);
  // The order matters: the index in this array is the part number passed to SetPartVolume below.
  const int parts[4] = {ssBoardOptionOr(config, "fm_mix", 0), ssBoardOptionOr(config, "ssg_mix", 0), ssBoardOptionOr(config, "rhythm_mix", 0),
                        ssBoardOptionOr(config, "adpcm_mix", 0)};
  if (task.GetSettings().s98enable) {
    log_ = std::make_unique<S98Writer>(kS98TickId, 10, 1000);
    // The cast gives null for a null configuration or one of another type, and the log is then
    // named "hatris".
    auto* entry = dynamic_cast<ssDriverConfig*>(config);
    log_->Open(entry ? entry->archive : std::string("hatris"));
  }

  if (!LoadAndStartZ80(config, &HatrisDriver::Acknowledge)) return false;
  uint8_t* code = code_.get();
  cpumem_map_rom(0x0000, 0x77FF, code);
  cpumem_map_ram(kRamStart, 0x7FFF, ram_);
  cpumem_map_read(0x8000, 0xFFFF, code + kUpperCode);
  cpumem_set_port_read(&HatrisDriver::PortRead);
  cpumem_set_port_write(&HatrisDriver::PortWrite);
  // The reset follows the maps and port handlers, so the program starts with all of them in place.
  ResetZ80();

  InitChip();
  chip_->SetVolume(0, 0, opna_mix);
  for (int part = 0; part < 4; ++part) chip_->SetPartVolume(part, parts[part]);
  task.AddChip(chip_);
  return true;
}

// The sound task holds the driver's lock around this call. The program
// first runs in the next Update.
bool HatrisDriver::FinishStart() {
  // The samples are in place before the program can ask the chip to play them.
  UploadAdpcm();
  return true;
}

bool HatrisDriver::Play(int code) {
  // The code is stored before the flag, so a set flag goes with the new code.
  ports_[kLatchPort] = static_cast<uint8_t>(code);
  ports_[kPendingPort] = 1;
  if (log_) log_->Start();
  return true;
}

bool HatrisDriver::Stop() {
  if (log_) log_->Close();
  return Play(kStopCode);
}

uint8_t HatrisDriver::ReadPort(uint8_t port) {
  // Tested before the range below, which also contains 0x0A. One read combines both of the chip's
  // status values.
  if (port == kStatusPort) return chip_->Read(0) | chip_->Read(2);
  if (port >= 0x08 && port <= 0x0B) return chip_->Read(port);
  return ports_[port];
}

void HatrisDriver::WritePort(uint8_t port, uint8_t value) {
  if (ChipPort(port)) {
    chip_->Write(port, value);
    // The log gets the port's low two bits and the register bank taken from the upper one: 0x09
    // gives bank 0, port 1, and both 0x02 and 0x0A give bank 1, port 2.
    if (log_) log_->Write((port & 3) >> 1, port & 3, value);
  }
  // Whatever value is written to the pending port, 0 is stored, which takes the request off.
  ports_[port] = port == kPendingPort ? 0 : value;
}

uint8_t HatrisDriver::PortRead(uint16_t port) {
  return instance_ ? instance_->ReadPort(static_cast<uint8_t>(port)) : 0xFF;
}

void HatrisDriver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->WritePort(static_cast<uint8_t>(port), value);
}

int HatrisDriver::Acknowledge(int line) { return instance_ ? instance_->AcknowledgeHold(line) : kVector; }
