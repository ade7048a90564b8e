// Konami Surprise Attack: one Konami custom processor runs the whole game
// and drives a YM2151, whose interrupt reaches the processor's FIRQ (input
// line 1). The driver writes a small sound loop of its own at the reset
// address: it selects the sound bank, calls the program's sound set-up and
// then, whenever 0x5E00 is set, calls the program's sound entry with the
// code from 0x5E01. The core is not one the driver panel knows, so the
// driver brings its own register view.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "drivers/base/driver_info.h"
#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssYM2151;

class SurpriseAttackDriver : public ssBoardDriver {
 public:
  static constexpr double kCpuClock = 3000000.0;
  static constexpr size_t kRomSize = 0x40000;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr size_t kBankSize = 0x2000;
  static constexpr uint16_t kBankWindow = 0x2000;
  static constexpr uint32_t kTopCopy = 0x38000;  // ROM bytes seen at 0x8000-0xFFFF
  static constexpr uint16_t kRequestFlag = 0x5E00;
  static constexpr uint16_t kRequestCode = 0x5E01;
  static constexpr uint16_t kHighCodeFlag = 0x5900;
  static constexpr uint16_t kOpmAddress = 0x5FD0;
  static constexpr uint16_t kOpmData = 0x5FD1;
  static constexpr int kOpmLine = 1;
  static constexpr int kBootCycles = 4000000;

  // The driver panel's view of the Konami core: A, B, X, Y, U, S, PC, DP
  // and CC, each row followed by a blank one.
  class CPUInfo : public ssDriverInfoCPU {
   public:
    std::string GetName(int64_t variant) override;
    int GetRegisterCount() override;
    void GetRegisterValues(uint32_t values[DRIVER_INFO_MAX_REGISTERS]) override;
    void GetRegisterDefs(ssRegisterDef defs[DRIVER_INFO_MAX_REGISTERS]) override;
  };

  SS_BOARD_FACTORY_DECL;

  ~SurpriseAttackDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  const uint8_t* GetImage() const { return image_; }
  ssYM2151* GetOpm() const { return opm_; }
  CPUInfo* GetView() const { return view_.get(); }

  // The window's 8 KB for a SETLN operand: v x 8 KB, folded back by 192 KB
  // from the top quarter on; an operand whose bank lies past the ROM leaves
  // the window as it was.
  static void SelectBank(int lines);
  static uint32_t PageRead(uint32_t address);
  static void PageWrite(uint32_t address, uint32_t value);
  static int AcknowledgeIrq(int line);

 private:
  SurpriseAttackDriver();
  void WriteStartRoutine();
  static inline SurpriseAttackDriver* instance_ = nullptr;

  ssYM2151* opm_ = nullptr;
  std::unique_ptr<CPUInfo> view_;
  std::unique_ptr<uint8_t[]> rom_;
  uint8_t image_[kImageSize] = {};
};
