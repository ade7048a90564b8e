// Capcom CPS-2 boards and the QSound section of the ZN boards: the CPS-1
// QSound board with a 320 KB program image (banks 0-15 all inside it) and an
// 8 MB sample ROM, loaded as one byte-swapped image ("cps2", "zn") or from
// two SIMM halves interleaved byte by byte ("cps2simm"). CPS-2 hands the code
// over through the shared-RAM command block; ZN through I/O port 0, a byte at
// a time, each with an NMI. The 250 Hz timer holds the interrupt line until
// the program takes it.
//
// Locks as on the CPS-1 QSound board (cps1qsound_driver.h).
#pragma once
#include <cstdint>

#include "drivers/capcom/cps_qsound.h"

class ssDriverRegistry;
class ssMemoryDump;

class Cps2Driver : public CpsQSoundBoard {
 public:
  enum Variant : int { kCps2 = 1, kCps2Simm = 2, kZn = 3 };
  static constexpr int kCodeSize = 0x50000;
  static constexpr int kPcmSize = 0x800000;
  static constexpr int kSimmSize = 0x200000;
  static constexpr int kBanks = 16;
  static constexpr int kZnHandOverCycles = 500;
  static constexpr uint32_t kViewSize = 512;  // RAM 0xF000-0xF1FF in the register view

  SS_BOARD_FACTORY_DECL;
  // Files the factory and the "cps2", "cps2simm" and "zn" records.
  static Cps2Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;

  // Board bus and ports, as the Z80 sees them (also reached by the tests).
  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  // State, for tests.
  int GetVariant() const { return variant_; }
  const uint8_t* GetBankMemory() const { return code_ + 0x8000 + 0x4000 * bank_; }
  const uint8_t* GetCode() const { return code_; }
  const uint8_t* GetPorts() const { return ports_; }
  const uint8_t* GetPcm() const { return pcm_; }
  ssMemoryDump* GetView() const { return view_; }

 private:
  explicit Cps2Driver(int variant);
  void BuildSampleRom();
  void SelectBank(uint8_t value) override;
  void HandOverZn(uint8_t value);

  static inline Cps2Driver* instance_ = nullptr;

  int variant_;
  ssMemoryDump* view_ = nullptr;
  int vector_ = 0xFF;
  uint8_t code_[kCodeSize] = {};
  uint8_t ports_[256] = {};
  uint8_t pcm_[kPcmSize] = {};
  uint8_t simm_a_[kSimmSize] = {};
  uint8_t simm_b_[kSimmSize] = {};
};
