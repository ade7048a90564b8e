// Namco games whose single Z80 runs the whole game with a three-voice
// wavetable sound generator (Galaga, Xevious, Rally-X, Pac-Man, Pole
// Position and others). The game's program runs as loaded; the driver
// stands in for the game logic by setting the game's own sound-request bits
// in RAM, and a timer gives the vertical-blank interrupt once the program
// has enabled it.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssC30;
class ssTimer;

class WSGZ80Driver : public ssBoardDriver {
 public:
  enum Variant : int { kGeneric = 0, kRallyX, kNewRallyX, kPacman, kJrPacman, kPolePosition, kPolePosition2 };
  static constexpr int kMemorySize = 0x10000;
  static constexpr int kWaveSize = 512;
  static constexpr double kCpuClock = 3125000.0;
  static constexpr int kTimerId = 1;

  SS_BOARD_FACTORY_DECL;
  static WSGZ80Driver* Instance() { return instance_; }

  ~WSGZ80Driver() override;
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Z80 bus handlers.
  static void GenericWrite(uint32_t address, uint32_t value);
  static void RallyXWrite(uint32_t address, uint32_t value);
  static uint32_t PacmanRead(uint32_t address);
  static void PacmanWrite(uint32_t address, uint32_t value);
  static uint32_t PolePositionRead(uint32_t address);
  static void PolePositionWrite(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int Acknowledge(int line);

  int GetVariant() const { return variant_; }
  const uint8_t* GetImage() const { return image_; }
  const uint8_t* GetWork() const { return work_; }
  const uint8_t* GetWaveRom() const { return wave_rom_; }
  int32_t GetSeqAddress() const { return seq_addr_; }
  bool IrqEnabled() const { return irq_enabled_ != 0; }
  ssC30* GetWave() const { return wave_; }

 private:
  explicit WSGZ80Driver(int variant);
  void MapGeneric(ssIfDriverConfig* config);
  void MapRallyX(ssIfDriverConfig* config);
  void MapPacman();
  void MapPolePosition();
  // Enables the interrupt on bit 0 of `value`; otherwise clears the line.
  void InterruptControl(uint8_t value);
  void SetWork(int64_t address, uint8_t value);
  void PlayNewRallyX(int code);
  void PlayPacman(int code);
  void PlayPolePosition(int code);

  static inline WSGZ80Driver* instance_ = nullptr;

  int variant_;
  ssC30* wave_ = nullptr;
  ssTimer* timer_ = nullptr;
  int32_t seq_addr_ = 0;
  uint8_t irq_enabled_ = 0;
  uint8_t vector_ = 0xFF;
  uint8_t image_[kMemorySize] = {};
  uint8_t work_[kMemorySize] = {};
  uint8_t wave_rom_[kWaveSize] = {};
  uint8_t ports_[256] = {};
};
