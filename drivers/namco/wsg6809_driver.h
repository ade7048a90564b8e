// Namco wavetable boards on the 6809 (Mappy, The Tower of Druaga and
// others): a 6809 at 1.6 MHz runs the game's sound program with a C15 whose
// waveforms come from a 256-byte wave ROM. The main processor's request
// flags sit at 0x40 onwards (0x50 on Phozon); some games' start-up
// handshakes on 0x40/0x41 are answered by the driver.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssC30;
class ssTimer;

class WSG6809Driver : public ssBoardDriver {
 public:
  static constexpr int kImageSize = 0x10000;
  static constexpr int kWaveSize = 256;
  static constexpr double kCpuClock = 1600000.0;
  static constexpr double kIrqPeriod = 0.016500000165;
  static constexpr int kIrqTimerId = 1;
  static constexpr int kBootCycles = 5000;
  static constexpr uint32_t kWaveClock = 48000;
  static constexpr uint16_t kTickCounter = 0xFB;
  // Sequence types.
  static constexpr int32_t kSeqGaplus = 0x4741504C;
  static constexpr int32_t kSeqMotos = 0x4D4F544F;
  static constexpr int32_t kSeqPhozon = 0x50484F5A;
  static constexpr int32_t kSeqSuperPacman = 0x53555045;
  static constexpr int32_t kSeqPacAndPal = 0x50414341;

  SS_BOARD_FACTORY_DECL;
  static WSG6809Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // 6809 bus handlers.
  static void WaveWrite(uint32_t address, uint32_t value);
  static uint32_t HandshakeRead(uint32_t address);
  static void IrqEnableWrite(uint32_t address, uint32_t value);
  static void IrqDisableWrite(uint32_t address, uint32_t value);
  static void SoundEnableWrite(uint32_t address, uint32_t value);
  static int Acknowledge(int line);

  const uint8_t* GetImage() const { return image_; }
  const uint8_t* GetWaveRom() const { return wave_rom_; }
  int32_t GetSeqType() const { return seq_type_; }
  bool IrqEnabled() const { return irq_enabled_ != 0; }
  ssC30* GetWave() const { return wave_; }

 private:
  WSG6809Driver();
  // Clears each set flag of [first, first + 16) and sets its partner at
  // first + `distance` to `value`.
  void ClearFlags(uint16_t first, int distance, uint8_t value);

  static inline WSG6809Driver* instance_ = nullptr;

  ssC30* wave_ = nullptr;
  ssTimer* timer_ = nullptr;
  uint16_t irq_enable_addr_ = 0;
  uint16_t irq_disable_addr_ = 0;
  uint16_t snd_enable_addr_ = 0;
  int32_t seq_type_ = 0;
  int32_t handshake_ = 0;
  uint8_t irq_enabled_ = 0;
  uint8_t image_[kImageSize] = {};
  uint8_t wave_rom_[kWaveSize] = {};
};
