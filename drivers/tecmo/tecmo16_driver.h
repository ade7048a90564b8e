// Gemini/Tecmo 16-bit boards (Ganbare Ginkun, Final Star Force, Riot): a
// Z80 at 4 MHz with a YM2151 and an MSM6295 in a register window at
// 0xFC00, the code in RAM at 0xFC08.
#pragma once
#include <cstdint>

#include "drivers/tecmo/tecmo_board.h"

class ssDriverRegistry;
class ssYM2151;
class ssMSM6295;

class Tecmo16Driver : public TecmoBoardOf<Tecmo16Driver> {
 public:
  static constexpr uint32_t kSize = 0x10000;
  static constexpr uint32_t kPcmSize = 0x20000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kOpmClock = 4000000;
  static constexpr uint32_t kPcmRate = 7575;
  static constexpr int kBootCycles = 10000;
  static constexpr uint16_t kLatch = 0xFC08;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;

  // The Z80's register window 0xFC00-0xFFFF and ports (also reached by the tests).
  static uint32_t MemoryRead(uint32_t address);
  static void MemoryWrite(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  // State, for tests.
  const uint8_t* GetRam() const { return ram_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssMSM6295* GetPcm() const { return pcm_; }

 private:
  friend class TecmoBoardOf<Tecmo16Driver>;
  Tecmo16Driver();
  void StoreCode(uint8_t code) override { ram_[kLatch] = code; }

  ssYM2151* opm_;
  ssMSM6295* pcm_;
  uint8_t ports_[256] = {};
  uint8_t program_[kSize] = {};
  uint8_t ram_[kSize] = {};
  uint8_t pcm_rom_[kPcmSize] = {};
};
