// Tecmo World Cup '90: a Z80 at 4 MHz with a YM2608 (always its classic
// engine) and 128 KB of ADPCM RAM, the code in a latch read at 0xFC10. The
// start finishes on the sound thread with the ADPCM upload to a real chip;
// Stop resets the Z80.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/tecmo/tecmo_board.h"

class ssDriverRegistry;
class ssYM2608;

class TecmoWC90Driver : public TecmoBoardOf<TecmoWC90Driver> {
 public:
  static constexpr uint32_t kSize = 0x10000;
  static constexpr uint32_t kRamSize = 0x800;
  static constexpr uint32_t kAdpcmSize = 0x20000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kOpnaClock = 8000000;

  SS_BOARD_FACTORY_DECL;

  bool IsDeferredStart(ssIfDriverConfig* config) override;
  bool Open(ssIfDriverConfig* config) override;
  bool FinishStart() override;
  void OnTimer(int id) override;
  bool Stop() override;

  // The Z80's register window 0xF800-0xFFFF and ports (also reached by the tests).
  static uint32_t MemoryRead(uint32_t address);
  static void MemoryWrite(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  // State, for tests.
  uint8_t GetLatch() const { return latch_; }
  const uint8_t* GetRam() const { return ram_; }
  const uint8_t* GetAdpcm() const { return adpcm_.get(); }
  ssYM2608* GetOpna() const { return opna_; }

 private:
  friend class TecmoBoardOf<TecmoWC90Driver>;
  TecmoWC90Driver();
  void StoreCode(uint8_t code) override { latch_ = code; }

  ssYM2608* opna_;
  uint8_t latch_ = 0;
  uint8_t program_[kSize] = {};
  uint8_t ram_[kRamSize] = {};
  std::unique_ptr<uint8_t[]> adpcm_;
};
