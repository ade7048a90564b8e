// Konami Blades of Steel: a 6809 at 2 MHz with a YM2203 and a uPD7759 whose
// sample number comes from the YM2203's SSG port A and whose bank from port
// B. A 60 Hz timer holds the IRQ until the 6809 takes it; Play puts the code
// at 0x6000, clears the program's IRQ mask and asserts the IRQ for 500
// cycles, then leaves 2 in the cell.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "drivers/konami/konami_board_base.h"

class ssDriverRegistry;
class ssTimer;
class ssYM2203;
class ssuPD7759;

class BladesOfSteelDriver : public ssKonamiBoard<BladesOfSteelDriver, 0, ssKonamiAck::kRemembered> {
 public:
  static constexpr double kCpuClock = 2000000.0;
  static constexpr uint32_t kOpnClock = 3579545;
  static constexpr uint32_t kUpd7759Clock = 640000;
  static constexpr int kBootCycles = 400000;
  static constexpr int kPlayCycles = 500;
  static constexpr size_t kPcmSize = 0xC0000;
  static constexpr uint16_t kCodeCell = 0x6000;
  // What the cell holds once Play has run.
  static constexpr uint8_t kCellAfterPlay = 2;
  static constexpr int kIrqTimerId = 1;
  static constexpr double kIrqPeriod = 1.0 / 60.0;
  static constexpr int kOpnTimerA = 2;
  static constexpr int kOpnTimerB = 3;
  // The 6809's IRQ mask in CC.
  static constexpr int kIrqMask = 0x10;

  SS_BOARD_FACTORY_DECL;
  static BladesOfSteelDriver* Instance() { return instance_; }
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // SSG port A: the uPD7759's sample number; port B bits 3-5: its bank.
  static void SsgPortA(uint8_t data);
  static void SsgPortB(uint8_t data);

  const uint8_t* GetPcm() const { return pcm_.get(); }
  ssYM2203* GetOpn() const { return opn_; }
  ssuPD7759* GetUpd() const { return upd_; }
  int GetRememberedLine(int line) const { return cpu_.GetRememberedLine(line); }

 private:
  friend class ssKonamiBoard<BladesOfSteelDriver, 0, ssKonamiAck::kRemembered>;
  BladesOfSteelDriver();
  uint8_t Read(uint16_t a);
  void Write(uint16_t a, uint8_t d);

  static inline BladesOfSteelDriver* instance_ = nullptr;

  ssYM2203* opn_ = nullptr;
  ssuPD7759* upd_ = nullptr;
  ssTimer* irq_timer_ = nullptr;
  std::unique_ptr<uint8_t[]> pcm_;
};
