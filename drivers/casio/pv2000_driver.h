// Casio PV-2000 cartridge music: the computer's Z80 at 3.58 MHz and its
// SN76489A. The driver does not boot the computer: it recognises the
// cartridge by its CRC-32, writes an idle loop, an IM 1 interrupt routine and
// a per-title start routine into the empty system-ROM area, and raises one
// interrupt per frame in which the game's own sound routine runs. A code
// from Play waits on port 0xF5 (state on 0xF6) until the interrupt takes it.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssMemoryDump;
class ssSN76496;
class ssTimer;
class S98Writer;

class PV2000Driver : public ssBoardDriver {
 public:
  static constexpr double kCpuClock = 3579545.0;
  static constexpr uint32_t kPsgClock = 3579545;
  static constexpr uint16_t kCartridgeBase = 0xC000;  // 16 KB up to 0xFFFF
  static constexpr uint16_t kStartRoutine = 0x0200;
  static constexpr uint16_t kRamView = 0x7000;
  static constexpr uint8_t kPsgPort = 0x40;
  // Code state on port 0xF6.
  static constexpr uint8_t kCodeWaiting = 0x00;
  static constexpr uint8_t kCodeTaken = 0xFF;

  // One cartridge of the title table; the table ends with a zero CRC.
  struct Title {
    uint32_t crc;
    uint16_t song_entry;  // called every frame; 0 for none
    const uint8_t* start_routine;
    uint8_t start_length;
  };

  SS_BOARD_FACTORY_DECL;
  static PV2000Driver* Instance() { return instance_; }
  static const Title* FindTitle(uint32_t crc);

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  bool NoPlayTimeLimit() override { return true; }

  // Z80 ports (low 8 bits decoded).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  const uint8_t* GetImage() const { return image_; }
  uint8_t GetPort(int port) const { return ports_[port & 0xFF]; }
  uint8_t GetCodeState() const { return code_state_; }
  ssSN76496* GetPsg() const { return psg_; }
  ssTimer* GetFrameTimer() const { return frame_timer_; }
  S98Writer* GetS98() const { return s98_; }

 private:
  PV2000Driver();
  bool LoadCartridge(ssIfDriverConfig* config, uint32_t& crc);
  void InstallProgram();

  static inline PV2000Driver* instance_ = nullptr;

  bool playing_ = false;
  bool known_title_ = false;
  uint16_t song_entry_ = 0;
  ssSN76496* psg_ = nullptr;
  ssTimer* frame_timer_ = nullptr;  // id 1
  ssTimer* slice_timer_ = nullptr;  // id 2
  S98Writer* s98_ = nullptr;
  ssMemoryDump* ram_view_ = nullptr;
  uint8_t code_ = 0;
  uint8_t code_state_ = kCodeTaken;
  uint8_t ports_[256];
  uint8_t image_[0x10000] = {};
};
