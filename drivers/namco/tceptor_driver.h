// Namco Thunder Ceptor sound: two sound processors that run in turns, a
// 6502 at 2.048 MHz with a YM2151 (map slot 0) and an HD63701 at 1.536 MHz
// with a mono C30 and a one-voice 63701X (map slot 1). The 6502 takes codes
// through a mailbox at 0x3000 of its RAM, which the HD63701 sees at 0x2000;
// the HD63701 takes codes through flags in its own RAM.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2151;
class ssC30;
class ssN63701X;
class ssTimer;
class S98Writer;

class TceptorDriver : public ssSoundDriver {
 public:
  static constexpr int kRegionSize = 0x10000;
  static constexpr double kMainClock = 2048000.0;
  static constexpr double kMcuClock = 1536000.0;
  static constexpr double kIrqPeriod = 0.016500000165;
  static constexpr int kIrqTimerId = 3;
  static constexpr int kS98TickId = 4;
  static constexpr int kBootCycles = 10000;
  static constexpr uint32_t kWaveClock = 48000;
  static constexpr uint32_t kVoiceClock = 6000000;
  static constexpr uint16_t kMailbox = 0x3000;     // in "main"
  static constexpr uint16_t kVoiceRom = 0x8000;    // in "sub"
  static constexpr uint16_t kEffectFlags = 0x1285;  // in "mcu", with their pairs at 0x12A5
  static constexpr uint16_t kEffectPairs = 0x12A5;
  static constexpr int kStopFlags = 32;

  SS_BOARD_FACTORY_DECL;
  static TceptorDriver* Instance() { return instance_; }

  ~TceptorDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // 6502 bus handlers.
  static uint32_t OpmRead(uint32_t address);
  static void OpmWrite(uint32_t address, uint32_t value);
  static void MailboxClear(uint32_t address, uint32_t value);
  static int MainAcknowledge(int line);
  // HD63701 bus handlers.
  static void WaveWrite(uint32_t address, uint32_t value);
  static int McuAcknowledge(int line);

  const uint8_t* GetMain() const { return main_; }
  const uint8_t* GetSub() const { return sub_; }
  const uint8_t* GetMcu() const { return mcu_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssC30* GetWave() const { return wave_; }
  ssN63701X* GetVoice() const { return voice_; }
  S98Writer* GetS98() const { return s98_; }
  ssBoardCpu& GetMainCpu() { return main_cpu_; }
  ssBoardCpu& GetMcuCpu() { return mcu_cpu_; }

 private:
  TceptorDriver();
  void MapMain();
  void MapMcu();
  // The first 16 bytes of the voice ROM hold byte pairs stored swapped, the
  // second of each with its top bit inverted.
  void FixVoiceRom();

  static inline TceptorDriver* instance_ = nullptr;

  ssBoardCpu main_cpu_;  // the 6502
  ssBoardCpu mcu_cpu_;   // the HD63701
  ssYM2151* opm_ = nullptr;
  ssC30* wave_ = nullptr;
  ssN63701X* voice_ = nullptr;
  ssTimer* timer_ = nullptr;
  S98Writer* s98_ = nullptr;
  bool opened_ = false;
  uint8_t main_[kRegionSize] = {};
  uint8_t sub_[kRegionSize] = {};
  uint8_t mcu_[kRegionSize] = {};
};
