#include "drivers/sega/sega_s16b_driver.h"

#include <zlib.h>

#include <iterator>
#include <string>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/sega/sega_opm.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/upd7759.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "sega";
constexpr const char* kSubtypes[] = {"system16b"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "system16b",
     {"SEGA SYSTEM-16B"},
     {{"code", "program code"}, {"adpcm", "ADPCM data"}},
     {{"opm_mix", 256, "YM2151 mixing level"},
      {"adpcm_mix", 256, "ADPCM mixing level"},
      {"pcm_size", SegaS16BDriver::kDefaultPcmSize, "ADPCM data buffer size"},
      {"boardtype", 0, "board type", {"0x5358", "0x5521", "0x5797"}},
      {"stop", 0, "stop code"}}},
    {},
};

constexpr int kVectorFF = 0xFF;
constexpr uint8_t kControlPort = 0x40;
constexpr uint8_t kPcmPort = 0x80;
constexpr uint8_t kCodePort = 0xC0;
constexpr uint32_t kBankUnit = 0x4000;
constexpr size_t kCrcSpan = 0x8000;

// Program fixes, by the CRC-32 of the first 32 KB.
constexpr uint32_t kTimerFixCrcs[] = {0x6A57B027, 0xFDFBE6AD};
constexpr uint32_t kPatchCrc = 0xB83183F8;

}  // namespace

SS_BOARD_FACTORY(SegaS16BDriver, kTag, kSubtypes, kRecords);

SegaS16BDriver::SegaS16BDriver()
    : ssBoardDriver(kZ80Clock),
      opm_(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings())),
      pcm_(std::make_unique<ssuPD7759>(ssuPD7759::kSlave)) {}

SegaS16BDriver::~SegaS16BDriver() {
  if (s98_) s98_->Close();
}

uint32_t SegaS16BDriver::BankOffset(int board_type, uint8_t v) {
  switch (board_type) {
    case 0x5358: {
      const uint32_t rom = !(v & 0x20) ? 0x30000 : !(v & 0x10) ? 0x20000 : !(v & 0x08) ? 0x10000 : 0;
      return rom + (v & 3) * kBankUnit;
    }
    case 0x5521:
      return (v & 0xF) * kBankUnit;
    case 0x5797:
      // Bit 4 of the value is bit 3 of the bank number and bit 3 is bit 4.
      return ((v & 7) + ((v >> 4) & 1) * 8 + ((v >> 3) & 1) * 16) * kBankUnit;
    default:
      return 0;
  }
}

size_t SegaS16BDriver::WindowStart(uint32_t bank, size_t pcm_size) {
  // The board wraps by pcm_size - 1; an area of one byte or none has no
  // second window.
  return pcm_size > 1 ? bank % (pcm_size - 1) : 0;
}

bool SegaS16BDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "SEGA SYSTEM16B", driver_cpu::kZ80, driver_cpu::kNone, "YM2151", "uPD7759");
  const int adpcm_mix = ssBoardOptionOr(config, "adpcm_mix", 256);
  // The highest bank offset (31 x 16 KB) lies below 512 KB: a larger area
  // holds nothing the Z80 can reach.
  const int pcm_size = ssBoardOption(*this, config, "pcm_size", kDefaultPcmSize, 0, kMaxPcmSize);
  board_type_ = ssBoardOptionOr(config, "boardtype", 0);
  stop_code_ = ssBoardOptionOr(config, "stop", 0);

  pcm_size_ = pcm_size > 0 ? static_cast<size_t>(pcm_size) : 0;
  image_.assign(kCodeSize + pcm_size_ + kWindowSize, 0);
  const ssBoardRegion regions[] = {
      {"code", image_.data(), kCodeSize, false},
      {"adpcm", image_.data() + kCodeSize, pcm_size_, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  vector_ = kVectorFF;
  cpu_.Init(&z80_info, &SegaS16BDriver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, 0xDFFF, image_.data());
  cpumem_install_read(0xE800, 0xE8FF, &SegaS16BDriver::LatchRead);
  cpumem_map_code_ram(0xF800, 0xFFFF, ram_);
  cpumem_set_port_read(&SegaS16BDriver::PortRead);
  cpumem_set_port_write(&SegaS16BDriver::PortWrite);
  StartCpu();

  SegaOpmStart(opm_.get(), config, 256);

  pcm_->Init(kPcmClock, task.GetSettings().effective_sampling_rate(), nullptr, 0);
  pcm_->SetDrqCallback([this](int flag) { OnDataRequest(flag); });
  pcm_->SetVolume(0, 0, adpcm_mix);
  task.AddChip(pcm_.get());

  ApplyProgramFixes();

  s98_ = SegaOpmOpenLog(config, "system16b");
  return true;
}

void SegaS16BDriver::ApplyProgramFixes() {
  const uint32_t crc = static_cast<uint32_t>(crc32(0L, image_.data(), static_cast<uInt>(kCrcSpan)));
  for (uint32_t fix : kTimerFixCrcs) {
    if (crc != fix) continue;
    // YM2151 timer B = 0xC6.
    WritePort(0x00, 0x12);
    WritePort(0x01, 0xC6);
  }
  if (crc == kPatchCrc) image_[0x0220] = image_[0x0221] = 0;
}

void SegaS16BDriver::OnTimer(int id) {
  if (id == kBoardFmTimerA)
    opm_->OnTimerA();
  else if (id == kBoardFmTimerB)
    opm_->OnTimerB();
}

bool SegaS16BDriver::Play(int code) {
  ports_[kCodePort] = latch_ = static_cast<uint8_t>(code);
  vector_ = kVectorFF;
  // Asserted, not held: only the program's read of the code clears it.
  cpu_.SetLine(0, CPU_LINE_ASSERT);
  if (s98_) s98_->Start();
  return true;
}

bool SegaS16BDriver::Stop() {
  if (s98_) s98_->Close();
  return Play(stop_code_);
}

// The uPD7759 asks for its next byte while the mixer renders it, on the
// sound thread with the mixing lock held: the Z80 is run under the driver's
// lock too, so that a Play from another thread never runs it at the same
// time (the locks are always taken mixing first, then driver).
void SegaS16BDriver::OnDataRequest(int flag) {
  if (!flag) return;
  auto guard = LockGuard();
  ++requests_;
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  cpu_.Execute(kRequestCycles);
}

void SegaS16BDriver::MapWindow(uint8_t value) {
  window_start_ = WindowStart(BankOffset(board_type_, value), pcm_size_);
  window_mapped_ = true;
  const uint8_t* window = image_.data() + kCodeSize + window_start_;
  cpumem_map_rom(0x8000, 0xDFFF, window);
}

uint8_t SegaS16BDriver::ReadPort(uint8_t port) {
  switch (port) {
    case 0x00:
    case 0x01:
      return opm_->Read(port);
    case kPcmPort:
      return pcm_->ReadBusy() ? 0x80 : 0x00;
    case kCodePort:
      cpu_.SetLine(0, CPU_LINE_CLEAR);
      return ports_[kCodePort];
    default:
      return ports_[port];
  }
}

void SegaS16BDriver::WritePort(uint8_t port, uint8_t value) {
  ports_[port] = value;
  switch (port) {
    case 0x00:
    case 0x01:
      SegaOpmWrite(opm_.get(), s98_.get(), port, value);
      break;
    case kControlPort:
      pcm_->SetStart(value & 0x80);
      pcm_->SetReset(value & 0x40);
      MapWindow(value);
      break;
    case kPcmPort:
      pcm_->WritePort(value);
      break;
    default:
      break;
  }
}

uint8_t SegaS16BDriver::PortRead(uint16_t port) {
  return instance_ ? instance_->ReadPort(static_cast<uint8_t>(port)) : 0xFF;
}

void SegaS16BDriver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->WritePort(static_cast<uint8_t>(port), value);
}

uint32_t SegaS16BDriver::LatchRead(uint32_t) {
  if (!instance_) return 0xFF;
  instance_->cpu_.SetLine(0, CPU_LINE_CLEAR);
  return instance_->latch_;
}

int SegaS16BDriver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, instance_->vector_) : kVectorFF;
}
