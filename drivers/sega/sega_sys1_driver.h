// Sega System 1 sound board (and Super Locomotive, Star Jacker, Gardia): a
// Z80 at 4 MHz with two SN76489A written at 0xA000 and 0xC000. The code
// arrives by NMI in a latch read at 0xE000 (and its mirror 0xFFFF); a
// 240 Hz pulse on line 0 paces the program. The variant picks the two chip
// clocks and the title.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssMemoryDump;
class ssSN76496;
class ssTimer;

class SegaSys1Driver : public ssBoardDriver {
 public:
  enum Variant { kSystem1 = 0, kSuprloco = 1, kStarjack = 2, kGardia = 3 };

  static constexpr int kImageSize = 0x10000;
  static constexpr uint16_t kRamStart = 0x8000;
  static constexpr int kRamSize = 0x800;
  static constexpr uint16_t kRamMirror = 0x8800;
  static constexpr uint16_t kPsg1Address = 0xA000;
  static constexpr uint16_t kPsg2Address = 0xC000;
  static constexpr uint16_t kLatchAddress = 0xE000;
  static constexpr uint16_t kLatchMirror = 0xFFFF;
  static constexpr int kViewSize = 512;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr int kBootCycles = 50000;
  static constexpr int kTickTimerId = 1;
  static constexpr double kTickPeriod = 1.0 / 240;

  // A variant's title and its two chip clocks.
  struct VariantSpec {
    const char* title;
    uint32_t psg1_clock;
    uint32_t psg2_clock;
  };
  static const VariantSpec& Spec(int variant);

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t LatchRead(uint32_t address);
  static void Psg1Write(uint32_t address, uint32_t value);
  static void Psg2Write(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  // State, for the tests.
  int GetVariant() const { return variant_; }
  uint8_t GetLatch() const { return latch_; }
  const uint8_t* GetImage() const { return image_; }
  ssSN76496* GetPsg(int i) const { return psg_[i & 1]; }
  ssMemoryDump* GetView() const { return view_; }
  ssTimer* GetTick() const { return tick_; }

 private:
  explicit SegaSys1Driver(int variant);

  static inline SegaSys1Driver* instance_ = nullptr;

  int variant_;
  uint8_t latch_ = 0;
  ssSN76496* psg_[2] = {};
  ssTimer* tick_ = nullptr;
  ssMemoryDump* view_ = nullptr;
  uint8_t image_[kImageSize] = {};
  uint8_t ports_[256] = {};
};
