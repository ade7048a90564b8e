#include "drivers/konami/pingpong_driver.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "drivers/konami/konami_board.h"
#include "sound/chips/sn76496.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
constexpr const char* kSubtypes[] = {"pingpong"};
constexpr int kPsgMix = 144;
constexpr int kVectorFF = 0xFF;

const ssDriverTypeRecord kRecords[] = {
    {kTag, "pingpong", {"KONAMI'S PING-PONG"}, {{"code", "program code"}}, {{"dcsg_mix", kPsgMix, "SN76496 mixing level"}}},
    {},
};

struct Patch {
  uint16_t address;
  std::initializer_list<uint8_t> bytes;
};

// JP 7E00h at the reset; CALL 400Ch at 004Bh; RET at 015Ah, 0250h and 0C3Bh.
// The loop: DI / IM 1 / LD SP,97FFh / CALL 0146h / CALL 0189h / EI; poll: LD
// A,(A4F0h) / OR A / JR Z,poll / CP 1 / JR NZ,stop / DI / LD A,(A4F1h) / AND
// 7Fh / CALL 1915h / CALL 0C1Bh / XOR A / LD (A4F0h),A / EI / JR poll; stop:
// XOR A / CALL 1915h / CALL 0C1Bh / XOR A / LD (A4F0h),A / JR poll.
const Patch kPatches[] = {
    {0x0000, {0xC3, 0x00, 0x7E}},
    {0x004B, {0xCD, 0x0C, 0x40}},
    {0x015A, {0xC9}},
    {0x0250, {0xC9}},
    {0x0C3B, {0xC9}},
    {PingPongDriver::kRequestLoop,
     {0xF3, 0xED, 0x56, 0x31, 0xFF, 0x97, 0xCD, 0x46, 0x01, 0xCD, 0x89, 0x01, 0xFB, 0x3A,
      0xF0, 0xA4, 0xB7, 0x28, 0xFA, 0xFE, 0x01, 0x20, 0x13, 0xF3, 0x3A, 0xF1, 0xA4, 0xE6,
      0x7F, 0xCD, 0x15, 0x19, 0xCD, 0x1B, 0x0C, 0xAF, 0x32, 0xF0, 0xA4, 0xFB, 0x18, 0xE3,
      0xAF, 0xCD, 0x15, 0x19, 0xCD, 0x1B, 0x0C, 0xAF, 0x32, 0xF0, 0xA4, 0x18, 0xD6}},
};

}  // namespace

SS_BOARD_FACTORY(PingPongDriver, kTag, kSubtypes, kRecords);

PingPongDriver::PingPongDriver() : ssBoardDriver(kCpuClock), image_(new uint8_t[kImageSize]()), ram_(new uint8_t[kRamSize]()) {
  irq_timer_ = OwnTimer(kIrqTimerId, kIrqPeriod);
}

bool PingPongDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "KONAMI'S PING-PONG", driver_cpu::kZ80, driver_cpu::kNone, "SN76489");
  // Without its archive the title fails to open.
  const ssBoardRegion regions[] = {{"code", image_.get(), kImageSize, false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;

  vector_ = kVectorFF;
  cpu_.Init(&z80_info, &PingPongDriver::AcknowledgeIrq);
  using Row = Z80MapRow;
  const Row rows[] = {
      {0x0000, 0x7FFF, Row::kRom, image_.get()},
      {0x8000, 0x9FFF, Row::kRam, ram_.get() + 0x8000},
      {0xA000, 0xAFFF, Row::kNone, nullptr, &PingPongDriver::IoRead, &PingPongDriver::IoWrite},
  };
  MapZ80(rows, std::size(rows));
  PatchProgram();
  StartCpu();

  psg_ = Own(new ssSN76496(ssSN76496::kSN76489));
  psg_->Init(kPsgClock, task.GetSettings().effective_sampling_rate());
  ssKonamiAddChip(psg_, ssBoardOptionOr(config, "dcsg_mix", kPsgMix));
  return true;
}

void PingPongDriver::PatchProgram() {
  for (const Patch& p : kPatches) std::copy(p.bytes.begin(), p.bytes.end(), image_.get() + p.address);
}

void PingPongDriver::OnTimer(int id) {
  if (id == kIrqTimerId) cpu_.SetLine(0, CPU_LINE_ASSERT);
}

bool PingPongDriver::Play(int code) {
  flag_ = kFlagPlay;
  code_ = static_cast<uint8_t>(code & 0xFF);
  return true;
}

bool PingPongDriver::Stop() {
  flag_ = kFlagStop;
  code_ = 0;
  return true;
}

int PingPongDriver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, instance_->vector_) : kVectorFF;
}

uint32_t PingPongDriver::IoRead(uint32_t address) {
  if (!instance_) return 0;
  PingPongDriver& d = *instance_;
  switch (static_cast<uint16_t>(address)) {
    case kFlagPort:
      d.cpu_.EndSlice();  // the loop's poll: nothing more to run this slice
      return d.flag_;
    case kCodePort: return d.code_;
    default: return 0;
  }
}

void PingPongDriver::IoWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  PingPongDriver& d = *instance_;
  const auto v = static_cast<uint8_t>(value);
  switch (static_cast<uint16_t>(address)) {
    case kPsgPort:
      if (d.psg_) d.psg_->Write(v);
      break;
    case kFlagPort: d.flag_ = v; break;
    case kCodePort: d.code_ = v; break;
    case kIrqClear: d.cpu_.SetLine(0, CPU_LINE_CLEAR); break;
    default: break;
  }
}
