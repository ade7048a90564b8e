// Ikki, The Guiness and Pettanpyuu: a sound Z80 at 4 MHz with two SN76489s
// (0xD801 and 0xD802) and a 60 Hz interrupt. The main processor posts a
// request as a table entry copied into the shared RAM, or as a flag byte for
// the higher codes. The program's wait for the main processor at 0xCD40 ends
// the running slice.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssSN76496;
class ssTimer;

class IkkiDriver : public ssBoardDriver {
 public:
  enum Variant : int { kIkki = 0, kGuiness = 1, kPettanp = 2 };

  static constexpr int kMemorySize = 0x10000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr int kBootCycles = 4000000;
  static constexpr int kTickTimerId = 1;
  static constexpr double kTickPeriod = 1.0 / 60;
  // 32 flag codes follow the table entries (The Guiness: 8 to 39, flags
  // 0xCEA0-0xCEBF); a flag reads 15 when raised.
  static constexpr int kFlagCodes = 32;
  static constexpr uint8_t kFlagRaised = 15;
  // The program's wait on the main processor, told apart by the program
  // counter the core reports during the read (past the instruction's
  // operands).
  static constexpr uint16_t kWaitAddress = 0xCD40;
  static constexpr uint16_t kWaitPc = 0x013A;
  static constexpr uint16_t kReadyPc = 0x003C;

  // How a variant's requests reach the program.
  struct Requests {
    uint16_t address;  // the entry's bytes go here
    int length;        // bytes of an entry used
    const uint8_t (*table)[3];
    int entries;
    uint16_t flags;    // the first flag byte
  };

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);

  int GetVariant() const { return variant_; }
  const uint8_t* GetRam() const { return ram_; }
  const Requests& GetRequests() const { return requests_; }
  ssSN76496* GetPsg(int i) const { return psg_[i & 1]; }

 private:
  explicit IkkiDriver(int variant);
  static int AcknowledgeIrq(int line);
  uint8_t ReadWait();

  static inline IkkiDriver* instance_ = nullptr;

  int variant_;
  Requests requests_ = {};
  ssSN76496* psg_[2] = {};
  ssTimer* tick_ = nullptr;
  uint8_t program_[kMemorySize] = {};
  uint8_t ram_[kMemorySize] = {};
};
