// Toaplan's Truxton 2 board has no sound processor: the game's 68000 drives
// the YM2151 and the MSM6295 itself. The driver runs that program with a few
// of its words replaced, so that it only initialises the sound, idles, serves
// the 60 Hz sound interrupt (level 6) and takes codes from a mailbox at
// 0x708001 (flag) and 0x708800 (value).
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssMSM6295;
class ssTimer;
class ssYM2151;

class Truxton2Driver : public ssBoardDriver {
 public:
  static constexpr double kCpuClock = 16000000.0;
  static constexpr int kCodeSize = 0x80000;
  static constexpr int kWorkSize = 0x10000;
  static constexpr int kPcmSize = 0x80000;
  static constexpr uint32_t kWorkStart = 0x100000;
  static constexpr uint32_t kIoStart = 0x700000;
  static constexpr uint32_t kIoEnd = 0x70FFFF;
  static constexpr int kTickTimerId = 1;
  static constexpr int kStopCode = 256;

  SS_BOARD_FACTORY_DECL;
  static Truxton2Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t Read8(uint32_t address);
  static uint32_t Read16(uint32_t address);
  static void Write8(uint32_t address, uint32_t value);
  static void Write16(uint32_t address, uint32_t value);

  // State, for the tests.
  const uint8_t* GetCode() const { return code_; }
  const uint8_t* GetWork() const { return work_; }
  uint32_t GetCommand() const { return command_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssMSM6295* GetOki() const { return oki_; }
  ssTimer* GetTickTimer() const { return tick_; }

 private:
  Truxton2Driver();

  void PlantProgram();
  void Post(uint32_t value);

  static inline Truxton2Driver* instance_ = nullptr;

  ssYM2151* opm_;
  ssMSM6295* oki_;
  ssTimer* tick_;
  uint8_t flag_ = 0;
  uint32_t command_ = 0;
  uint8_t code_[kCodeSize] = {};
  uint8_t work_[kWorkSize] = {};
  uint8_t pcm_[kPcmSize] = {};
};
