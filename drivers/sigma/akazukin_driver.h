// Sigma's Akazukin and Submarine sound boards: a Z80 at 3.072 MHz with two
// AY-3-8910 at 1.536 MHz. The main processor leaves the sound code in a
// port the program polls, with a held interrupt; a board timer gives an NMI
// while the program's enable flag is set. On Submarine port 0 also answers
// the main processor's 0xAA / 0x55 handshake.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssAY8910;
class ssDriverRegistry;
class ssTimer;

class AkazukinDriver : public Z80VectorBoard<AkazukinDriver> {
 public:
  enum Variant : int { kAkazukin = 0, kSubmarine = 1 };
  static constexpr double kCpuClock = 3072000.0;
  static constexpr uint32_t kPsgClock = 1536000;
  static constexpr int kBootCycles = 1000000;
  static constexpr uint32_t kAkazukinStopCode = 20;
  static constexpr uint32_t kSubmarineStopCode = 0xF2;

  SS_BOARD_FACTORY_DECL;
  static AkazukinDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static void WriteHandler(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  using Z80VectorBoard::AcknowledgeIrq;

  int GetVariant() const { return variant_; }
  uint32_t GetStopCode() const { return stop_code_; }
  bool IsNmiEnabled() const { return nmi_enable_ != 0; }
  const uint8_t* GetPorts() const { return ports_; }
  ssAY8910* GetPsg(int n) const { return psg_[n & 1]; }
  uint8_t* GetMemory() { return memory_; }

 private:
  explicit AkazukinDriver(int variant);

  int variant_;
  uint32_t stop_code_ = kAkazukinStopCode;
  uint8_t nmi_enable_ = 0;
  ssAY8910* psg_[2];
  ssTimer* timer_ = nullptr;
  uint8_t ports_[256] = {};
  uint8_t memory_[0x10000] = {};
};
