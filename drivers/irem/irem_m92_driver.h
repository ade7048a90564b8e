// Irem M92 sound board: a NEC V30-family processor at 7.15909 MHz with a
// YM2151 and a GA20 four-voice PCM chip, both behind a handler window at
// 0xA8000. The sound code waits in a 16-bit latch at 0xA8044; the board's
// interrupt gives vector 0x18 while the YM2151 asks and 0x19 while only a
// code waits.
#pragma once
#include <cstdint>

#include "cpu/env/cpu_info.h"
#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2151;
class ssGA20;

class IremM92Driver : public ssBoardDriver {
 public:
  static constexpr int kCodeSize = 0x30000;
  static constexpr int kWorkSize = 0x4000;
  static constexpr int kPcmSize = 0x100000;
  static constexpr double kCpuClock = 7159090.0;
  static constexpr uint32_t kOpmClock = 3579545;
  static constexpr uint32_t kGa20Clock = 3579545;
  // Interrupt flags and their vectors.
  static constexpr int kFlagCode = 0x01;
  static constexpr int kFlagOpm = 0x02;
  static constexpr int kVectorOpm = 0x18;
  static constexpr int kVectorCode = 0x19;
  // The handler window.
  static constexpr uint32_t kIoStart = 0xA8000;
  static constexpr uint32_t kIoEnd = 0xA8FFF;
  static constexpr uint32_t kCodeLatch = 0xA8044;

  SS_BOARD_FACTORY_DECL;
  static IremM92Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // The handler window and the acknowledge (also reached by the tests).
  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  static int AcknowledgeIrq(int line);

  // State, for tests.
  int GetFlags() const { return flags_; }
  uint16_t GetCode() const { return code_; }
  const uint8_t* GetCodeRegion() const { return code_region_; }
  const uint8_t* GetWork() const { return work_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssGA20* GetGa20() const { return ga20_; }

 private:
  IremM92Driver();
  // Line 0 asserted while a source waits.
  void UpdateLine();
  uint32_t Read(uint32_t address);
  void Write(uint32_t address, uint32_t value);

  static inline IremM92Driver* instance_ = nullptr;

  ssYM2151* opm_ = nullptr;
  ssGA20* ga20_ = nullptr;
  int flags_ = 0;
  uint16_t code_ = 0;
  uint8_t code_region_[kCodeSize] = {};
  uint8_t work_[kWorkSize] = {};
  uint8_t pcm_[kPcmSize] = {};
};
