// Konami Yie Ar Kung-Fu: the game's own 6809 program at 1.152 MHz, which
// drives an SN76489A and a VLM5030 itself (inputs read idle). The program
// enables its 60 Hz interrupt and 500 Hz NMI through 0x4000; a request goes
// into its work RAM (code at 0x5607, flag at 0x5608), where its sound code
// picks it up.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssSN76496;
class ssTimer;
class ssVLM5030;

class YieArDriver : public ssBoardDriver {
 public:
  static constexpr double kCpuClock = 1152000.0;
  static constexpr uint32_t kPsgClock = 1536000;
  static constexpr uint32_t kSpeechClock = 3579545;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr size_t kRamSize = 0x1000;  // 0x5000-0x5FFF
  static constexpr uint16_t kRamStart = 0x5000;
  static constexpr size_t kSpeechSize = 0x2000;
  static constexpr int kBootCycles = 4608000;  // four seconds
  static constexpr int kIrqTimerId = 1;
  static constexpr double kIrqPeriod = 1.0 / 60.0;
  static constexpr int kNmiTimerId = 2;
  static constexpr double kNmiPeriod = 0.002;
  static constexpr uint16_t kControl = 0x4000;  // bit 1 NMI enable, bit 2 IRQ enable
  static constexpr uint16_t kCodeCell = 0x5607;
  static constexpr uint16_t kCodeFlag = 0x5608;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  const uint8_t* GetImage() const { return image_; }
  const uint8_t* GetRam() const { return ram_; }
  const uint8_t* GetSpeechRom() const { return speech_rom_; }
  ssSN76496* GetPsg() const { return psg_; }
  ssVLM5030* GetSpeech() const { return speech_; }
  bool NmiEnabled() const { return nmi_enabled_; }
  bool IrqEnabled() const { return irq_enabled_; }

  // The I/O area 0x0000-0x4FFF.
  static uint32_t IoRead(uint32_t address);
  static void IoWrite(uint32_t address, uint32_t value);
  static int AcknowledgeIrq(int line);

 private:
  YieArDriver();
  static inline YieArDriver* instance_ = nullptr;

  bool nmi_enabled_ = false;
  bool irq_enabled_ = false;
  ssSN76496* psg_ = nullptr;
  ssVLM5030* speech_ = nullptr;
  ssTimer* irq_timer_ = nullptr;
  ssTimer* nmi_timer_ = nullptr;
  uint8_t image_[kImageSize] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t speech_rom_[kSpeechSize] = {};
};
