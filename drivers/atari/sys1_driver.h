// Atari System 1, System 2 and Gauntlet sound boards: a 6502 at
// 1,789,772.5 Hz with a YM2151, one POKEY (two on System 2, panned left and
// right) and a TMS5220. The three boards differ in their I/O maps, in how
// the speech chip is strobed and clocked (System 1 through the ports of an
// interface chip) and in where the latch-full bit lives. The YM2151's
// writes can be logged to an S98 file.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/atari/atari_board.h"

class S98Writer;
class ssDriverRegistry;
class ssPokey;
class ssTMS5220;
class ssTimer;
class ssYM2151;

class AtariSys1Driver : public AtariBoardOf<AtariSys1Driver> {
 public:
  enum Variant : int { kSystem1 = 0, kSystem2 = 1, kGauntlet = 2 };
  static constexpr size_t kImageSize = 0x10000;
  static constexpr double kTimerPeriod = 0.004005;
  static constexpr int kBootCycles = 7000000;
  static constexpr int kTimerId = 4;
  static constexpr int kS98TimerId = 5;

  SS_BOARD_FACTORY_DECL;

  ~AtariSys1Driver() override;
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // The board bus at 0x1000-0x3FFF (BusRead and BusWrite).
  uint8_t Read(uint16_t address);
  void Write(uint16_t address, uint8_t data);

  // State, for the tests.
  int GetVariant() const { return variant_; }
  uint8_t GetStatus() const { return status_; }
  uint8_t GetLatch() const { return latch_; }
  uint8_t GetPort(int n) const { return n == 0 ? port_a_ : port_b_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssPokey* GetPokey(int n) const { return pokey_[n & 1]; }
  ssTMS5220* GetTms() const { return tms_; }
  S98Writer* GetLog() const { return log_; }
  ssTimer* GetTimer() const { return timer_; }

 private:
  friend class AtariBoardOf<AtariSys1Driver>;
  explicit AtariSys1Driver(int variant);
  uint8_t TakeLatch();
  void WriteOpm(uint16_t address, uint8_t data);
  uint8_t ReadOpm(uint16_t address);
  uint8_t ReadSystem1(uint16_t address);
  void WriteSystem1(uint16_t address, uint8_t data);
  uint8_t ReadInterface(int reg);
  void WriteInterface(int reg, uint8_t data);
  uint8_t ReadSystem2(uint16_t address);
  void WriteSystem2(uint16_t address, uint8_t data);
  uint8_t ReadGauntlet(uint16_t address);
  void WriteGauntlet(uint16_t address, uint8_t data);

  int variant_;
  ssTimer* timer_ = nullptr;
  ssYM2151* opm_ = nullptr;
  ssPokey* pokey_[2] = {};
  ssTMS5220* tms_ = nullptr;
  S98Writer* log_ = nullptr;
  uint8_t latch_ = 0;
  uint8_t status_;
  uint8_t full_mask_;
  uint8_t speech_latch_ = 0;
  uint8_t strobe_armed_ = 1;     // System 2
  uint8_t last_control_ = 0x80;  // Gauntlet
  // System 1's interface chip.
  uint8_t port_a_ = 0;
  uint8_t port_b_ = 0;
  uint8_t direction_a_ = 0xFF;
  uint8_t direction_b_ = 0xFF;
  uint8_t interface_regs_[16];
  uint8_t image_[kImageSize] = {};
  uint8_t ram_[kImageSize];
};
