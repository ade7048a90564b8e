// Namco System 86 sound board: an HD63701 at 1.536 MHz with a YM2151, a mono
// C30 wavetable chip and a 63701X PCM voice chip. Requests are bytes of the
// processor's RAM (songs at 0x1380, effects at 0x1285 onwards); PCM voices
// are started directly. The processor runs on its on-chip timer alone: the
// driver sets none of its lines.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2151;
class ssC30;
class ssN63701X;
class ssTimer;
class S98Writer;

class System86Driver : public ssBoardDriver {
 public:
  static constexpr int kMemorySize = 0x10000;
  static constexpr int kPcmSize = 0x80000;
  static constexpr double kCpuClock = 1536000.0;
  static constexpr uint32_t kWaveClock = 48000;
  static constexpr uint32_t kVoiceClock = 6000000;
  static constexpr int kPacingTimerId = 3;
  static constexpr int kS98TickId = 4;
  static constexpr uint16_t kDefaultOpmAddress = 0x2800;
  static constexpr uint16_t kWaveRam = 0x1000;
  static constexpr uint16_t kWaveRegisters = 0x1100;
  static constexpr uint16_t kEffectFlags = 0x1285;
  static constexpr uint16_t kPlaying = 0x12C6;
  static constexpr uint16_t kSongRequest = 0x1380;

  SS_BOARD_FACTORY_DECL;
  static System86Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // HD63701 bus handlers.
  static uint32_t OpmRead(uint32_t address);
  static void OpmWrite(uint32_t address, uint32_t value);
  static void WaveWrite(uint32_t address, uint32_t value);
  static int Acknowledge(int line);

  const uint8_t* GetMemory() const { return memory_; }
  uint16_t GetOpmAddress() const { return opm_address_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssC30* GetWave() const { return wave_; }
  ssN63701X* GetVoice() const { return voice_; }

 private:
  System86Driver();

  static inline System86Driver* instance_ = nullptr;

  ssYM2151* opm_ = nullptr;
  ssC30* wave_ = nullptr;
  ssN63701X* voice_ = nullptr;
  ssTimer* timer_ = nullptr;
  S98Writer* s98_ = nullptr;
  uint16_t opm_address_ = kDefaultOpmAddress;
  uint8_t memory_[kMemorySize] = {};
  uint8_t pcm_[kPcmSize] = {};
};
