// FM-7 and FM77AV games whose 6809 sound code comes as a start routine
// ("code"), program parts ("prog") and songs ("bgm"). The program runs on
// the FM-7's PSG/OPN register interface and a mailbox at 0xFD80-0xFD85,
// through which it learns the requested part, song and selector and has the
// driver copy a program part or a song to the address in its Y register.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "drivers/fm7/fm7_board.h"

class ssDriverRegistry;
class ssAY8910;
class ssYM2203;
class ssTimer;

class MucomFMAVDriver : public Fm7Board<MucomFMAVDriver> {
 public:
  // Forms by (family, subtype): 1 mucomfm/ysav, 2 mucomfm/ys, 3
  // fm77av/xanadu, 4 fm7/xanadu, 5 fm7/xanadu2.
  enum Form : int { kYsAv = 1, kYs = 2, kXanaduAv = 3, kXanadu = 4, kXanadu2 = 5 };

  static constexpr double kClock = 1228800.0;
  static constexpr uint32_t kChipClock = 1228800;
  static constexpr size_t kSongs = 128;
  static constexpr size_t kSongSize = 0x4000;
  static constexpr size_t kParts = 8;
  static constexpr size_t kPartSize = 0x8000;
  static constexpr int kStepTimerId = 1;
  static constexpr int kOpnTimerA = 2;
  static constexpr int kOpnTimerB = 3;
  static constexpr int kS98TickId = 4;
  // The part whose request stops form 2's step timer.
  static constexpr uint8_t kSilentPart = 5;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  bool NoPlayTimeLimit() override { return true; }

  Form GetForm() const { return form_; }
  // Request flag, part, song, selector.
  const uint8_t* GetMailbox() const { return mailbox_; }
  ssAY8910* GetPsg() const { return psg_; }
  ssYM2203* GetOpn() const { return opn_; }
  ssTimer* GetStepTimer() const { return step_timer_; }
  int GetInterruptCount() const { return interrupts_; }

 private:
  friend class Fm7Board<MucomFMAVDriver>;

  explicit MucomFMAVDriver(Form form);
  bool LoadItems(ssIfDriverConfig* config);
  void Pulse();
  uint8_t Read(uint16_t address);
  void Write(uint16_t address, uint8_t value);
  void Command(bool psg_port, uint8_t value);
  void CopyToY(const uint8_t* source, size_t size);

  const Form form_;
  ssAY8910* psg_ = nullptr;
  ssYM2203* opn_ = nullptr;
  ssTimer* step_timer_ = nullptr;
  std::unique_ptr<uint8_t[]> song_present_;
  std::unique_ptr<uint8_t[]> songs_;
  std::unique_ptr<uint8_t[]> parts_;
  uint8_t mailbox_[4] = {};
  uint8_t slots_[2] = {};
  int slot_ = 0;
  uint8_t data_latch_ = 0;
  uint8_t psg_log_port_ = 0;
  uint8_t opn_log_port_ = 0;
  int interrupts_ = 0;  // pulses given, for the tests
};
