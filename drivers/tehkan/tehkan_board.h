// What the Tehkan board drivers share: the family tag, option reads that
// fall back to the record's default without a configuration, and the board
// of Bomb Jack and Swimmer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/sound_task.h"
#include "core/timer.h"
#include "drivers/base/z80_board.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/memory_dump.h"

class ssIfDriverConfig;

inline constexpr const char* kTehkanTag = "tehkan";

int ssTehkanOption(ssIfDriverConfig* config, const char* name, int fallback);

// The Tehkan PSG board (Bomb Jack, Pinball Action, Au, Swimmer): a Z80 with
// AY-3-8910s on its I/O ports, the code latched in its 64 KB image, a memory
// view over the work RAM and one timer for its interrupts.
//
// A board derived from TehkanPsgBoard<Board> makes its chips and its view
// with Own, answers its ports in ReadPort and WritePort (reached through
// PortRead and PortWrite; the base is its friend) and its latch reads in
// LatchRead, and ends Open with StartPsgBoard.
template <typename Board>
class TehkanPsgBoard : public Z80VectorBoard<Board> {
 public:
  static constexpr int kTimerId = 1;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr uint32_t kViewSize = 512;

  bool Stop() override { return this->Play(stop_code_); }

  static void LatchWrite(uint32_t address, uint32_t value) {
    if (Board::instance_) Board::instance_->image_[address & 0xFFFF] = static_cast<uint8_t>(value);
  }
  static uint8_t PortRead(uint16_t port) {
    return Board::instance_ ? Board::instance_->ReadPort(static_cast<uint8_t>(port)) : 0xFF;
  }
  static void PortWrite(uint16_t port, uint8_t value) {
    if (Board::instance_) Board::instance_->WritePort(static_cast<uint8_t>(port), value);
  }

  const uint8_t* GetImage() const { return image_; }
  int GetStopCode() const { return stop_code_; }

 protected:
  TehkanPsgBoard(double cpu_clock, int stop_code) : Z80VectorBoard<Board>(cpu_clock), stop_code_(stop_code) {}

  // The first `count` AY-3-8910s at `clock` and `psg_mix` into the mixer,
  // then the view over the image from `view`, then the timer every
  // `period` seconds.
  void StartPsgBoard(int count, uint32_t clock, int psg_mix, uint16_t view, double period) {
    ssSoundTask& task = ssSoundTask::GetInstance();
    for (int n = 0; n < count; ++n) {
      psg_[n]->Init(clock, task.GetSettings().effective_sampling_rate(), 0, 0);
      psg_[n]->SetVolume(0, 0, psg_mix);
      task.AddChip(psg_[n]);
    }
    view_->SetMemory(image_ + view, kViewSize);
    task.AddChip(view_);
    timer_ = this->OwnTimer(kTimerId, period);
  }

  ssAY8910* psg_[3] = {};
  ssMemoryDump* view_ = nullptr;
  ssTimer* timer_ = nullptr;
  int stop_code_;
  uint8_t ports_[256] = {};
  uint8_t image_[kImageSize] = {};
};
