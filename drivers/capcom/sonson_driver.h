// Capcom Son Son sound board: a Motorola 6809 at 1.5 MHz (12 MHz / 8) with
// two AY-3-8910 at the same clock. The code arrives in a latch at 0xA000
// announced by a FIRQ pulse; a 240 Hz timer pulses the IRQ. The whole
// address space is memory, with the sound ROM at 0xE000-0xFFFF.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssAY8910;
class ssTimer;
class ssMemoryDump;

class SonsonDriver : public ssBoardDriver {
 public:
  static constexpr int kImageSize = 0x10000;
  static constexpr double kClockBase = 12000000.0;
  static constexpr double kCpuClock = kClockBase / 8;
  static constexpr uint32_t kPsgClock = 1500000;
  static constexpr double kIrqRate = 240.0;
  static constexpr uint16_t kLatch = 0xA000;
  static constexpr uint16_t kRomStart = 0xE000;
  static constexpr uint32_t kViewSize = 512;  // register view: RAM 0x0000-0x01FF
  static constexpr int kLineCount = 2;         // 0 IRQ, 1 FIRQ

  SS_BOARD_FACTORY_DECL;
  static SonsonDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t LatchRead(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  static int AcknowledgeIrq(int line);

  const uint8_t* GetImage() const { return image_; }
  int GetRecordedLine(int line) const { return line_state_[line & 1]; }
  ssAY8910* GetPsgA() const { return psg_a_; }
  ssAY8910* GetPsgB() const { return psg_b_; }

 private:
  SonsonDriver();
  void PulseLine(int line);

  static inline SonsonDriver* instance_ = nullptr;

  ssAY8910* psg_a_ = nullptr;  // written at 0x4000-0x4001
  ssAY8910* psg_b_ = nullptr;  // written at 0x2000-0x2001
  ssTimer* timer_ = nullptr;
  ssMemoryDump* view_ = nullptr;
  int32_t line_state_[kLineCount] = {};  // what the driver last gave each line
  uint8_t image_[kImageSize] = {};
};
