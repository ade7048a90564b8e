// What the Taito YM2203 mailbox boards without an arrival NMI share
// (Fighting Hawk, Violence Fight, Master of Weapon): a Z80 at 4 MHz with a
// 128 KB program whose page at 0x4000-0x7FFF the YM2203's SSG port A
// selects, a 64 KB RAM image indexed by Z80 address that keeps every byte
// written, and one YM2203 at 3 MHz. The sound program finds each code by
// polling the mailbox's status; no NMI announces it.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

// The output levels of the Taito boards whose PSG or SSG port sets a
// YM2203's level: a 4-bit step to a level out of 255.
inline constexpr int kTaitoVolumeTable[16] = {0, 3, 5, 7, 11, 16, 22, 32, 43, 67, 98, 115, 145, 175, 216, 255};

class ssIfDriverConfig;
class ssYM2203;
class TaitoSoundComm;

class TaitoOpnBoard : public ssBoardDriver {
 public:
  static constexpr int kProgramSize = 0x20000;
  static constexpr int kRamSize = 0x10000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kOpnClock = 3000000;
  static constexpr int kBootCycles = 3000000;

  ~TaitoOpnBoard() override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override { return Play(0); }

  const uint8_t* GetProgram() const { return program_; }
  const uint8_t* GetRam() const { return ram_; }
  int GetPage() const { return page_; }
  ssYM2203* GetOpn() const { return opn_; }
  TaitoSoundComm* GetComm() const { return comm_.get(); }

 protected:
  TaitoOpnBoard();
  // Z80 init, page 0 and page 1, RAM at 0x8000 up to `ram_end`, the
  // board's handlers from `ram_end` + 1 to `handlers_end`, reset.
  void StartZ80(uint16_t ram_end, uint16_t handlers_end, uint32_t (*read)(uint32_t),
                void (*write)(uint32_t, uint32_t));
  // YM2203 at 3 MHz: interrupt release, levels, the real chip's gain from
  // "romeo_ym2203_gain_fm", the page select on port A, the mixer.
  void StartOpn(ssIfDriverConfig* config, int fm_level, int ssg_level);
  // The boot run and the first command.
  void Boot();

  ssYM2203* opn_ = nullptr;
  std::unique_ptr<TaitoSoundComm> comm_;
  uint8_t program_[kProgramSize] = {};
  uint8_t ram_[kRamSize] = {};

 private:
  static void SelectPage(uint8_t data);
  static int AcknowledgeIrq(int line);

  // The board the Z80's handlers reach (one board plays at a time).
  static TaitoOpnBoard* active_;

  int vector_ = 0xFF;
  int page_ = 1;
};
