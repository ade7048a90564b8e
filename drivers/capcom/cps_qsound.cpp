/*
 * Keeps the Z80 and the QSound DSP in step and holds the bus behaviour that the QSound boards
 * share. Render alternates a slice of CPU time with one output frame, so register writes take
 * effect between samples. Those writes come in through the board's handlers to Write, which sends
 * them to the image, the DSP or the board's SelectBank. StartQSound must run after the sample ROM
 * is loaded, as it passes that memory to the chip.
 */
#include "drivers/capcom/cps_qsound.h"

#include <mutex>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "drivers/base/board_driver.h"
#include "drivers/base/sound_driver.h"
#include "titles/driver_config.h"

void ssCps1QSound::Render(void** outputs, unsigned frames, unsigned output_count) {
  // Without an output buffer the Z80 does not run either.
  if (!outputs || output_count < 1 || !outputs[0]) return;
  if (!cpu_ || !lock_) {
    ssQSound::Render(outputs, frames, output_count);
    return;
  }
  std::lock_guard<plat::CriticalSection> guard(*lock_);
  auto* out = static_cast<int32_t*>(outputs[0]);
  for (unsigned i = 0; i < frames; ++i) {
    const int ran = cpu_->Execute(carry_ + cycles_per_sample_);
    // With a budget of 181 and no carry, a core that runs 185 cycles leaves -4. The next call asks
    // for 177; if 180 run, the carry becomes 181 - 180 = 1.
    carry_ = cycles_per_sample_ - ran;
    // A frame is two 32-bit values, so frame i starts at element 2 * i.
    void* frame = out + 2 * size_t(i);
    ssQSound::Render(&frame, 1, 1);
  }
}

namespace cps_qsound {

void WriteCommand(uint8_t* image, int code) {
  image[0xC000] = uint8_t(code >> 8);
  image[0xC001] = uint8_t(code);
  constexpr struct {
    uint16_t address;
    uint8_t value;
  } kFixed[] = {
      {0xC002, 0x00}, {0xC003, 0x00}, {0xC004, 0x00}, {0xC006, 0x00}, {0xC007, 0x10},
      {0xC008, 0x00}, {0xC009, 0x00}, {0xC00A, 0x00}, {0xC00B, 0x00}, {0xC00C, 0x00}, {0xC00F, 0x00},
  };
  // The table ends with 0xC00F, so that byte, 0xFF after Open, turns 0 only once the rest of the
  // block is in place.
  for (const auto& f : kFixed) image[f.address] = f.value;
}

void PresetImage(uint8_t* image) {
  image[kCommandEnd] = 0xFF;
  image[kAnswerTrigger] = 0xFF;
  image[kAnswer] = 0x88;
}

void Answer(uint8_t* image) {
  image[kAnswer] = 0x88;
  image[kAnswer + 1] = 0xFF;
  image[kAnswer + 2] = 0xFF;
}

uint8_t ReadBus(const uint8_t* image, const ssQSound& chip, uint16_t address) {
  return address == kDspStatus ? chip.ReadStatus() : image[address];
}

int WriteBus(uint8_t* image, ssQSound& chip, uint16_t address, uint8_t value) {
  if (address == kAnswerTrigger) {
    Answer(image);
    return -1;
  }
  image[address] = value;
  // 0xD000, 0xD001 and 0xD002 become chip ports 0, 1 and 2; the range stops short of the bank
  // select.
  if (address >= kDspData && address < kBankSelect) chip.Write(address & 3, value);
  return address == kBankSelect ? value & 0x0F : -1;
}

void MapBank(const uint8_t* bank) {
  cpumem_map_rom(kBankWindow, kBankWindow + kBankSize - 1, bank);
}

bool ListsCode(ssSoundDriver& driver, ssIfDriverConfig* config) {
  // A config of another type has no ROM list to search and fails in the same way.
  if (auto* entry = dynamic_cast<ssDriverConfig*>(config))
    for (const ssRomEntry& item : entry->roms)
      if (item.type == "code") return true;
  driver.SetError(ssSoundDriver::kErrorText, "No \"code\" file in the title's ROM list");
  return false;
}

}  // namespace cps_qsound

CpsQSoundBoard::CpsQSoundBoard() : ssBoardDriver(cps_qsound::kCpuClock) { chip_ = Own(new ssCps1QSound()); }

bool CpsQSoundBoard::StartQSound(ssSoundTask& task, int pcm_mix, const uint8_t* pcm, size_t pcm_size) {
  timer_ = OwnTimer(kTimerId, cps_qsound::kTimerPeriod);
  const int rate = task.GetSettings().effective_sampling_rate();
  // Integer division: at 44100 Hz this gives 181 cycles. The rate must not be zero.
  chip_->SetCyclesPerSample(static_cast<int32_t>(cps_qsound::kCpuClock) / rate);
  // Attached before AddChip, so the first frame the mixer asks for already runs the Z80.
  chip_->Attach(&cpu_, &qsound_lock_);
  if (!chip_->Init(cps_qsound::kDspClock, rate, pcm, pcm_size)) {
    SetError(kErrorText, chip_->LoadError());
    return false;
  }
  chip_->SetVolume(0, 0, pcm_mix);
  task.AddChip(chip_);
  return true;
}

void CpsQSoundBoard::Write(uint16_t address, uint8_t value) {
  const int bank = cps_qsound::WriteBus(image_, *chip_, address, value);
  // -1 means no bank was chosen. A write of 0x1C to 0xD003 arrives here as bank 12.
  if (bank >= 0) SelectBank(static_cast<uint8_t>(bank));
}
