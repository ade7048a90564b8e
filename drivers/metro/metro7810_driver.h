// Metro sound boards on a NEC uPD7810: Daitoride (YM2151 and MSM6295) and
// Daruma Doujyou (YM2413 and MSM6295). The processor reaches its chips
// through its ports: port A is the data bus, port B the strobes, port C the
// ROM bank of 4000h-7FFFh. Each sound code arrives bit by bit on the serial
// input (line 60), lowest bit first, after a non-maskable interrupt; a code
// is three such bytes, 0xFF, 0xFE and the code, 50,000 cycles apart.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssMSM6295;
class ssTimer;
class ssYM2151;
class ssYM2413;

class Metro7810Driver : public ssBoardDriver {
 public:
  enum Variant : int { kDaitorid = 1, kDharma = 2 };
  static constexpr size_t kCodeSize = 0x20000;
  static constexpr size_t kBankSize = 0x4000;
  static constexpr size_t kPcmSize = 0x40000;
  static constexpr size_t kRamSize = 0x10000;
  static constexpr double kCpuClock = 12000000.0;
  // Cycles run between the bytes of one code.
  static constexpr int kByteGap = 50000;
  static constexpr int kPacingTimerId = 4;
  static constexpr int kSerialLine = 60;

  SS_BOARD_FACTORY_DECL;
  static Metro7810Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // The processor's port handlers and its I/O-line callback.
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int IoLine(int line, int state);

  // State, for the tests.
  int GetVariant() const { return variant_; }
  const uint8_t* GetCode() const { return code_.get(); }
  const uint8_t* GetPcm() const { return pcm_.get(); }
  const uint8_t* GetRam() const { return ram_.get(); }
  uint8_t GetCodeLatch() const { return code_latch_; }
  uint8_t GetPortALatch() const { return port_a_; }
  uint8_t GetPortB() const { return port_b_; }
  int GetBank() const { return bank_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssYM2413* GetOpll() const { return opll_; }
  ssMSM6295* GetOki() const { return oki_; }
  ssTimer* GetPacingTimer() const { return pacing_; }

 private:
  explicit Metro7810Driver(int variant);
  // The byte on the serial input, announced by an NMI pulse.
  void SendByte(uint8_t byte);
  void SelectBank(int bank);
  void WritePortB(uint8_t value);

  static inline Metro7810Driver* instance_ = nullptr;

  int variant_;
  ssYM2151* opm_ = nullptr;
  ssYM2413* opll_ = nullptr;
  ssMSM6295* oki_ = nullptr;
  ssTimer* pacing_ = nullptr;
  uint8_t code_latch_ = 0;
  uint8_t port_a_ = 0;
  uint8_t port_b_ = 0;
  int bank_ = 1;
  std::unique_ptr<uint8_t[]> code_;
  std::unique_ptr<uint8_t[]> pcm_;
  std::unique_ptr<uint8_t[]> ram_;
};
