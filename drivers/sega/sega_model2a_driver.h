// Sega Model 2A sound board: a 68000 at 12 MHz and one SCSP sharing 512 KB of
// sound RAM. A 1 MB board area holds the sound RAM (0x00000-0x7FFFF) and the
// program ROM (0x80000-0xFFFFF, seen at 0x600000); the sample ROMs appear
// through three windows from 0x800000, two of them moved by the bank bit.
// The game's codes arrive as MIDI bytes A0 hh ll.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "drivers/sega/sega_scsp_board.h"

class ssDriverRegistry;
class ssMemoryDump;
class ssTimer;

class Model2ADriver : public SegaScspBoard {
 public:
  static constexpr double kCpuClock = 12000000.0;
  static constexpr int kStepTimerId = 1;
  static constexpr double kStepPeriod = 1.0 / 840.0;
  static constexpr uint32_t kViewOffset = 0x400;  // the SCSP's common registers
  static constexpr uint32_t kViewSize = 512;

  SS_BOARD_FACTORY_DECL;
  static Model2ADriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;

  // Data accesses of the sound RAM at 0x000000-0x07FFFF (also reached by the
  // tests): mirrored every 256 KB while the SCSP's memory-size bit is 0.
  static uint32_t ReadRamByte(uint32_t address);
  static uint32_t ReadRamWord(uint32_t address);
  static void WriteRamByte(uint32_t address, uint32_t value);
  static void WriteRamWord(uint32_t address, uint32_t value);
  // The SCSP's dword access: 16 bits of register, the upper half zero; a
  // write goes to the word and the next one.
  static uint32_t ReadScspDword(uint32_t address);
  static void WriteScspDword(uint32_t address, uint32_t value);

  // State, for tests.
  const std::vector<uint8_t>& GetBoard() const { return board_area_; }
  ssMemoryDump* GetView() const { return view_.get(); }

 private:
  Model2ADriver();
  void SelectBank(uint32_t value) override;
  static uint32_t RamOffset(uint32_t address);

  static inline Model2ADriver* instance_ = nullptr;

  std::vector<uint8_t> board_area_;
  std::unique_ptr<ssMemoryDump> view_;
  std::unique_ptr<ssTimer> step_timer_;
};
