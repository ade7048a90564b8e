// Namco System 1 sound board: a 6809 at 1.536 MHz with a YM2151 and a stereo
// C30 wavetable chip. The main processor leaves song requests in RAM the two
// processors share (0x7000-0x77FF) and effect flags at 0x5240 onwards; a
// 16.5 ms timer pulses the IRQ and the YM2151 drives the FIRQ.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2151;
class ssC30;
class ssTimer;
class S98Writer;

class System1Driver : public ssBoardDriver {
 public:
  static constexpr int kCodeSize = 0x20000;  // eight 16 KB banks
  static constexpr int kBankSize = 0x4000;
  static constexpr int kMemorySize = 0x10000;
  static constexpr double kCpuClock = 1536000.0;
  static constexpr double kIrqPeriod = 0.016500000165;
  static constexpr uint32_t kWaveClock = 48000;
  static constexpr int kIrqTimerId = 4;
  static constexpr int kS98TickId = 5;
  static constexpr uint16_t kWaveArea = 0x5000;
  static constexpr uint16_t kEffectFlags = 0x5240;
  static constexpr uint16_t kSongRequest = 0x7100;
  static constexpr uint8_t kSongMark = 0x40;
  static constexpr uint8_t kDefaultStop = 0xAF;

  SS_BOARD_FACTORY_DECL;
  static System1Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // 6809 bus handlers.
  static uint32_t OpmRead(uint32_t address);
  static void OpmWrite(uint32_t address, uint32_t value);
  static void WaveWrite(uint32_t address, uint32_t value);
  static void BankWrite(uint32_t address, uint32_t value);
  static int Acknowledge(int line);

  const uint8_t* GetMemory() const { return memory_; }
  uint8_t* GetMemory() { return memory_; }
  int GetBank() const { return bank_; }
  uint8_t GetStopCode() const { return stop_code_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssC30* GetWave() const { return wave_; }
  S98Writer* GetS98() const { return s98_; }

 private:
  System1Driver();
  void MapBank(int bank);

  static inline System1Driver* instance_ = nullptr;

  ssYM2151* opm_ = nullptr;
  ssC30* wave_ = nullptr;
  ssTimer* timer_ = nullptr;
  S98Writer* s98_ = nullptr;
  int bank_ = 0;
  uint8_t stop_code_ = kDefaultStop;
  uint8_t code_[kCodeSize] = {};
  uint8_t memory_[kMemorySize] = {};
};
