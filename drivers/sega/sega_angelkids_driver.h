// Sega Angel Kids and Space Position sound board: a Z80 at 4 MHz with two
// YM2203, the first one's timers interrupting it. The code arrives as four
// command bytes on ports 0x80-0x83 (laid out differently by the two games),
// and the program answers on the same ports; Space Position clears the last
// byte by a handshake paced by timer B.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2203;

class AngelKidsDriver : public ssBoardDriver {
 public:
  enum Variant { kAngelKids = 0, kSpacePosition = 1 };

  static constexpr int kProgramSize = 0x8000;
  static constexpr int kRamSize = 0x800;
  static constexpr uint8_t kCommandPort = 0x80;
  static constexpr int kAngelKidsStop = 47;
  static constexpr int kBootCycles = 2000000;
  static constexpr double kCpuClock = 4000000.0;

  SS_BOARD_FACTORY_DECL;
  static AngelKidsDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // The Z80's I/O ports (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int Acknowledge(int line);

  // The four command bytes a code gives.
  static void CommandBytes(int variant, int code, uint8_t out[4]);

  // State, for the tests.
  int GetVariant() const { return variant_; }
  const uint8_t* GetCommand() const { return command_; }
  const uint8_t* GetReply() const { return reply_; }
  int GetHandshake() const { return handshake_; }
  ssYM2203* GetOpn(int i) const { return opn_[i & 1].get(); }

 private:
  explicit AngelKidsDriver(int variant);

  void AdvanceHandshake();

  static inline AngelKidsDriver* instance_ = nullptr;

  int variant_;
  std::unique_ptr<ssYM2203> opn_[2];
  uint8_t vector_ = 0xFF;
  uint8_t handshake_ = 0;
  uint8_t command_[4] = {};
  uint8_t reply_[4] = {};
  uint8_t ports_[256] = {};
  uint8_t program_[kProgramSize] = {};
  uint8_t ram_[kRamSize] = {};
};
