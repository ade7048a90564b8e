// Capcom boards of the mid-1980s with a Z80 and two YM2203 whose sound
// program polls a latch byte in its own RAM: Commando, Side Arms, and the
// generic "opn2" row (Ghosts'n Goblins, Gun Smoke ...). The whole 64 KB
// address space is one image; the chips sit in a handler window whose place
// depends on the board. A fixed 240 Hz timer is the only interrupt source.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2203;
class ssTimer;

class CapcomDriver : public ssBoardDriver {
 public:
  enum Variant : int { kOpn2 = 1, kSideArms = 2, kCommando = 3 };
  static constexpr int kImageSize = 0x10000;
  static constexpr int kIrqTimerId = 5;

  struct Board {
    const char* title;
    double cpu_clock;
    uint32_t opn_clock;
    uint16_t window_start;
    uint16_t window_end;
    uint16_t latch;
    int stop_code;
  };

  SS_BOARD_FACTORY_DECL;
  static CapcomDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t WindowRead(uint32_t address);
  static void WindowWrite(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  int GetVariant() const { return variant_; }
  const Board& GetBoard() const;
  const uint8_t* GetImage() const { return image_; }
  const uint8_t* GetPorts() const { return ports_; }
  ssYM2203* GetOpn(int n) const { return opn_[n & 1]; }
  ssTimer* GetTimer() const { return timer_; }
  int GetStopCode() const { return stop_code_; }
  int GetLine(int line) const { return cpu_.GetLine(line); }

 private:
  explicit CapcomDriver(int variant);

  static inline CapcomDriver* instance_ = nullptr;

  int variant_;
  ssYM2203* opn_[2] = {};
  ssTimer* timer_ = nullptr;
  int stop_code_ = 0;
  uint8_t image_[kImageSize] = {};
  uint8_t ports_[256] = {};
};
