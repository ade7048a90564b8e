// Konami Time Pilot, Roc'n Rope, Pooyan, Frogger, Scramble, Video Hustler
// and Loco-Motion: a Z80 with one or two AY-3-8910s. The code waits on an AY
// port A read by the sound program's interrupt handler; port B gives a timer
// taken from the Z80's own cycle count. On four boards codes of 0x80 and up
// expand into short sequences of codes read one after another.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssAY8910;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;

class TimePilotDriver : public ssBoardDriver {
 public:
  enum Variant : int {
    kTimePilot = 0,
    kRocnRope = 1,
    kPooyan = 2,
    kFrogger = 3,
    kScramble = 4,
    kHustler = 5,
    kLocomotion = 6,
  };
  static constexpr double kCpuClock = 1789772.5;
  static constexpr uint32_t kPsgClock = 1789772;
  static constexpr uint32_t kPsgClockFrogger = 1789750;  // frogger, hustler, scramble
  static constexpr int kImageSize = 0x10000;
  static constexpr int kPaceId = 0;
  static constexpr double kPacePeriod = 1.0 / 2800.0;
  static constexpr int kSequenceEntry = 16;

  SS_BOARD_FACTORY_DECL;

  // Port B's timers from the elapsed cycle count.
  static uint8_t TableTimer(uint64_t cycles);
  static uint8_t BitPatternTimer(uint64_t cycles);

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  int GetVariant() const { return variant_; }
  uint8_t GetLatch() const { return latch_; }
  bool InSequence() const { return sequence_ != nullptr; }
  ssAY8910* GetPsg(int index) const { return psg_[index & 1]; }
  const uint8_t* GetImage() const { return image_; }

  // Port A of the code's AY (the sound program's read).
  static uint8_t PlainLatchRead();
  static uint8_t SequenceRead();

 private:
  explicit TimePilotDriver(int variant);
  static inline TimePilotDriver* instance_ = nullptr;

  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);
  static void IgnoreWrite(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static uint8_t TableTimerRead();
  static uint8_t BitPatternTimerRead();
  static int AcknowledgeIrq(int line);
  void MapMemory();
  void CreatePsgs(int psg1_mix, int psg2_mix);

  int variant_;
  uint8_t latch_ = 0;
  const uint8_t* sequence_ = nullptr;  // the next byte of a code sequence
  int vector_ = 0xFF;
  ssAY8910* psg_[2] = {};
  ssTimer* pace_ = nullptr;
  uint8_t image_[kImageSize] = {};
  uint8_t ports_[256] = {};
};
