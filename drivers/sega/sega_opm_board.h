// What the X-Board family and Super Monaco GP sound boards share: a Z80 at
// 4 MHz over 64 KB of memory, a YM2151 at 4 MHz on ports 0x00/0x01 (its
// interrupt not wired), the other ports a plain array, the 315-5218 with its
// filter, and an NMI on timer id 3. Each board gives its memory map, its
// PCM set-up and how the sound code arrives.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "drivers/base/board_sound_driver.h"
#include "drivers/sega/sega_pcm_output.h"

class ssYM2151;

class SegaOpmBoard : public ssBoardDriver {
 public:
  static constexpr double kZ80Clock = 4000000.0;
  static constexpr uint32_t kOpmClock = 4000000;
  static constexpr uint32_t kPcmClock = 16000000;
  static constexpr int kNmiTimerId = 3;

  ~SegaOpmBoard() override;
  void OnTimer(int id) override;
  void FilterOutput(int group, void** outputs, unsigned frames) override;

  // Board bus (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  // State, for tests.
  const uint8_t* GetMemory() const { return memory_; }
  const std::vector<uint8_t>& GetPcmArea() const { return pcm_area_; }
  uint8_t GetPort(int port) const { return ports_[port & 0xFF]; }
  ssYM2151* GetOpm() const { return opm_.get(); }
  const SegaPcmOutput& GetPcm() const { return pcm_; }

 protected:
  SegaOpmBoard();
  // The Z80 with its acknowledge, the opcode fetch of 0x0000-0xFFFF, the
  // board's map (MapMemory) and the ports, reset.
  void StartZ80();
  virtual void MapMemory() = 0;
  // A port write besides the YM2151's (the value is already stored).
  virtual void WriteBoardPort(uint8_t port, uint8_t value);
  // The YM2151 at opm_mix (default 128) with the title's real-chip gain,
  // added to the mixer.
  void StartOpm(ssIfDriverConfig* config);

  std::unique_ptr<ssYM2151> opm_;
  SegaPcmOutput pcm_;
  std::vector<uint8_t> pcm_area_;
  int vector_ = 0xFF;
  uint8_t ports_[256] = {};
  uint8_t memory_[0x10000] = {};

 private:
  static SegaOpmBoard* board_;
};
