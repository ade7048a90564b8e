// Konami's Ping-Pong: the game's own Z80 program at 3.072 MHz drives an
// SN76489. The driver replaces the program's start-up with a request loop of
// its own at 0x7E00: after the program's initialisation it polls a request
// flag the driver answers at 0xA4F0 (each poll ends the slice) and calls the
// program's sound routines at 0x1915 and 0x0C1B with the code from 0xA4F1.
// A 460 Hz interrupt, cleared by the program's write of 0xA600, paces the
// sound code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssSN76496;
class ssTimer;

class PingPongDriver : public ssBoardDriver {
 public:
  static constexpr double kCpuClock = 3072000.0;
  static constexpr uint32_t kPsgClock = 2304000;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr size_t kRamSize = 0x10000;  // indexed by address
  static constexpr int kIrqTimerId = 0;
  static constexpr double kIrqPeriod = 1.0 / 460.0;
  static constexpr uint16_t kRequestLoop = 0x7E00;
  static constexpr uint16_t kFlagPort = 0xA4F0;
  static constexpr uint16_t kCodePort = 0xA4F1;
  static constexpr uint16_t kPsgPort = 0xA400;
  static constexpr uint16_t kIrqClear = 0xA600;
  static constexpr uint8_t kFlagPlay = 1;
  static constexpr uint8_t kFlagStop = 2;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  const uint8_t* GetImage() const { return image_.get(); }
  const uint8_t* GetRam() const { return ram_.get(); }
  uint8_t GetFlag() const { return flag_; }
  uint8_t GetCode() const { return code_; }
  ssSN76496* GetPsg() const { return psg_; }

  // The I/O area 0xA000-0xAFFF.
  static uint32_t IoRead(uint32_t address);
  static void IoWrite(uint32_t address, uint32_t value);
  static int AcknowledgeIrq(int line);

 private:
  PingPongDriver();
  // The jump to the request loop, the loop itself and the cuts into the
  // program's start-up.
  void PatchProgram();
  static inline PingPongDriver* instance_ = nullptr;

  uint8_t flag_ = 0;
  uint8_t code_ = 0;
  int vector_ = 0xFF;
  ssSN76496* psg_ = nullptr;
  ssTimer* irq_timer_ = nullptr;
  std::unique_ptr<uint8_t[]> image_;
  std::unique_ptr<uint8_t[]> ram_;
};
