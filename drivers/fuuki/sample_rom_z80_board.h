// The frame of the Z80 sound boards whose program ROM, 64 KB image of the
// processor's RAM and sample ROM are separate items (Fuuki FG-3, Hot-B
// Super Shanghai): the three buffers, the sample ROM reading as ADPCM
// silence until a file fills it, the loading of both items (the program
// required), and the processor's hold acknowledge with the vector byte
// 0xFF (Z80VectorBoard). Each board keeps its map, its chips and how a code
// reaches its program.
//
// A board derives as
// `class Board : public SampleRomZ80Board<Board, kCodeBytes, kPcmBytes>`
// and starts its processor with StartZ80 on its map rows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>

#include "drivers/base/board_sound_driver.h"
#include "drivers/base/z80_board.h"

template <class Board, size_t kCodeBytes, size_t kPcmBytes>
class SampleRomZ80Board : public Z80VectorBoard<Board> {
 public:
  static constexpr size_t kCodeSize = kCodeBytes;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr size_t kPcmSize = kPcmBytes;

  static Board* Instance() { return SampleRomZ80Board::instance_; }

  const uint8_t* GetImage() const { return image_.get(); }
  const uint8_t* GetCode() const { return code_.get(); }
  const uint8_t* GetPcm() const { return pcm_.get(); }

 protected:
  explicit SampleRomZ80Board(double cpu_clock) : Z80VectorBoard<Board>(cpu_clock) {
    std::memset(pcm_.get(), 0x80, kPcmSize);
  }

  // The program (an error without it) and the samples (a missing file
  // leaves the ROM silent).
  bool LoadCodeAndPcm(ssIfDriverConfig* config) {
    const ssBoardRegion regions[] = {
        {"code", code_.get(), kCodeSize, true},
        {"pcm", pcm_.get(), kPcmSize, false},
    };
    return ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient);
  }

  std::unique_ptr<uint8_t[]> code_{new uint8_t[kCodeSize]()};
  std::unique_ptr<uint8_t[]> image_{new uint8_t[kImageSize]()};
  std::unique_ptr<uint8_t[]> pcm_{new uint8_t[kPcmSize]};
};
