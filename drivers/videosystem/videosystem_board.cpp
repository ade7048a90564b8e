/*
 * Runs any YM2610 board that a VsBoardSpec describes. Open loads the images, makes this board the
 * active one, maps memory and starts the Z80 before setting up the chip. From then on the static
 * port and acknowledge handlers reach the board through active_, while Update runs the CPU and
 * OnTimer relays the chip's timers to its interrupt. Commands go through the port array: Play
 * writes the latch and ReadPort hands it to the Z80.
 */
#include "drivers/videosystem/videosystem_board.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/memory_dump.h"
#include "sound/fm/ym2610.h"
#include "titles/driver_config.h"

namespace {

// The Z80 acknowledge puts 0xFF on the bus (RST 38h in mode 0).
constexpr int kVectorFF = 0xFF;
constexpr uint32_t kMemoryViewSize = 512;

}  // namespace

VsBoard* VsBoard::active_ = nullptr;

// The spec is held by reference and must outlive the board. The base gets a clock of 0.0 because
// Update is overridden here and uses the spec's own clock.
VsBoard::VsBoard(const VsBoardSpec& spec)
    : ssBoardDriver(0.0),
      spec_(spec),
      code_(new uint8_t[spec.code_size]()),
      adpcm_a_(new uint8_t[spec.adpcm_a_size]),
      adpcm_b_(new uint8_t[spec.adpcm_b_size]),
      window_(spec.window_start),
      stop_code_(spec.stop_code) {
  std::memset(adpcm_a_.get(), 0x80, spec.adpcm_a_size);
  std::memset(adpcm_b_.get(), 0x80, spec.adpcm_b_size);
  chip_ = Own(ssYM2610::Create(kBoardFmTimerA, kBoardFmTimerB, ssYM2610::kYM2610, SS_ENGINE_SETTING, ssTaskChipSettings()));
  if (spec.memory_view) view_ = std::make_unique<ssMemoryDump>(kMemoryViewSize);
}

VsBoard::~VsBoard() {
  // Another board may have been opened since, and its claim on the handlers must survive this
  // one's end.
  if (active_ == this) active_ = nullptr;
}

bool VsBoard::IsDeferredStart(ssIfDriverConfig*) { return spec_.finish_cycles > 0; }

bool VsBoard::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssSettings& settings = task.GetSettings();
  ssBoardDescribe(task.GetDriverInfo(), spec_.title, driver_cpu::kZ80, driver_cpu::kNone, "YM2610");
  const int level = spec_.volume_option ? ssBoardOptionOr(config, spec_.volume_option, 256) : 256;
  const int fm_mix = ssBoardOptionOr(config, "fm_mix", settings.ym2610_volume_fm);
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", settings.ym2610_volume_psg);
  const int adpcma_mix = ssBoardOptionOr(config, "adpcma_mix", settings.ym2610_volume_adpcma);
  const int adpcmb_mix = ssBoardOptionOr(config, "adpcmb_mix", settings.ym2610_volume_adpcmb);
  ReadBoardOptions(config);

  // A missing archive or member leaves the creation fill; no item reads
  // past its area.
  const ssBoardRegion regions[] = {
      {"code", code_.get(), spec_.code_size, spec_.code_at_start},
      {"adpcma", adpcm_a_.get(), spec_.adpcm_a_size, false},
      {"adpcmb", adpcm_b_.get(), spec_.adpcm_b_size, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  // The swap has to follow loading and precede the chip's Init. The i + 1 bound leaves the last
  // byte of an odd-sized image alone.
  if (spec_.swap_adpcm_a)
    for (uint32_t i = 0; i + 1 < spec_.adpcm_a_size; i += 2) std::swap(adpcm_a_[i], adpcm_a_[i + 1]);

  // Set only after a successful load, and before the CPU is started, since the handlers answer
  // 0xFF while it is null.
  active_ = this;
  vector_ = kVectorFF;
  cpu_.Init(&z80_info, spec_.constant_ack ? &VsBoard::AcknowledgeConstant : &VsBoard::AcknowledgeHold);
  cpumem_set_bus16_be();
  MapMemory();
  cpumem_set_port_read(&VsBoard::PortRead);
  cpumem_set_port_write(&VsBoard::PortWrite);
  StartCpu();

  chip_->Init(kFmClock, task.GetSettings().effective_sampling_rate(), adpcm_a_.get(), spec_.adpcm_a_size, adpcm_b_.get(), spec_.adpcm_b_size);
  chip_->SetIrqTarget(this, kBoardFmIrqRelease);
  chip_->SetVolume(0, 0, level);
  chip_->SetVolume(1, 0, level);
  chip_->SetPartVolume(0, int16_t(fm_mix));
  chip_->SetPartVolume(1, int16_t(ssg_mix));
  chip_->SetPartVolume(2, int16_t(adpcma_mix));
  chip_->SetPartVolume(3, int16_t(adpcmb_mix));
  task.AddChip(chip_);
  if (view_) task.AddChip(view_.get());
  return true;
}

void VsBoard::MapMemory() {
  const uint8_t* code = code_.get();
  switch (spec_.map) {
    case VsMap::kRamAndWindow:
    case VsMap::kRamAndWindowNoFetch: {
      const bool fetch = spec_.map == VsMap::kRamAndWindow;
      cpumem_map_rom(0x0000, 0x77FF, code);
      if (fetch) cpumem_map_fetch(kRamStart, 0x7FFF, ram_);
      cpumem_map_ram(kRamStart, 0x7FFF, ram_);
      break;
    }
    case VsMap::kFlatRamAtE000:
      cpumem_map_rom(0x0000, 0xFFFF, code);
      // Writes land in code_ itself, so the ROM mapping above reads them back as RAM.
      cpumem_map_write(0xE000, 0xFFFF, code_.get() + 0xE000);
      // Returns without MoveWindow, which would lay the bank window over the flat upper half.
      return;
    case VsMap::kCodeRamAt7800:
      cpumem_map_rom(0x0000, 0x7FFF, code);
      cpumem_map_write(kRamStart, 0x7FFF, code_.get() + kRamStart);
      break;
  }
  MoveWindow(spec_.window_start);
}

void VsBoard::MoveWindow(uint32_t offset) {
  // Every board's masks keep the window inside its code area.
  offset = std::min(offset, spec_.code_size - kWindowSize);
  window_ = offset;
  const uint8_t* base = code_.get() + offset;
  if (spec_.map != VsMap::kRamAndWindowNoFetch) cpumem_map_fetch(0x8000, 0xFFFF, base);
  cpumem_map_read(0x8000, 0xFFFF, base);
}

bool VsBoard::FinishStart() {
  // The sound task calls this with the driver's lock held.
  chip_->UploadAdpcmToRealChip(adpcm_a_.get(), spec_.adpcm_a_size, adpcm_b_.get(), spec_.adpcm_b_size, ssSoundTask::GetInstance());
  // Runs after the upload, so the program's first cycles find the samples already sent.
  cpu_.Execute(spec_.finish_cycles);
  return true;
}

void VsBoard::Update(double step_seconds, double) {
  cpu_.RunFor(step_seconds, spec_.cpu_clock);
}

void VsBoard::OnTimer(int id) {
  if (id == kBoardFmTimerA || id == kBoardFmTimerB) vector_ = kVectorFF;
  ssBoardFmInterruptRelay(cpu_, id);
}

bool VsBoard::Play(int code) {
  // The latch is filled before the NMI so that its handler reads the new code. A code not yet read
  // is overwritten.
  for (int port : spec_.latch_ports)
    if (port >= 0) ports_[port] = uint8_t(code);
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

bool VsBoard::Stop() { return Play(stop_code_); }

// An unused entry is -1, which no byte value equals.
bool VsBoard::IsBankPort(uint8_t p) const { return spec_.bank_ports[0] == p || spec_.bank_ports[1] == p; }

uint8_t VsBoard::ReadPort(uint16_t port) {
  const uint8_t p = uint8_t(port);
  // Tested before the chip ranges, so it wins if a range also covers this port. Ports that match
  // neither return what was last stored there, which is how the latch is read.
  if (spec_.status_or_port == p) return uint8_t(chip_->Read(0) | chip_->Read(2));
  for (const VsPortRange& r : spec_.chip_read)
    if (r.Contains(p)) return chip_->Read(p);
  return ports_[p];
}

void VsBoard::WritePort(uint16_t port, uint8_t value) {
  const uint8_t p = uint8_t(port);
  // The tests are independent, and the value is stored whichever of them match. With Pipe Dream's
  // table, writing 1 to port 0x04 moves the window to 0x10000 + 0x8000 = 0x18000 and also stores
  // the 1.
  if (spec_.chip_write.Contains(p)) chip_->Write(p, value);
  if (IsBankPort(p)) MoveWindow(spec_.bank_base + uint32_t(value & spec_.bank_mask) * kWindowSize);
  ports_[p] = spec_.ack_port == p ? 0 : value;
}

uint8_t VsBoard::PortRead(uint16_t port) { return active_ ? active_->ReadPort(port) : 0xFF; }

void VsBoard::PortWrite(uint16_t port, uint8_t value) {
  if (active_) active_->WritePort(port, value);
}

int VsBoard::AcknowledgeHold(int line) {
  return active_ ? active_->cpu_.AcknowledgeHold(line, active_->vector_) : kVectorFF;
}

int VsBoard::AcknowledgeConstant(int line) { return line == 0 ? kVectorFF : 0; }
