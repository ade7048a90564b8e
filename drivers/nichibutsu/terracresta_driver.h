// Nichibutsu's Terra Cresta sound board: a Z80 at 4 MHz with a YM3526
// ("terracre") or a YM2203 ("terracra") and the two DACs, the latch and the
// 7680 Hz interrupt of the FM and DAC boards.
#pragma once
#include <cstdint>

#include "drivers/nichibutsu/nichibutsu_fmdac_board.h"

class ssDriverRegistry;
class ssYM2203;
class ssYM3526;

class TerraCrestaDriver : public NichibutsuFmDacBoard {
 public:
  static constexpr double kCpuClock = 4000000.0;
  static constexpr int kBootCycles = 4000000;
  static constexpr int kDefaultStop = 126;
  static constexpr int kIrqTimerId = 2;
  static constexpr int kS98TickId = 3;
  enum Variant { kOpl = 0, kOpn = 1 };

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  int GetVariant() const { return variant_; }
  int GetStopCode() const { return stop_code_; }
  ssYM3526* GetOpl() const { return opl_; }
  ssYM2203* GetOpn() const { return opn_; }

  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int Acknowledge(int line);

 private:
  explicit TerraCrestaDriver(int variant) : NichibutsuFmDacBoard(kCpuClock), variant_(variant) {}
  void MakeFmChip(ssIfDriverConfig* config, int opl_mix, int opn_mix);

  static inline TerraCrestaDriver* instance_ = nullptr;

  int variant_;
  int stop_code_ = kDefaultStop;
  ssYM3526* opl_ = nullptr;
  ssYM2203* opn_ = nullptr;
};
