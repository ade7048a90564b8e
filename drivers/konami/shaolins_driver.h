// Konami Shao-lin's Road: the game's own 6809 program, which drives two
// SN76489As from its NMI handler. After the reset the driver patches the
// main program so that it idles at 0xB8D0 while a 480 Hz NMI runs the
// sound; a request goes into its work RAM (code at 0x2830, flag at 0x2831).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssSN76496;
class ssTimer;

class ShaolinsDriver : public ssBoardDriver {
 public:
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kPsg1Clock = 1536000;
  static constexpr uint32_t kPsg2Clock = 3072000;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr size_t kRamSize = 0x10000;  // indexed by address
  static constexpr int kBootCycles = 1250000;
  static constexpr int kNmiTimerId = 1;
  static constexpr double kNmiPeriod = 1.0 / 480.0;
  static constexpr uint16_t kCodeCell = 0x2830;
  static constexpr uint16_t kCodeFlag = 0x2831;
  static constexpr uint16_t kIdleLoop = 0xB8D0;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  const uint8_t* GetImage() const { return image_.get(); }
  const uint8_t* GetRam() const { return ram_.get(); }
  ssSN76496* GetPsg(int index) const { return psg_[index & 1]; }

  // The chip area 0x0000-0x04FF takes writes only; 0x0500-0x07FF reads 0xFF.
  static void ChipWrite(uint32_t address, uint32_t value);
  static uint32_t OpenBusRead(uint32_t address);
  static void IgnoreWrite(uint32_t address, uint32_t value);
  static int AcknowledgeIrq(int line);

 private:
  ShaolinsDriver();
  // The main program's idle loop over its own (0xB8C4-0xB8D4).
  void PatchProgram();
  static inline ShaolinsDriver* instance_ = nullptr;

  ssSN76496* psg_[2] = {};
  ssTimer* nmi_timer_ = nullptr;
  std::unique_ptr<uint8_t[]> image_;
  std::unique_ptr<uint8_t[]> ram_;
};
