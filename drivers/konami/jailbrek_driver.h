// Konami Jail Break: the game's 6809 program at 1.536 MHz, which drives an
// SN76489A and a VLM5030 itself. A boot program of the driver's own over
// the game's start-up initialises the sound code, arms the sound NMI with
// 0x0B at 0x2044 and idles on a write that ends the slice; a 500 Hz timer
// gives the NMI once it is armed, and requests go through two RAM bytes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssSN76496;
class ssTimer;
class ssVLM5030;

class JailBreakDriver : public ssBoardDriver {
 public:
  static constexpr double kCpuClock = 1536000.0;
  static constexpr uint32_t kPsgClock = 1536000;
  static constexpr uint32_t kSpeechClock = 3579545;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr size_t kSpeechSize = 0x4000;
  static constexpr int kBootCycles = 1000;
  static constexpr int kNmiTimerId = 1;
  static constexpr double kNmiPeriod = 0.002;
  static constexpr uint16_t kBootPatch = 0x81A6;
  static constexpr uint16_t kNmiArm = 0x2044;  // bit 0 set: the sound NMI runs
  static constexpr uint16_t kCodeCell = 0x16CA;
  static constexpr uint16_t kCodeFlag = 0x16CB;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  const uint8_t* GetImage() const { return image_; }
  const uint8_t* GetSpeechRom() const { return speech_rom_; }
  ssVLM5030* GetSpeech() const { return speech_; }

  // The 0x2000-0x7FFF handlers: the page (address >> 8) picks the action.
  static uint32_t PageRead(uint32_t address);
  static void PageWrite(uint32_t address, uint32_t value);
  static int AcknowledgeIrq(int line);

 private:
  JailBreakDriver() : ssBoardDriver(kCpuClock) {}
  static inline JailBreakDriver* instance_ = nullptr;
  // The boot program over the game's start-up, and the second program
  // version's call address and speech ROM halves.
  void PatchProgram();

  ssSN76496* psg_ = nullptr;
  ssVLM5030* speech_ = nullptr;
  ssTimer* nmi_timer_ = nullptr;
  uint8_t image_[kImageSize] = {};
  uint8_t speech_rom_[kSpeechSize] = {};
};
