// The NewZealand Story board family (Chuka Taisen, Kageki, Plump Pop,
// Arkanoid - Revenge of Doh -, Insector X): a Z80 at 6 MHz whose sound
// program polls a byte of its RAM for the code, one YM2203 at 3 MHz and a
// 60 Hz interrupt on line 0. The main processor's protection answers at
// 0xC000 (and 0xE003 on Chuka Taisen) are played by the driver.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;
class ssYM2203;

class TnzsDriver : public ssBoardDriver {
 public:
  enum Variant : int { kTnzs = 1, kChukatai, kKageki, kPlumppop, kArkanoid2, kInsectx };
  static constexpr int kProgramSize = 0x10000;
  static constexpr int kRamSize = 0x10000;
  static constexpr double kCpuClock = 6000000.0;
  static constexpr uint32_t kOpnClock = 3000000;
  static constexpr int kBootCycles = 6000000;
  static constexpr int kTickId = 3;
  static constexpr uint8_t kFirstCode = 0xEF;

  SS_BOARD_FACTORY_DECL;
  static TnzsDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Z80 handlers of 0xA000-0xFFFF and of the ports.
  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  int GetVariant() const { return variant_; }
  uint32_t GetCommandAddress() const { return command_address_; }
  uint32_t GetStopCode() const { return stop_code_; }
  int GetBank() const { return bank_; }
  const uint8_t* GetRam() const { return ram_; }
  ssYM2203* GetOpn() const { return opn_; }

 private:
  explicit TnzsDriver(int variant);
  static inline TnzsDriver* instance_ = nullptr;
  static int AcknowledgeIrq(int line);

  void SelectBank(uint8_t value);
  // The next byte of the protection answer (0 once three were given).
  uint8_t Answer(const uint8_t (&sequence)[3]);
  void Handshake(uint8_t value);

  int variant_;
  ssYM2203* opn_ = nullptr;
  ssTimer* tick_ = nullptr;
  uint32_t command_address_ = 0;
  uint32_t stop_code_ = 0;
  uint32_t answers_ = 0;
  int bank_ = 0;
  uint8_t program_[kProgramSize] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t ports_[0x100] = {};
};
