// What the Nichibutsu FM and DAC sound boards (Terra Cresta, Crazy Climber
// 2) share: a Z80 with one Yamaha FM chip on ports 0-1, two 8-bit DACs on
// ports 2 and 3, a sound latch on port 6 that the main processor fills with
// code x 2 + 1 and that clears when read, port 4 reading 0, and a 7680 Hz
// timer pulsing the Z80's line 0 with vector 0x80. The FM chip's writes can
// go to an S98 log; its interrupt is not wired to the Z80.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class S98Writer;
class ssDAC;
class ssTimer;

class NichibutsuFmDacBoard : public ssBoardDriver {
 public:
  static constexpr int kImageSize = 0x10000;
  static constexpr int kFmClock = 4000000;
  static constexpr int kLatchPort = 6;
  static constexpr int kZeroPort = 4;
  static constexpr double kIrqPeriod = 1.0 / 7680.0;
  static constexpr uint8_t kIrqVector = 0x80;

  ~NichibutsuFmDacBoard() override;  // where the log's type is complete


  // State, for the tests.
  const uint8_t* GetImage() const { return image_; }
  uint8_t GetLatch() const { return ports_[kLatchPort]; }
  uint8_t GetVector() const { return vector_; }
  ssDAC* GetDac(int n) const { return dac_[n & 1]; }
  ssTimer* GetIrqTimer() const { return irq_timer_; }
  S98Writer* GetLog() const { return s98_.get(); }

 protected:
  // `cpu_clock`: the Z80's clock for the standard Update.
  explicit NichibutsuFmDacBoard(double cpu_clock);

  // The latch byte the main processor writes for a code.
  static uint8_t LatchByte(int code) { return static_cast<uint8_t>(code * 2 + 1); }
  // The DACs initialised at `level` and added to the mixer.
  void AddDacs(int level);
  // The 7680 Hz interrupt timer under `id`, first due one period from now.
  void MakeIrqTimer(int id);
  // The timer's interrupt: vector 0x80 and a pulse on line 0.
  void PulseIrq();
  // With `s98enable` set: a log of the FM chip as S98 device `type`.
  void OpenLog(ssIfDriverConfig* config, int tick_id, int type, const char* fallback_name);
  void CloseLog();
  // The shared port reads: the latch (cleared by the read) and port 4;
  // `other` for every other port.
  uint8_t ReadPort(int port, uint8_t other);
  // Every write goes to the port shadow; ports 2 and 3 feed the DACs.
  void WritePort(int port, uint8_t value);
  // An FM write logged when a log is open.
  void LogFm(int port, uint8_t value);

  ssDAC* dac_[2] = {};
  ssTimer* irq_timer_ = nullptr;
  std::unique_ptr<S98Writer> s98_;
  uint8_t vector_ = 0xFF;
  uint8_t image_[kImageSize] = {};
  uint8_t ports_[256] = {};
};
