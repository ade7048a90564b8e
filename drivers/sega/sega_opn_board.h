// What the Hang On and Space Harrier sound boards share: a Z80 at 4 MHz over
// 64 KB of memory with a port array, a YM2203 at 4 MHz (FM and SSG at
// opn_mix, the real chip's gain from romeo_ym2203_gain_fm) and the 8-voice
// 315-5218 over a 64 KB sample ROM, and the registration row that lists
// their files and options. Each board gives its memory map, its interrupt
// wiring and how the sound code arrives.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"
#include "drivers/base/driver_registry.h"
#include "drivers/sega/sega_pcm_output.h"

class ssYM2203;

class SegaOpnBoard : public ssBoardDriver {
 public:
  static constexpr double kZ80Clock = 4000000.0;
  static constexpr uint32_t kOpnClock = 4000000;
  static constexpr uint32_t kPcmClock = 8000000;
  static constexpr size_t kPcmAreaSize = 0x10000;

  // The registration row of a board of this design under "sega": its
  // program and sample files and the options Open reads.
  static constexpr ssDriverTypeRecord Record(const char* subtype, const char* title) {
    return {"sega",
            subtype,
            {title},
            {{"code", "program code"}, {"pcm", "PCM data"}},
            {{"opn_mix", 128, "YM2203 mixing level"},
             {"pcm_mix", 192, "PCM mixing level"},
             {"pcm_lpf_freq", 0, "PCM LPF (Hz, 0:LPF ignore)"},
             {"pcm_lpf_order", 0, "PCM LPF Order(1-16, 0: LPF ignore)"}}};
  }

  ~SegaOpnBoard() override;
  bool Open(ssIfDriverConfig* config) override;
  bool Stop() override;
  void FilterOutput(int group, void** outputs, unsigned frames) override;

  // The Z80's ports (a plain array) and its acknowledge (also reached by the
  // tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  // State, for tests.
  const uint8_t* GetMemory() const { return memory_; }
  uint8_t GetPort(int port) const { return ports_[port & 0xFF]; }
  ssYM2203* GetOpn() const { return opn_.get(); }
  const SegaPcmOutput& GetPcm() const { return pcm_; }

 protected:
  SegaOpnBoard();
  // The board title of the driver information.
  virtual const char* Title() const = 0;
  // The memory map past the opcode fetch of 0x0000-0xFFFF.
  virtual void MapMemory() = 0;
  // Whether the YM2203's interrupt reaches the Z80's line 0.
  virtual bool WiresOpnInterrupt() const = 0;
  // The board in use, for the static handlers.
  static SegaOpnBoard* Board() { return board_; }

  std::unique_ptr<ssYM2203> opn_;
  SegaPcmOutput pcm_;
  std::unique_ptr<uint8_t[]> pcm_area_;
  int vector_ = 0xFF;
  uint8_t ports_[256] = {};
  uint8_t memory_[0x10000] = {};

 private:
  static SegaOpnBoard* board_;
};
