// SNK68 sound board: a Z80 at 4 MHz reading the sound code at 0xF800 on an
// NMI, a YM3812 at 4 MHz for music whose timers pulse the Z80's interrupt,
// and a uPD7759 at 640 kHz playing speech samples from a 128 KB ROM by
// number. Logs the YM3812 as S98 when the setting asks.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/z80_board.h"

class ssYM3812;
class ssuPD7759;
class ssMemoryDump;
class S98Writer;

class Snk68Driver : public Z80VectorBoard<Snk68Driver> {
 public:
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kFmClock = 4000000;
  static constexpr uint32_t kPcmClock = 640000;
  static constexpr uint32_t kPcmSize = 0x20000;
  static constexpr uint16_t kCodeAddress = 0xF800;
  static constexpr int kResetCode = 13;
  static constexpr int kBootCycles = 2000000;

  SS_BOARD_FACTORY_DECL;
  static Snk68Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus, as the Z80 sees it (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  // State, for tests.
  const uint8_t* GetMemory() const { return memory_.get(); }
  const uint8_t* GetPorts() const { return ports_; }
  ssYM3812* GetOpl() const { return opl_.get(); }
  ssuPD7759* GetPcm() const { return pcm_chip_.get(); }
  ssMemoryDump* GetMemoryView() const { return view_.get(); }
  S98Writer* GetS98() const { return s98_.get(); }

 private:
  Snk68Driver();
  void SendCode(uint8_t code);
  void WritePort(uint8_t port, uint8_t value);

  std::unique_ptr<ssYM3812> opl_;
  std::unique_ptr<ssuPD7759> pcm_chip_;
  std::unique_ptr<ssMemoryDump> view_;
  std::unique_ptr<S98Writer> s98_;
  std::unique_ptr<uint8_t[]> memory_;
  std::unique_ptr<uint8_t[]> pcm_;
  uint8_t ports_[256] = {};
};
