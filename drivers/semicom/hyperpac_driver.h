// SemiCom and K1 Soft sound boards (Hyper Pacman, Cookie & Bibi 3, Puzzle
// King, Hatch Catch): a Z80 paced at 16 MHz with a YM2151, whose interrupt
// drives it, and an MSM6295. A command latch hands a 16-bit code to the
// program one byte at a time at 0xF008.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssMemoryDump;
class ssMSM6295;
class ssYM2151;

class HyperpacDriver : public Z80VectorBoard<HyperpacDriver> {
 public:
  enum Variant { kHyperpac = 0, kCookbib3 = 1, k4in1boot = 2, kHtchctch = 3 };

  static constexpr int kCodeSize = 0x10000;
  static constexpr int kRamSize = 0x800;
  static constexpr int kPcmSize = 0x40000;
  static constexpr int kViewSize = 512;
  static constexpr double kCpuClock = 4.0 * 4000000.0;
  static constexpr uint16_t kIdleLatch = 0xFFFF;
  static constexpr int kLatchReads = 4;  // reads of each byte
  static constexpr int kDefaultStopCode = 0xC400;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);
  static HyperpacDriver* Instance() { return instance_; }

  ~HyperpacDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board handlers over 0xD800-0xFFFF.
  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);

  // State, for the tests.
  int GetVariant() const { return variant_; }
  uint16_t GetLatch() const { return latch_; }
  const uint8_t* GetCode() const { return code_; }
  const uint8_t* GetRam() const { return ram_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssMSM6295* GetOki() const { return oki_; }

 private:
  explicit HyperpacDriver(int variant);

  bool Hand(int code);
  uint8_t ReadLatch();
  void ReorderCode();

  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  int variant_;
  int stop_code_ = kDefaultStopCode;
  uint16_t latch_ = kIdleLatch;
  int reads_left_ = 0;
  ssYM2151* opm_;
  ssMSM6295* oki_;
  ssMemoryDump* view_;
  uint8_t code_[kCodeSize] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t ports_[256] = {};
  uint8_t pcm_[kPcmSize];
};
