// Sega Pico cartridge music: the console's 68000 runs the game's own sound
// routines and its SEGA PSG (an SN76496 at 0xC00011). A table keyed by the
// cartridge's CRC-32 gives each game's clock, its sound initialisation,
// its frame-interrupt sound routine, the work-RAM byte or the routine that
// takes a sound code, and its stop code. The driver writes a start program
// and two interrupt handlers into free cartridge space (0x400000 on) and
// points the reset and autovectors at them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssSN76496;
class ssTimer;

// One game of the title table; a zero CRC ends the table.
struct PicoTitleEntry {
  uint32_t crc;
  int master_clock;       // 53,693,175 (NTSC) or 53,203,424 (PAL)
  int init_routine;       // called once at start; -1 none
  int interrupt_routine;  // called from the level-6 frame interrupt; -1 none
  int request_offset;     // work-RAM byte that takes a code; above 0xFFFF none
  int request_routine;    // called with the code in D0 from level 1; -1 none
  int stop_code;
};

class SegaPicoDriver : public ssBoardDriver {
 public:
  static constexpr int kNtscClock = 53693175;
  static constexpr int kPalClock = 53203424;
  static constexpr size_t kCartridgeSize = 8 * 1024 * 1024;
  static constexpr size_t kWorkSize = 0x10000;
  static constexpr uint32_t kWorkBase = 0xFF0000;
  static constexpr uint32_t kStartProgram = 0x400000;
  static constexpr uint32_t kFrameHandler = 0x410000;
  static constexpr uint32_t kRequestHandler = 0x420000;
  static constexpr uint32_t kRequestImmediate = 0x420006;  // MOVE.W #code,D0
  static constexpr uint32_t kStatusPort = 0xC00005;
  static constexpr uint32_t kPsgPort = 0xC00011;

  SS_BOARD_FACTORY_DECL;
  static SegaPicoDriver* Instance() { return instance_; }
  // The table searched by Open: the built-in one when null.
  static void SetTitles(const PicoTitleEntry* titles);
  static const PicoTitleEntry* FindTitle(uint32_t crc);

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  bool NoPlayTimeLimit() override { return true; }

  // The I/O area 0x800000-0xF0FFFF.
  static uint32_t Read(uint32_t address);
  static void Write(uint32_t address, uint32_t data);

  const uint8_t* GetCartridge() const { return cartridge_.get(); }
  const uint8_t* GetWorkRam() const { return work_.get(); }
  ssSN76496* GetPsg() const { return psg_; }
  ssTimer* GetTimer() const { return timer_; }
  const PicoTitleEntry& GetTitle() const { return title_; }

 private:
  SegaPicoDriver();
  bool LoadCartridge(ssIfDriverConfig* config, uint32_t& crc);
  void InstallProgram();
  void PutWords(uint32_t address, std::initializer_list<uint16_t> words);
  void PutLong(uint32_t address, uint32_t value);

  static inline SegaPicoDriver* instance_ = nullptr;

  bool recognised_ = false;
  int status_ = 0;  // bit 3 toggles on each read of 0xC00005
  uint32_t crc_ = 0;
  PicoTitleEntry title_{};
  ssSN76496* psg_ = nullptr;
  ssTimer* timer_ = nullptr;  // id 1, the frame
  std::unique_ptr<uint8_t[]> cartridge_;  // big-endian, as the 68000 sees it
  std::unique_ptr<uint8_t[]> work_;
};
