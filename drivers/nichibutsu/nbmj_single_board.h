// What Nichibutsu's single-processor mahjong boards share. One Z80 runs game
// and sound, so the driver runs the game's own program with a short main
// program of its own written over the first bytes: that stub calls the
// game's sound initialisation and then polls a request flag on port 0xF0
// (0 none, 1 play, 2 stop) and the code on port 0xF1; a timer interrupt at
// 0x0038 calls the game's sound tick routine. The flag poll ends the execute
// call, so an idle board costs one instruction a slice.
//
// The program and RAM images are indexed by Z80 address; which ranges of
// them the Z80 sees is the board's own map.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssTimer;

class NbmjSingleBoard : public ssBoardDriver {
 public:
  static constexpr size_t kImageSize = 0x10000;
  static constexpr uint8_t kFlagPort = 0xF0;
  static constexpr uint8_t kCodePort = 0xF1;
  static constexpr uint8_t kPlayFlag = 1;
  static constexpr uint8_t kStopFlag = 2;
  static constexpr int kIrqTimerId = 0;
  static constexpr uint16_t kIrqEntry = 0x0038;

  // An address range of the Z80's map, both ends included.
  struct Range {
    uint16_t first;
    uint16_t last;
  };

  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // State, for the tests.
  uint32_t GetChecksum() const { return checksum_; }
  const uint8_t* GetProgram() const { return program_; }
  const uint8_t* GetRam() const { return ram_; }
  uint8_t GetPort(int port) const { return ports_[port & 0xFF]; }
  ssTimer* GetIrqTimer() const { return irq_timer_; }

 protected:
  explicit NbmjSingleBoard(double cpu_clock);

  // Reads the `code` items into the program image and takes the CRC-32 of
  // its first `checksum_bytes`. False when no archive opens (the error left
  // as it was).
  bool LoadProgram(ssIfDriverConfig* config, size_t checksum_bytes);
  // The Z80 with its acknowledge, its map (the program image read-only over
  // `program`, the RAM image over `ram`) and its port handlers, then reset.
  void StartCpu(const Range* program, size_t program_ranges, Range ram, uint8_t (*port_read)(uint16_t),
                void (*port_write)(uint16_t, uint8_t));
  // Bytes over the program image from `address` on, as far as it reaches.
  void Place(uint16_t address, const uint8_t* bytes, size_t count);
  void PlaceWord(uint16_t address, uint16_t value);

  // The port handlers of the derived boards come here: the request ports,
  // then the board's chip; every write is kept in the shadow.
  uint8_t ReadPort(uint16_t port);
  void WritePort(uint16_t port, uint8_t value);
  // The board's chip behind the other ports: a read answers or gives 0xFF.
  virtual uint8_t ReadChip(uint8_t port) = 0;
  virtual void WriteChip(uint8_t port, uint8_t value) = 0;
  // Timers other than the interrupt (the chip's own).
  virtual void OnChipTimer(int id) { (void)id; }

  ssTimer* irq_timer_;

 private:
  uint32_t checksum_ = 0;
  uint8_t program_[kImageSize] = {};
  uint8_t ram_[kImageSize] = {};
  uint8_t ports_[256] = {};  // 0xF0 the request flag, 0xF1 the code
};
