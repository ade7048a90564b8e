// The design Super Pinball Action and Tecmo Bowl share: a Z80 with one or
// two YM3812s at 4 MHz and PCM chips reading one 512 KB sample ROM, all on
// memory-mapped registers; the code in a latch the board's handlers read
// (0xFF until the first Play); a 64 KB program image and RAM at the same
// addresses; four million cycles run at Open. The board names its clock,
// map and handlers (TecmoOplBoardSpec) and adds its PCM chips.
#pragma once
#include <cstdint>

#include "drivers/base/driver_registry.h"
#include "drivers/tecmo/tecmo_board.h"

class ssSoundTask;
class ssYM3812;

struct TecmoOplBoardSpec {
  double cpu_clock;
  const char* title;
  const char* fm_names;   // the panel's chip names
  const char* pcm_names;
  int opl_count;          // 1 or 2: only the first one interrupts the Z80
  int pcm_mix;            // the "pcm_mix" default
  uint16_t code_end;      // the program over 0x0000-code_end
  uint16_t ram_start;     // RAM over ram_start-ram_end
  uint16_t ram_end;
  uint16_t io_start;      // the handlers over io_start-io_read_end / io_write_end
  uint16_t io_read_end;
  uint16_t io_write_end;
};

class TecmoOplBoard : public TecmoBoard {
 public:
  static constexpr uint32_t kSize = 0x10000;
  static constexpr uint32_t kPcmSize = 0x80000;
  static constexpr uint32_t kOplClock = 4000000;
  static constexpr int kOplMix = 256;
  static constexpr int kBootCycles = 4000000;

  bool Open(ssIfDriverConfig* config) override;
  // The Z80 runs seconds x clock cycles, rounded to the nearest cycle.
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;

  // State, for tests.
  uint8_t GetLatch() const { return latch_; }
  const uint8_t* GetProgram() const { return program_; }

 protected:
  TecmoOplBoard(const TecmoOplBoardSpec& spec, cpu_irq_callback ack, uint32_t (*read)(uint32_t),
                void (*write)(uint32_t, uint32_t))
      : TecmoBoard(spec.cpu_clock), spec_(spec), ack_(ack), read_(read), write_(write) {}
  // After the YM3812s: the board's PCM chips at `mix`, into the mixer.
  virtual void AddPcm(ssSoundTask& task, int mix) = 0;

  ssYM3812* opl_[2] = {};
  uint8_t latch_ = 0xFF;
  uint8_t program_[kSize] = {};
  uint8_t ram_[kSize] = {};
  uint8_t pcm_rom_[kPcmSize] = {};

 private:
  void StoreCode(uint8_t code) override { latch_ = code; }

  const TecmoOplBoardSpec& spec_;
  cpu_irq_callback ack_;
  uint32_t (*read_)(uint32_t);
  void (*write_)(uint32_t, uint32_t);
};

// A board's registration row: the files and mixing levels Open reads, with
// its defaults; `pcm_mix_text` names the board's PCM chip.
constexpr ssDriverTypeRecord TecmoOplRecord(const char* tag, const char* subtype, const char* title,
                                            const char* pcm_mix_text, const TecmoOplBoardSpec& spec) {
  return {tag,
          subtype,
          {title},
          {{"code", "program code"}, {"pcm", "pcm data"}},
          {{"opl2_mix", TecmoOplBoard::kOplMix, "YM3812 mixing level"}, {"pcm_mix", spec.pcm_mix, pcm_mix_text}}};
}
