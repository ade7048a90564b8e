// The QSound chip of the CPS-1 QSound, CPS-2 and ZN boards as their drivers
// add it to the mixer: before each output frame it renders, it runs the
// board's Z80 for one sample's share of cycles, so that the program's
// register writes reach the DSP between samples.
//
// Locks: Render holds the driver's QSound lock (not its own lock) for the
// whole block. Play and Stop run under the QSound lock and then the
// driver's lock (the board's OuterLock, taken first by PlayLocked and
// StopLocked); Update and OnTimer under the driver's alone. So Play keeps out
// both runs of the Z80 (the scheduler's Update and this Render, both on the
// sound thread), and no path takes the two locks the other way round.
//
// Also here: what the two QSound drivers do alike with the shared RAM image
// the main processor and the Z80 see (the command block, the answer to a
// write at 0xCFFF, the DSP ports and the bank window), and their common base,
// CpsQSoundBoard.
#pragma once

#include <cstddef>
#include <cstdint>

#include "drivers/base/board_sound_driver.h"
#include "platform/sync.h"
#include "sound/chips/qsound.h"

class ssBoardCpu;
class ssIfDriverConfig;
class ssSoundDriver;
class ssSoundTask;
class ssTimer;

class ssCps1QSound : public ssQSound {
 public:
  ssCps1QSound() = default;

  // The processor this chip runs and the lock it holds while rendering
  // (neither owned); null leaves Render a plain ssQSound.
  void Attach(ssBoardCpu* cpu, plat::CriticalSection* lock) {
    cpu_ = cpu;
    lock_ = lock;
  }
  // The Z80 clock divided by the output rate (integer division).
  void SetCyclesPerSample(int32_t cycles) { cycles_per_sample_ = cycles; }
  int32_t GetCyclesPerSample() const { return cycles_per_sample_; }
  int32_t GetCarry() const { return carry_; }

  // Per output frame: the Z80 runs carry + cycles per sample; the new carry
  // is the sample's budget less what the core ran (the budget alone, not the
  // old carry, is the base); then one frame of the DSP.
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

 private:
  ssBoardCpu* cpu_ = nullptr;
  plat::CriticalSection* lock_ = nullptr;
  int32_t carry_ = 0;
  int32_t cycles_per_sample_ = 1;
};

// The CPS-2 and ZN boards' chip: the same class.
using ssCps2QSound = ssCps1QSound;

namespace cps_qsound {

inline constexpr uint16_t kSharedRam = 0xC000;
inline constexpr uint16_t kCommandEnd = 0xC00F;
inline constexpr uint16_t kAnswer = 0xCFFD;  // 0xCFFD-0xCFFF
inline constexpr uint16_t kAnswerTrigger = 0xCFFF;
inline constexpr uint16_t kDspData = 0xD000;     // 0xD000-0xD002 to the chip
inline constexpr uint16_t kBankSelect = 0xD003;
inline constexpr uint16_t kDspStatus = 0xD007;
inline constexpr uint16_t kBankWindow = 0x8000;  // 0x8000-0xBFFF
inline constexpr uint32_t kBankSize = 0x4000;
inline constexpr int kStopCode = 0xFF00;
inline constexpr double kCpuClock = 8000000.0;
inline constexpr uint32_t kDspClock = 4000000;
inline constexpr double kTimerPeriod = 0.004;  // the board's 250 Hz interrupt

// The command block of a code in the 64 KB image: 0xC000 the high byte,
// 0xC001 the low byte, the fixed bytes after them; 0xC005, 0xC00D and
// 0xC00E keep what they hold.
void WriteCommand(uint8_t* image, int code);
// The image as Open leaves it: 0xC00F and 0xCFFF 0xFF, 0xCFFD 0x88.
void PresetImage(uint8_t* image);
// The answer to a write at 0xCFFF (the byte itself is not kept).
void Answer(uint8_t* image);
// A read of the I/O bytes: the DSP's ready flag at 0xD007, else the image.
uint8_t ReadBus(const uint8_t* image, const ssQSound& chip, uint16_t address);
// A write through the handlers: 0xCFFF answers instead of storing; every
// other byte is stored, 0xD000-0xD002 also go to the DSP. Returns the bank
// (the byte's low four bits) for a write to 0xD003, else -1.
int WriteBus(uint8_t* image, ssQSound& chip, uint16_t address, uint8_t value);
// Maps the bank window for fetch and read to `bank`'s 16 KB.
void MapBank(const uint8_t* bank);
// False, with the error set, for a title that lists no "code" item: the
// Z80 has no program of its own to run.
bool ListsCode(ssSoundDriver& driver, ssIfDriverConfig* config);

}  // namespace cps_qsound

// The frame the CPS-1 QSound and CPS-2/ZN drivers share: the Z80 at 8 MHz
// run by the standard Update and by the chip's Render, the QSound chip and
// the lock it renders under, the 250 Hz timer, the 64 KB shared-RAM image and
// the bus reads and writes through it. A board keeps its program regions,
// its map, its interrupt and how a code is handed over.
class CpsQSoundBoard : public ssBoardDriver {
 public:
  static constexpr int kImageSize = 0x10000;
  static constexpr int kTimerId = 1;

  bool Stop() override { return Play(cps_qsound::kStopCode); }

  // State, for tests.
  int GetBank() const { return bank_; }
  const uint8_t* GetImage() const { return image_; }
  ssCps1QSound* GetChip() const { return chip_; }
  plat::CriticalSection& GetQSoundLock() { return qsound_lock_; }

 protected:
  CpsQSoundBoard();
  // Play and Stop take the chip's lock before the driver's, as Render does.
  plat::CriticalSection* OuterLock() override { return &qsound_lock_; }
  // Arms the timer and starts the chip on `pcm` at `pcm_mix` in the mixer;
  // false, with the error set, when the chip refuses the ROM.
  bool StartQSound(ssSoundTask& task, int pcm_mix, const uint8_t* pcm, size_t pcm_size);
  // The I/O bytes as the Z80 reads and writes them; a write to the bank
  // select goes on to SelectBank.
  uint8_t Read(uint16_t address) { return cps_qsound::ReadBus(image_, *chip_, address); }
  void Write(uint16_t address, uint8_t value);
  virtual void SelectBank(uint8_t value) = 0;

  plat::CriticalSection qsound_lock_;
  ssCps1QSound* chip_ = nullptr;
  ssTimer* timer_ = nullptr;
  int bank_ = 0;
  uint8_t image_[kImageSize] = {};
};
