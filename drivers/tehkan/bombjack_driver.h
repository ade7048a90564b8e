// Tehkan Bomb Jack, Pinball Action and Au: a Z80 with three AY-3-8910s (one
// on Au) on I/O ports and a command latch that reads once. A 60 Hz timer
// gives NMIs (120 Hz IRQs with vector 2 on Pinball Action, whose Play also
// interrupts, with vector 0).
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/tehkan/tehkan_board.h"

class ssAY8910;
class ssDriverRegistry;
class ssMemoryDump;
class ssTimer;

class BombjackDriver : public TehkanPsgBoard<BombjackDriver> {
 public:
  enum Variant : int { kBombjack = 0, kPbaction = 1, kAu = 2 };

  struct Board {
    const char* title;
    const char* chips;
    int psg_count;
    int psg_mix;
    uint16_t latch;
    uint8_t psg_ports[3];  // register-select port of each AY (data at port + 1)
    uint16_t view;         // the memory view's start in the image
    double timer_period;
    // The map: opcodes from 0 to `fetch_end`, reads from 0 to `read_end`,
    // RAM from `ram_start` to `read_end`; the latch takes writes or not.
    uint16_t fetch_end;
    uint16_t read_end;
    uint16_t ram_start;
    bool latch_writes;
  };
  static constexpr Board kBoards[] = {
      {"BOMB JACK", "AY-3-8910 x3", 3, 40, 0x6000, {0x00, 0x10, 0x80}, 0x2000, 1.0 / 60, 0xFFFF, 0x43FF, 0x2000, true},
      {"PINBALL ACTION", "AY-3-8910 x3", 3, 80, 0x8000, {0x10, 0x20, 0x30}, 0x4000, 1.0 / 120, 0xFFFF, 0xFFFF, 0x4000,
       true},
      {"AU", "AY-3-8910", 1, 104, 0x3000, {0x01, 0, 0}, 0x2000, 1.0 / 60, 0x0FFF, 0x23FF, 0x2000, false},
  };
  static constexpr uint32_t kClock = 3000000;
  static constexpr uint32_t kAuClock = 3072000;
  static constexpr int kTimerVector = 2;
  static constexpr int kPlayVector = 0;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;

  static uint32_t LatchRead(uint32_t address);

  // State, for tests.
  int GetVariant() const { return variant_; }
  ssAY8910* GetPsg(int n) const { return psg_[n]; }
  ssTimer* GetTimer() const { return timer_; }
  ssMemoryDump* GetView() const { return view_; }
  uint32_t GetClock() const { return clock_; }
  int GetVector() const { return vector_; }

 private:
  friend class TehkanPsgBoard<BombjackDriver>;
  explicit BombjackDriver(int variant);
  uint8_t ReadPort(uint8_t port);
  void WritePort(uint8_t port, uint8_t value);

  int variant_;
  const Board& board_;
  uint32_t clock_ = kClock;
};
