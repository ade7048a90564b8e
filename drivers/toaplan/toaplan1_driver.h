// Toaplan boards with a Z180 at 3.5 MHz and one YM3812 (Fire Shark, Vimana,
// Teki Paki): 16 KB of program at 0x0000 and 512 bytes of RAM at 0xFE00.
// The sound code waits in a port with a pending flag (Fire Shark, Teki
// Paki) or in shared RAM at 0x8000 (Vimana); no interrupt announces it. The
// chip's timers raise INT0 until the chip releases its interrupt.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM3812;

class Toaplan1Driver : public ssBoardDriver {
 public:
  enum Variant { kFireShark = 0, kVimana, kTekiPaki };
  static constexpr double kCpuClock = 3500000.0;
  static constexpr int kBootCycles = 3500000;
  static constexpr size_t kImageSize = 0x10000;

  SS_BOARD_FACTORY_DECL;
  static Toaplan1Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  int GetVariant() const { return variant_; }
  const uint8_t* GetImage() const { return image_; }
  uint8_t GetPort(int p) const { return ports_[p & 0xFF]; }
  ssYM3812* GetChip() const { return opl_; }
  int GetLine(int line) const { return cpu_.GetLine(line); }
  uint64_t GetElapsedCycles() const { return cpu_.ElapsedCycles(); }

 private:
  explicit Toaplan1Driver(int variant);
  uint8_t ReadPort(uint8_t p);
  void WritePort(uint8_t p, uint8_t d);
  // The YM3812 port (0 or 1) at I/O port p on this variant, or -1.
  int ChipPort(uint8_t p) const;

  static inline Toaplan1Driver* instance_ = nullptr;

  int variant_;
  ssYM3812* opl_ = nullptr;
  int vector_ = 0xFF;
  uint8_t image_[kImageSize] = {};
  uint8_t ports_[256] = {};
};
