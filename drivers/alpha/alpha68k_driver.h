// Alpha Denshi's 68K-II system sound board: a Z80 at 7.159090 MHz with a
// banked 512 KB code ROM, a YM2203, a YM2413 and an 8-bit DAC. The main
// processor leaves the sound code in port 0, which the program polls and
// clears by writing the port; a 7.5 kHz board timer pulses the NMI for the
// DAC and the YM2203's timers drive the maskable interrupt.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssDAC;
class ssDriverRegistry;
class ssTimer;
class ssYM2203;
class ssYM2413;

class Alpha68kDriver : public ssBoardDriver {
 public:
  static constexpr double kCpuClock = 7159090.0;
  static constexpr uint32_t kOpnClock = 3000000;
  static constexpr uint32_t kOpllClock = 3579545;
  static constexpr double kNmiPeriod = 0.00013333333333333334;  // 1/7500 s
  static constexpr uint32_t kCodeSize = 0x80000;
  static constexpr uint32_t kBankSize = 0x4000;
  static constexpr int kBanks = kCodeSize / kBankSize;  // 32
  static constexpr int kStartBank = 2;
  static constexpr int kBootCycles = 7159090;  // one second
  static constexpr uint8_t kStartCode = 0xA0;
  static constexpr uint8_t kStopCode = 0x10;

  SS_BOARD_FACTORY_DECL;
  static Alpha68kDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  int GetBank() const { return bank_; }
  const uint8_t* GetPorts() const { return ports_; }
  ssYM2203* GetOpn() const { return opn_; }
  ssYM2413* GetOpll() const { return opll_; }
  ssDAC* GetDac() const { return dac_; }

 private:
  Alpha68kDriver();
  // Maps 0xC000-0xFFFF to a 16 KB bank of the code region; a number past
  // the 32 banks there are wraps into them.
  void SelectBank(uint8_t value);
  static uint8_t ReadSoundCode();

  static inline Alpha68kDriver* instance_ = nullptr;

  int bank_ = kStartBank;
  ssYM2203* opn_;
  ssYM2413* opll_;
  ssDAC* dac_;
  ssTimer* nmi_timer_;
  std::unique_ptr<uint8_t[]> code_;
  uint8_t ram_[0x800] = {};
  uint8_t ports_[256] = {};
};
