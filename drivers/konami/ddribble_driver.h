// Konami Double Dribble: a 6809 at 1.536 MHz sharing RAM with the main
// processor, a YM2203 whose SSG port A drives a VLM5030 (and picks its half
// of the speech ROM) and whose port B reads a step counter. Requests go
// into the shared RAM; the board gives no sound interrupt.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssVLM5030;
class ssYM2203;

class DoubleDribbleDriver : public ssBoardDriver {
 public:
  static constexpr double kCpuClock = 1536000.0;
  static constexpr uint32_t kOpnClock = 3580000;
  static constexpr uint32_t kSpeechClock = 3580000;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr size_t kSpeechSize = 0x20000;
  static constexpr size_t kSpeechWindow = 0x10000;  // what the VLM5030 addresses
  static constexpr int kOpnTimerA = 2;
  static constexpr int kOpnTimerB = 3;
  // Codes below 256 go to 0x0000 with 0x0001 set, the others to 0x0003
  // with 0x0002 set.
  static constexpr uint16_t kCodeCell = 0x0000;
  static constexpr uint16_t kCodeFlag = 0x0001;
  static constexpr uint16_t kHighFlag = 0x0002;
  static constexpr uint16_t kHighCell = 0x0003;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  const uint8_t* GetImage() const { return image_; }
  const uint8_t* GetSpeechRom() const { return speech_rom_; }
  ssYM2203* GetOpn() const { return opn_; }
  ssVLM5030* GetSpeech() const { return speech_; }
  // Where the VLM5030's speech memory starts in the speech ROM.
  size_t GetSpeechBase() const { return speech_base_; }
  static int GetStepCounter() { return step_counter_; }

  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  static int AcknowledgeIrq(int line);
  // The YM2203's SSG ports: B reads the step counter, A drives the VLM5030.
  static uint8_t SsgPortB();
  static void SsgPortA(uint8_t data);

 private:
  DoubleDribbleDriver();
  static inline DoubleDribbleDriver* instance_ = nullptr;
  // Kept across titles: each read of port B moves it on from where the
  // last one left it.
  static inline int step_counter_ = 0;
  uint8_t Read(uint16_t a);
  void Write(uint16_t a, uint8_t v);

  ssYM2203* opn_ = nullptr;
  ssVLM5030* speech_ = nullptr;
  size_t speech_base_ = 0;
  uint8_t image_[kImageSize] = {};
  uint8_t speech_rom_[kSpeechSize] = {};
};
