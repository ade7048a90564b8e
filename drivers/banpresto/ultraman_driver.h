// Banpresto Ultraman and Dragon Ball Z sound boards: a Z80 at 4 MHz with a
// YM2151 at 4 MHz (whose timer interrupt drives the program) and an MSM6295.
// The code reaches the Z80 through a byte of its memory with an NMI; on
// Ultraman every code follows the stop code 0xF0 and two seconds of
// processor time.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2151;
class ssMSM6295;

class ULTRAMANDriver : public ssBoardDriver {
 public:
  enum Variant : int { kUltraman = 0, kDragonBallZ = 1 };
  static constexpr int kImageSize = 0x10000;
  static constexpr int kPcmSize = 0x40000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kOpmClock = 4000000;
  static constexpr uint32_t kOkiRate = 7939;
  static constexpr uint8_t kUltramanStop = 0xF0;
  static constexpr int kStopRunCycles = 8000000;  // two seconds after the stop code
  static constexpr uint16_t kUltramanLatch = 0xC000;
  static constexpr uint16_t kDbzLatch = 0xE000;  // low byte; 0xE001 high byte

  SS_BOARD_FACTORY_DECL;
  static ULTRAMANDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  int GetVariant() const { return variant_; }
  int32_t GetStopCode() const { return stop_code_; }
  const uint8_t* GetImage() const { return image_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssMSM6295* GetOki() const { return oki_; }

 private:
  explicit ULTRAMANDriver(int variant);

  static inline ULTRAMANDriver* instance_ = nullptr;

  int variant_;
  ssYM2151* opm_ = nullptr;
  ssMSM6295* oki_ = nullptr;
  int32_t stop_code_ = 0;
  int vector_ = 0xFF;
  uint8_t ports_[256] = {};
  uint8_t image_[kImageSize] = {};
  uint8_t pcm_[kPcmSize];
};
