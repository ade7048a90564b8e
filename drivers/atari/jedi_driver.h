// Return of the Jedi sound board: a 6502 at 1,512,000 Hz with four POKEYs
// and a TMS5220. The latch is a byte of the processor's memory image with a
// latch-full status bit; a 240 Hz square wave drives the interrupt line;
// the speech chip takes its bytes through a data latch and a two-address
// strobe. Open ends with the latch values of the program's start-up
// handshake.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/atari/atari_board.h"

class ssDriverRegistry;
class ssPokey;
class ssTMS5220;
class ssTimer;

class JediDriver : public AtariBoardOf<JediDriver> {
 public:
  static constexpr size_t kImageSize = 0x10000;
  static constexpr double kCpuClock = 1512000.0;
  static constexpr uint32_t kPokeyClock = 1512000;
  static constexpr uint32_t kTmsClock = 672000;
  static constexpr double kTimerPeriod = 1.0 / 480;
  static constexpr int kTimerId = 0;
  static constexpr uint16_t kLatch = 0x1800;
  static constexpr int kLongCodeCycles = 1000000;
  static constexpr int kPokeys = 4;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // The board bus at 0x0800-0x1FFF (BusRead and BusWrite).
  uint8_t Read(uint16_t address);
  void Write(uint16_t address, uint8_t data);

  // State, for the tests.
  uint8_t GetStatus() const { return status_; }
  uint8_t GetIrqPhase() const { return irq_phase_; }
  const uint8_t* GetImage() const { return image_; }
  ssPokey* GetPokey(int n) const { return pokey_[n & 3]; }
  ssTMS5220* GetTms() const { return tms_; }
  ssTimer* GetTimer() const { return timer_; }

 private:
  friend class AtariBoardOf<JediDriver>;
  explicit JediDriver(int variant);
  void Latch(uint8_t value);

  ssTimer* timer_ = nullptr;
  ssPokey* pokey_[kPokeys] = {};
  ssTMS5220* tms_ = nullptr;
  uint8_t irq_phase_ = 0;
  uint8_t status_ = 0;
  uint8_t speech_latch_ = 0;
  uint8_t strobe_ = 0;
  uint8_t image_[kImageSize] = {};
};
