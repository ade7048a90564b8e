// Data East 6502 sound boards with two AY-3-8910 (BurgerTime, Disco No.1,
// Zero Target, Counter Steer): a 6502 at 500 kHz running the board's
// program, the code in a latch whose reading clears the 6502's IRQ, and a
// periodic NMI that the program can switch off. Counter Steer adds an 8-bit
// DAC fed through the first PSG's port A register.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssAY8910;
class ssDAC;
class ssTimer;

class BurgerTimeDriver : public ssBoardDriver {
 public:
  enum Subtype : int { kBtime = 0, kDisco = 1, kZeroTarget = 2, kCounterSteer = 3 };
  static constexpr int kImageSize = 0x10000;
  static constexpr double kCpuClock = 500000.0;
  static constexpr uint32_t kPsgClock = 1500000;
  static constexpr double kNmiRate = 912.0;
  static constexpr double kZeroTargetNmiRate = 496.0;
  static constexpr int kBootCycles = 1000000;  // each of the two boot runs
  static constexpr uint8_t kDacRegister = 14;  // PSG 1 port A

  SS_BOARD_FACTORY_DECL;
  static BurgerTimeDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);

  int GetSubtype() const { return subtype_; }
  uint16_t GetLatchAddress() const { return subtype_ == kDisco ? 0x8000 : 0xA000; }
  uint8_t GetNmiEnable() const { return nmi_enable_; }
  const uint8_t* GetImage() const { return image_; }
  ssAY8910* GetPsg(int n) const { return psg_[n & 1]; }
  ssDAC* GetDac() const { return dac_; }
  ssTimer* GetTimer() const { return timer_; }

 private:
  explicit BurgerTimeDriver(int subtype);
  void MapMemory();
  void WritePsg(int n, int port, uint8_t value);

  static inline BurgerTimeDriver* instance_ = nullptr;

  int subtype_;
  ssTimer* timer_ = nullptr;
  ssAY8910* psg_[2] = {};
  ssDAC* dac_ = nullptr;  // Counter Steer
  uint8_t nmi_enable_ = 0;
  uint8_t psg1_register_ = 0;  // Counter Steer: PSG 1's selected register
  uint8_t image_[kImageSize] = {};
};
