// Super Pinball Action: a Z80 at 3 MHz with a YM3812 and an MSM6295 on
// memory-mapped registers, the code in a latch read at 0xFC20 and a byte
// register at 0xFC00 that reads back what was written.
#pragma once
#include <cstdint>

#include "drivers/tecmo/tecmo_board.h"

class ssDriverRegistry;
class ssYM3812;
class ssMSM6295;

class SpbactnDriver : public TecmoBoardOf<SpbactnDriver> {
 public:
  static constexpr uint32_t kSize = 0x10000;
  static constexpr uint32_t kPcmSize = 0x80000;
  static constexpr double kCpuClock = 3000000.0;
  static constexpr uint32_t kOplClock = 4000000;
  static constexpr uint32_t kPcmRate = 7575;
  static constexpr int kBootCycles = 4000000;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);

  ~SpbactnDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;

  // The Z80's register window (also reached by the tests).
  static uint32_t MemoryRead(uint32_t address);
  static void MemoryWrite(uint32_t address, uint32_t value);

  // State, for tests.
  uint8_t GetLatch() const { return latch_; }
  const uint8_t* GetProgram() const { return program_; }
  ssYM3812* GetOpl() const { return opl_; }
  ssMSM6295* GetPcm() const { return pcm_; }

 private:
  friend class TecmoBoardOf<SpbactnDriver>;
  SpbactnDriver() = default;
  void StoreCode(uint8_t code) override { latch_ = code; }

  ssYM3812* opl_ = nullptr;
  ssMSM6295* pcm_ = nullptr;
  uint8_t latch_ = 0xFF;
  uint8_t readback_ = 0;
  uint8_t program_[kSize] = {};
  uint8_t ram_[kSize] = {};
  uint8_t pcm_rom_[kPcmSize] = {};
};
