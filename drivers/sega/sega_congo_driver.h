// Congo Bongo's sound board, and the boards of its design: a Z80 at 4 MHz
// reads the code from a latch window and writes two SN76489A through
// memory windows; a timer holds the interrupt line until the Z80 takes it.
// Update rounds the cycle count. Play only sets the latch; Stop plays 0xFF
// under an interrupt and leaves the idle value 0x30.
//
// The layout (windows, clocks, timer, title) is the one thing the boards of
// this design differ in, besides Play and Stop (see SindBadDriver).
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssSN76496;
class ssTimer;

class CongoDriver : public ssBoardDriver {
 public:
  static constexpr int kAreaSize = 0x10000;
  static constexpr uint16_t kCodeEnd = 0x1FFF;
  static constexpr uint16_t kWindowSize = 0x2000;  // each latch and chip window
  static constexpr uint16_t kRamSize = 0x800;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kPsg1Clock = 4000000;
  static constexpr int kRunCycles = 2000000;  // the boot run and Stop's run
  static constexpr uint8_t kIdleLatch = 0x30;
  static constexpr uint8_t kStopLatch = 0xFF;
  static constexpr int kTickTimerId = 1;

  struct Layout {
    const char* title;
    double tick_period;
    uint32_t psg2_clock;
    uint16_t ram_start;
    uint16_t read_from;   // the read handler covers read_from-0xFFFF
    uint16_t latch_from;  // the latch window
    uint16_t write_from;  // the write handler covers write_from-0xFFFF
    uint16_t psg1_from;
    uint16_t psg2_from;
    bool reverse_bits;    // chip bytes are written with their bit order reversed
    bool boot_latch;      // the latch holds the idle value for the boot run
  };
  static const Layout kCongoLayout;

  SS_BOARD_FACTORY_DECL;

  ~CongoDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);

  // State, for the tests.
  const Layout& GetLayout() const { return layout_; }
  uint8_t GetLatch() const { return latch_; }
  const uint8_t* GetProgram() const { return program_; }
  const uint8_t* GetRam() const { return ram_; }
  ssSN76496* GetPsg(int i) const { return psg_[i & 1]; }
  ssTimer* GetTick() const { return tick_; }

 protected:
  explicit CongoDriver(const Layout& layout);
  void SetLatch(int code) { latch_ = static_cast<uint8_t>(code); }

 private:
  static int AcknowledgeIrq(int line);

  static inline CongoDriver* instance_ = nullptr;
  // The board whose map is installed: the handlers' target.
  static inline CongoDriver* mapped_ = nullptr;

  const Layout& layout_;
  uint8_t latch_ = 0;
  ssSN76496* psg_[2] = {};
  ssTimer* tick_ = nullptr;
  uint8_t program_[kAreaSize] = {};
  uint8_t ram_[kAreaSize] = {};
};
