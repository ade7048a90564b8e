// What the Raizing Z80 boards share (Mahou Daisakusen, Battle Garegga,
// Armed Police Batrider): a Z80 at 4 MHz taking its interrupts by the hold
// acknowledge, the program banked in 16 KB pages into 0x8000-0xBFFF, the
// 64 KB the processor sees, the I/O port bytes, and a YM2151 whose timers
// never interrupt the Z80.
//
// A board derived from RaizingBoard<Board, CodeSize> makes its YM2151 into
// `opm_` and maps its own memory and handlers; the page window follows
// MapPage.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssYM2151;

// The YM2151's timer `id` (kBoardFmTimerA/B) run out.
void RaizingOpmTimer(ssYM2151* opm, int id);
// `page` (its first byte) fetched and read in the window at 0x8000-0xBFFF.
void RaizingMapWindow(const uint8_t* page);

template <typename Board, size_t CodeSize>
class RaizingBoard : public Z80VectorBoard<Board> {
 public:
  static constexpr double kCpuClock = 4000000.0;
  static constexpr size_t kCodeSize = CodeSize;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr size_t kPageSize = 0x4000;

  void OnTimer(int id) override {
    RaizingOpmTimer(opm_, id);
  }

  const uint8_t* GetImage() const { return image_; }
  int GetPage() const { return page_; }
  ssYM2151* GetOpm() const { return opm_; }

 protected:
  RaizingBoard() : Z80VectorBoard<Board>(kCpuClock) {}

  // The program's page `page` (modulo the pages it has) in the window.
  void MapPage(int page) {
    page_ = page & static_cast<int>(CodeSize / kPageSize - 1);
    RaizingMapWindow(code_ + static_cast<size_t>(page_) * kPageSize);
  }

  ssYM2151* opm_ = nullptr;
  int page_ = 2;
  uint8_t ports_[256] = {};
  uint8_t code_[CodeSize] = {};
  uint8_t image_[kImageSize] = {};
};
