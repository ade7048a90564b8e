// Banpresto Ultra Toukon Densetsu sound board: a Z80 at 4 MHz with a
// YM3438 on its ports and a Seta X1-010 at F000h-FFFFh, whose registers the
// program reads back. The YM3438's timers reach the NMI through an enable
// bit on port 80h, and its timer A runs slower than programmed: the board
// lowers the high byte of the period by 16. The code arrives at port C0h
// with an IRQ pulse.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2612;
class ssX1_010;

class UtoukonDriver : public ssBoardDriver {
 public:
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kFmClock = 8000000;
  static constexpr uint32_t kX1Clock = 16000000;
  static constexpr size_t kCodeSize = 0x10000;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr size_t kPcmSize = 0x100000;
  static constexpr uint8_t kCodePort = 0xC0;
  static constexpr uint8_t kNmiEnablePort = 0x80;
  static constexpr uint8_t kNmiEnableBit = 0x20;
  static constexpr uint8_t kTimerAHigh = 0x24;
  static constexpr uint8_t kTimerAAdjust = 16;
  static constexpr int kBootCycles = 10000;

  SS_BOARD_FACTORY_DECL;
  static UtoukonDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  ssYM2612* GetOpn2() const { return opn2_; }
  ssX1_010* GetX1() const { return x1_; }
  bool NmiEnabled() const { return nmi_enabled_; }
  const uint8_t* GetCode() const { return code_.get(); }
  const uint8_t* GetImage() const { return image_.get(); }
  const uint8_t* GetPcm() const { return pcm_.get(); }

 private:
  UtoukonDriver();

  static inline UtoukonDriver* instance_ = nullptr;

  ssYM2612* opn2_ = nullptr;
  ssX1_010* x1_ = nullptr;
  bool nmi_enabled_ = true;
  uint8_t register_latch_ = 0;
  int vector_ = 0xFF;
  uint8_t ports_[256] = {};
  std::unique_ptr<uint8_t[]> code_{new uint8_t[kCodeSize]()};
  std::unique_ptr<uint8_t[]> image_{new uint8_t[kImageSize]()};
  std::unique_ptr<uint8_t[]> pcm_{new uint8_t[kPcmSize]()};
};
