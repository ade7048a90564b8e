// Fuuki FG-3 sound board: a Z80 at 6 MHz with a YMF278B (OPL4) playing
// from a 4 MB wave ROM; the program banks 32 KB of its 512 KB ROM at 8000h.
// Codes go into a 16-byte mailbox at 7FF0h (a byte pair per slot) that the
// program polls; nothing interrupts it for them.
#pragma once
#include <cstdint>

#include "drivers/fuuki/sample_rom_z80_board.h"

class ssDriverRegistry;
class ssYMF278B;

class FuukiFg3Driver : public SampleRomZ80Board<FuukiFg3Driver, 0x80000, 0x400000> {
 public:
  static constexpr double kCpuClock = 6000000.0;
  static constexpr uint32_t kOpl4Clock = 33868800;
  static constexpr uint32_t kBankSize = 0x8000;
  static constexpr uint16_t kMailbox = 0x7FF0;
  static constexpr uint8_t kMailboxReady = 0xAE;
  static constexpr uint8_t kMailboxAck = 0xCD;
  static constexpr int kLevel = 512;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t MailboxRead(uint32_t address);
  static void MailboxWrite(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  ssYMF278B* GetOpl4() const { return opl4_; }
  int GetStopCode() const { return stop_code_; }

 private:
  FuukiFg3Driver();
  void MapBank(uint8_t value);

  ssYMF278B* opl4_ = nullptr;
  int stop_code_ = 0;
  uint8_t ports_[256] = {};
};
