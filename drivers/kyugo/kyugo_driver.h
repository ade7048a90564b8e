// Kyugo sound boards (Repulse, S.R.D. Mission, Flash Gal, Legend): a Z80 at
// 3.072 MHz with two AY-3-8910s on I/O ports and a 240 Hz interrupt. The
// request is a byte stored straight into the sound RAM; the four games
// differ only in where the RAM, the request byte and the chip ports lie.
#pragma once
#include <cstdint>

#include "cpu/env/cpu_info.h"
#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssAY8910;
class ssTimer;

class KyugoDriver : public Z80VectorBoard<KyugoDriver> {
 public:
  enum Variant : int { kRepulse = 0, kSrdMission = 1, kFlashGal = 2, kLegend = 3 };

  // What differs between the games.
  struct Board {
    const char* title;
    uint16_t ram_start;  // a 2 KB window of the sound RAM
    uint16_t request;    // the request byte inside it
    uint8_t psg1_address, psg1_data, psg1_read;
    uint8_t psg2_address, psg2_data;
  };
  static constexpr Board kBoards[] = {
      {"REPLUSE", 0xA000, 0xA023, 0x00, 0x01, 0x02, 0x40, 0x41},
      {"S.R.D. MISSION", 0x8000, 0x8023, 0x80, 0x81, 0x82, 0x84, 0x85},
      {"FLASH GAL", 0xE000, 0xE023, 0x40, 0x41, 0x42, 0x80, 0x81},
      {"LEGEND", 0xC000, 0xC023, 0x80, 0x81, 0x82, 0x84, 0x85},
  };
  static constexpr int kMemorySize = 0x10000;
  static constexpr uint16_t kRamWindow = 0x800;
  static constexpr double kCpuClock = 3072000.0;
  static constexpr uint32_t kPsgClock = 1536000;
  static constexpr double kIrqPeriod = 1.0 / 240;
  static constexpr int kIrqTimerId = 1;
  static constexpr int kRequestCycles = 3000;
  static constexpr int kStopCode = 255;

  SS_BOARD_FACTORY_DECL;
  static KyugoDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // The Z80's ports and acknowledge (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  using Z80VectorBoard::AcknowledgeIrq;

  // State, for tests.
  int GetVariant() const { return variant_; }
  const uint8_t* GetCode() const { return code_; }
  const uint8_t* GetRam() const { return ram_; }
  ssAY8910* GetPsg(int i) const { return psg_[i & 1]; }

 private:
  explicit KyugoDriver(int variant);
  uint8_t ReadPort(uint8_t port);
  void WritePort(uint8_t port, uint8_t value);

  int variant_;
  const Board& board_;
  ssAY8910* psg_[2] = {};
  ssTimer* irq_timer_ = nullptr;
  uint8_t ports_[256] = {};
  uint8_t code_[kMemorySize] = {};
  uint8_t ram_[kMemorySize] = {};
};
