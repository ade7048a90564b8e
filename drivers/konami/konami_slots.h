// Boards with a Z80 and an 8039 in the two CPU slots (Gyruss, Mega Zone):
// the 8039's start, the two processors run in turn, and a line set on one of
// them from outside either's Execute that leaves the active slot as it was.
#pragma once
#include <cstdint>

#include "cpu/env/cpumem.h"
#include "drivers/base/board_driver.h"
#include "drivers/base/board_sound_driver.h"

class ssIfDriverConfig;

inline constexpr int kKonamiZ80Slot = 0;
inline constexpr int kKonamiSubSlot = 1;

void ssKonamiSetLineKeepSlot(ssBoardCpu& cpu, int line, int state);

// The 8039 in its slot: a 16-bit bus, its 4 KB program for opcodes and
// data, the port handlers, an acknowledge that answers 0; reset with INT
// clear.
void ssKonamiStartI8039(ssBoardCpu& sub, const uint8_t* program, cpumem_port_read_handler read,
                        cpumem_port_write_handler write);

// One Update: the Z80, then the 8039, for the same time; slot 0 active
// afterwards.
void ssKonamiRunZ80AndI8039(ssBoardCpu& z80, double z80_clock, ssBoardCpu& sub, double sub_clock, double seconds);

// The frame of these boards: the Z80 (the frame's processor) in slot 0 on a
// 64 KB image, the 8039 in slot 1 on its 4 KB program, both run by Update
// and left at destruction, the 8039 first.
//
// A board's Open loads LoadCodeAndSub, maps its Z80 between BeginZ80 and
// StartZ80, then StartSub; the chips follow.
class ssKonamiSlotBoard : public ssBoardDriver {
 public:
  static constexpr int kImageSize = 0x10000;
  static constexpr int kSubSize = 0x1000;
  static constexpr int kZ80Slot = kKonamiZ80Slot;
  static constexpr int kSubSlot = kKonamiSubSlot;

  void Update(double step_seconds, double sample_rate) override;

  const uint8_t* GetImage() const { return image_; }
  ssBoardCpu& GetZ80() { return cpu_; }
  ssBoardCpu& GetSub() { return sub_; }

 protected:
  ssKonamiSlotBoard(double z80_clock, double sub_clock);
  ~ssKonamiSlotBoard() override;

  // The regions "code" (the image) and "sub" (the 8039's program, at its
  // start whatever the item's offset), loaded leniently. False: Open stops.
  bool LoadCodeAndSub(ssIfDriverConfig* config);
  // The Z80's slot selected, a 16-bit big-endian bus and the Z80 set up
  // with `ack`; the board's map follows.
  void BeginZ80(cpu_irq_callback ack);
  // After the map: the map finished, the Z80's port handlers, the Z80 reset
  // with its lines clear.
  void StartZ80(cpumem_port_read_handler read, cpumem_port_write_handler write);
  // The 8039 started on the program with its port handlers, the Z80's slot
  // selected again; both processors then run.
  void StartSub(cpumem_port_read_handler read, cpumem_port_write_handler write);

  ssBoardCpu sub_;
  uint8_t image_[kImageSize] = {};
  uint8_t sub_code_[kSubSize] = {};

 private:
  double z80_clock_;
  double sub_clock_;
};
