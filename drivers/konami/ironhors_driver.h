// Konami Iron Horse: a Z80 at 3.072 MHz with a YM2203 on I/O ports 0 and 1.
// Play puts the code in the latch at 0x8000 and raises INT, which stays up
// until the program reads the latch.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssYM2203;

class IronHorseDriver : public ssBoardDriver {
 public:
  static constexpr double kCpuClock = 3072000.0;
  static constexpr uint32_t kOpnClock = 3072000;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr uint16_t kLatch = 0x8000;  // image byte of the sound latch

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  const uint8_t* GetImage() const { return image_; }
  const uint8_t* GetPorts() const { return ports_; }
  ssYM2203* GetOpn() const { return opn_; }

  static uint32_t LatchRead(uint32_t address);
  static void IgnoreWrite(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

 private:
  IronHorseDriver();
  static inline IronHorseDriver* instance_ = nullptr;
  static inline int vector_ = 0xFF;

  ssYM2203* opn_ = nullptr;
  uint8_t image_[kImageSize] = {};
  uint8_t ports_[0x100] = {};
};
