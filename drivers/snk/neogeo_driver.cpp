/*
 * Feeds sound codes one byte at a time to a Z80 program that drives a YM2610. Open sizes and loads
 * the code and sample memories, maps the Z80's address space and hands the samples to the chip;
 * FinishStart uploads them afterwards. Play and Stop pass their bytes through SendByte, which uses
 * ports_[0] as the latch, and the program collects them through ReadPort. Port reads also move the
 * code windows, and chip timers return through OnTimer as interrupts.
 */
#include "drivers/snk/neogeo_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2610.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "neogeo";
constexpr const char* kSubtypes[] = {"generic"};

const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "generic",
        {"NEO GEO"},
        {{"code", "program code"}, {"adpcma", "ADPCM-A data"}, {"adpcmb", "ADPCM-B data"}},
        {
            {"adpcm_size", 16777216, "ADPCM data size"},
            {"adpcmb_size", 0, "ADPCM-B data size"},
            {"stop", 3, "stop code"},
            {"code_play", 7, "play code"},
            {"fm_mix", 0, "YM2610(FM) mixing level"},
            {"ssg_mix", 10, "YM2610(SSG) mixing level"},
            {"adpcma_mix", 0, "YM2610(ADPCM-A) mixing level"},
            {"adpcmb_mix", 0, "YM2610(ADPCM-B) mixing level"},
        },
    },
    {},
};

// The Z80 acknowledge puts 0xFF on the bus (RST 38h in mode 0).
constexpr int kVectorFF = 0xFF;

// The four bank windows: Z80 start, length, and the mask of the bank number
// the high byte of the port address carries. Port 0x08 moves window 3 (the
// smallest), 0x0B window 0 (the largest).
struct Window {
  uint16_t start;
  uint32_t length;
  uint8_t mask;
};
// In each row (mask + 1) times length is 0x40000, so the highest bank ends exactly at 256 KB. For
// window 0 that is 0x10 x 0x4000. A new row must keep this product within kCodeSize, as MapWindow
// does no check.
constexpr Window kWindows[4] = {
    {0x8000, 0x4000, 0x0F},
    {0xC000, 0x2000, 0x1F},
    {0xE000, 0x1000, 0x3F},
    {0xF000, 0x0800, 0x7F},
};
constexpr int kFirstBankPort = 0x08;
constexpr int kLastBankPort = 0x0B;

// Z80 ports of the YM2610: 0x04-0x07, the chip's ports 0-3.
bool IsChipPort(uint8_t low) { return low >= 0x04 && low <= 0x07; }

}  // namespace

SS_BOARD_FACTORY(NeoGeoDriver, kTag, kSubtypes, kRecords);

NeoGeoDriver::NeoGeoDriver()
    : Z80VectorBoard(kCpuClock),
      code_(new uint8_t[kCodeSize]()), ram_(new uint8_t[kRamSize]()) {
  chip_ = Own(ssYM2610::Create(kBoardFmTimerA, kBoardFmTimerB, ssYM2610::kYM2610, SS_ENGINE_SETTING, ssTaskChipSettings()));
}

int32_t NeoGeoDriver::ClampAdpcmSize(int value) {
  if (value < 0) return 0;
  return value > kMaxAdpcmSize ? kMaxAdpcmSize : value;
}

bool NeoGeoDriver::IsDeferredStart(ssIfDriverConfig*) { return true; }

bool NeoGeoDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "SNK NEOGEO", driver_cpu::kZ80, driver_cpu::kNone, "YM2610");
  stop_code_ = ssBoardOptionOr(config, "stop", 3);
  play_code_ = ssBoardOptionOr(config, "code_play", 7);
  // Clamping comes before the casts to size_t, which would turn a negative option into a huge
  // allocation.
  adpcm_a_size_ = ClampAdpcmSize(ssBoardOptionOr(config, "adpcm_size", adpcm_a_size_));
  adpcm_a_.reset(new uint8_t[size_t(adpcm_a_size_)]);
  // The array is allocated without initial values, so the fill gives a defined 0x80 to every byte
  // that no sample file covers.
  std::memset(adpcm_a_.get(), 0x80, size_t(adpcm_a_size_));
  adpcm_b_size_ = ClampAdpcmSize(ssBoardOptionOr(config, "adpcmb_size", 0));
  adpcm_b_.reset(new uint8_t[size_t(adpcm_b_size_)]);
  std::memset(adpcm_b_.get(), 0x80, size_t(adpcm_b_size_));
  const int fm_mix = ssBoardOptionOr(config, "fm_mix", 0);
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", 10);
  const int adpcma_mix = ssBoardOptionOr(config, "adpcma_mix", 0);
  const int adpcmb_mix = ssBoardOptionOr(config, "adpcmb_mix", 0);

  // The program always starts at the region's first byte; samples go to
  // their offsets. Nothing reads past its region.
  const ssBoardRegion regions[] = {
      {"code", code_.get(), size_t(kCodeSize), true},
      {"adpcma", adpcm_a_.get(), size_t(adpcm_a_size_), false},
      {"adpcmb", adpcm_b_.get(), size_t(adpcm_b_size_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kStrict)) return false;

  vector_ = kVectorFF;
  cpu_.Init(&z80_info, &NeoGeoDriver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, 0x7FFF, code_.get());
  // Each window starts at the code offset equal to its own Z80 address. Until the first bank read
  // the program therefore sees its first 62 KB as one flat image, from 0x0000 to 0xF7FF.
  for (int i = 0; i < 4; ++i) MapWindow(i, kWindows[i].start);
  // ram_ is indexed by Z80 address, so only its part from kRamStart up is mapped.
  cpumem_map_code_ram(kRamStart, 0xFFFF, ram_.get() + kRamStart);
  cpumem_set_port_read(&NeoGeoDriver::PortRead);
  cpumem_set_port_write(&NeoGeoDriver::PortWrite);
  StartCpu();

  chip_->Init(kFmClock, task.GetSettings().effective_sampling_rate(), adpcm_a_.get(), size_t(adpcm_a_size_), AdpcmBMemory(), AdpcmBLength());
  chip_->SetIrqTarget(this, kBoardFmIrqRelease);
  chip_->SetVolume(0, 0, 256);
  chip_->SetVolume(1, 0, 256);
  chip_->SetPartVolume(0, int16_t(fm_mix));
  chip_->SetPartVolume(1, int16_t(ssg_mix));
  chip_->SetPartVolume(2, int16_t(adpcma_mix));
  chip_->SetPartVolume(3, int16_t(adpcmb_mix));
  task.AddChip(chip_);
  return true;
}

bool NeoGeoDriver::FinishStart() {
  // The sound task calls this with the driver's lock held.
  chip_->UploadAdpcmToRealChip(adpcm_a_.get(), size_t(adpcm_a_size_), AdpcmBMemory(), AdpcmBLength(), ssSoundTask::GetInstance());
  return true;
}

// Tests the same condition as AdpcmBLength, so pointer and length stay a pair. With adpcmb_size 0
// and adpcm_size 0x200000, the chip gets the ADPCM-A buffer and 0x200000 for both parts.
const uint8_t* NeoGeoDriver::AdpcmBMemory() const { return adpcm_b_size_ == 0 ? adpcm_a_.get() : adpcm_b_.get(); }

size_t NeoGeoDriver::AdpcmBLength() const {
  return size_t(adpcm_b_size_ == 0 ? adpcm_a_size_ : adpcm_b_size_);
}

void NeoGeoDriver::OnTimer(int id) {
  // The vector is restored before the relay gets the timer, so an acknowledge that follows reads
  // 0xFF.
  if (id == kBoardFmTimerA || id == kBoardFmTimerB) vector_ = kVectorFF;
  ssBoardFmInterruptRelay(cpu_, id);
}

void NeoGeoDriver::SendByte(uint8_t value) {
  ports_[0] = value;
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  // 100000 cycles are about 17 ms at 6 MHz. The program has to fetch the byte in this run, because
  // the next SendByte overwrites the same latch.
  cpu_.Execute(kCyclesPerByte);
}

// Stops the current sound, then sends the play code and the song code, high byte first. With the
// default codes, Play(0x0123) sends 0x00, 0x03, 0x07, 0x01, 0x23, which costs 500000 cycles.
bool NeoGeoDriver::Play(int code) {
  Stop();
  SendByte(uint8_t(play_code_));
  SendByte(uint8_t(code >> 8));
  SendByte(uint8_t(code));
  return true;
}

bool NeoGeoDriver::Stop() {
  // The stop code always goes out as two bytes, even when the high one is zero: the default 3
  // becomes 0x00, 0x03.
  SendByte(uint8_t(stop_code_ >> 8));
  SendByte(uint8_t(stop_code_));
  return true;
}

void NeoGeoDriver::MapWindow(int index, uint32_t offset) {
  const Window& w = kWindows[index];
  windows_[index] = offset;
  const uint8_t* base = code_.get() + offset;  // every mask keeps it below 256 KB
  // The end address is inclusive, hence the minus one. Window 3 ends at 0xF7FF, just below the
  // RAM.
  cpumem_map_rom(w.start, uint16_t(w.start + w.length - 1), base);
}

uint8_t NeoGeoDriver::ReadPort(uint16_t port) {
  const uint8_t low = uint8_t(port);
  if (IsChipPort(low)) return chip_->Read(port);
  // The read itself switches the bank, with the number in the port's high byte. Port 0x050A gives
  // index 1 and offset 5 x 0x2000 = 0xA000, shown at 0xC000. The value returned is still the byte
  // stored for that port.
  if (low >= kFirstBankPort && low <= kLastBankPort) {
    const int index = kLastBankPort - low;
    const Window& w = kWindows[index];
    MapWindow(index, uint32_t((port >> 8) & w.mask) * w.length);
  }
  return ports_[low];
}

void NeoGeoDriver::WritePort(uint16_t port, uint8_t value) {
  const uint8_t low = uint8_t(port);
  if (IsChipPort(low)) chip_->Write(low, value);
  // The byte is kept for later reads, for chip ports as well. A program write to port 0x00
  // replaces the sound code there until the next SendByte.
  ports_[low] = value;
}

uint8_t NeoGeoDriver::PortRead(uint16_t port) { return instance_ ? instance_->ReadPort(port) : 0xFF; }

void NeoGeoDriver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->WritePort(port, value);
}
