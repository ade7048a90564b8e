// The sound section of the Taito boards whose main processor the player
// runs (Galactic Storm, Grid Seeker and their kin): the F3 sound system's
// 68000 with 64 KB of work RAM and a 256 KB program, an ES5505 feeding an
// ES5510, and the counter/timer of a 68681-type DUART (no output port, so
// the ES5510 always runs). The main processor reaches it only through a
// 2 KB shared RAM, which the 68000 sees one byte per word at 0x140000.
//
// A board driver owns one and runs the 68000 in memory-map slot 1; the
// handlers reach the live one through Current().
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "drivers/base/board_driver.h"
#include "drivers/base/duart68681_timer.h"
#include "drivers/taito/taito_ensoniq_bus.h"

class ES5510;
class ssES5505;
class ssIfDriverConfig;
class ssMemoryDump;
class ssSoundDriver;

class TaitoEnsoniqSound {
 public:
  static constexpr uint32_t kProgramSize = 0x40000;
  static constexpr uint32_t kSubRom = 0x20000;  // bytes of each sound ROM
  static constexpr uint32_t kWorkSize = 0x10000;
  static constexpr uint32_t kSharedSize = 0x800;
  // The shared RAM fills a 64 KB page of the main processor's map.
  static constexpr uint32_t kSharedPage = 0x10000;
  static constexpr uint32_t kPcmsSpan = 0x100000;  // bytes of a split item used
  static constexpr uint32_t kEs5505Clock = 15238050;
  static constexpr double kCpuClock = 15238000.0;
  static constexpr int kTimerId = 1;
  static constexpr int kIrqLine = 6;
  static constexpr int kSlot = 1;

  // `sample_size` bytes of 16-bit sample memory, banks masked by `bank_mask`.
  TaitoEnsoniqSound(uint32_t sample_size, uint32_t bank_mask);
  ~TaitoEnsoniqSound();
  TaitoEnsoniqSound(const TaitoEnsoniqSound&) = delete;
  TaitoEnsoniqSound& operator=(const TaitoEnsoniqSound&) = delete;

  static TaitoEnsoniqSound* Current() { return current_; }

  // "sub0", "sub1", "pcm" and, with `split`, "pcms" of the title's items
  // (lenient: what is missing stays zero).
  bool Load(ssSoundDriver& driver, ssIfDriverConfig* config, bool split);
  // Slot 1: the 68000 and its map, reset from the program's first 8 bytes.
  void StartCpu();
  // The ES5510, the ES5505 at `mix` and the register view.
  void StartChips(int mix);
  // A slice of the board: the main processor `main` at `main_clock`, then
  // the 68000 for the same time; slot 0 is active again afterwards.
  void RunWith(ssBoardCpu& main, double seconds, double main_clock);
  // The boot: `cycles` cycles of the main processor, then of the 68000.
  void BootWith(ssBoardCpu& main, int cycles);
  // OnTimer's id 1: the DUART's tempo interrupt.
  void RaiseTimerInterrupt() { cpu_.SetLine(kIrqLine, CPU_LINE_ASSERT); }

  // Handlers of the 68000's map.
  static uint32_t SharedRead8(uint32_t address);
  static uint32_t SharedRead16(uint32_t address);
  static void SharedWrite8(uint32_t address, uint32_t value);
  static void SharedWrite16(uint32_t address, uint32_t value);
  static uint32_t DeviceRead8(uint32_t address);
  static uint32_t DeviceRead16(uint32_t address);
  static void DeviceWrite8(uint32_t address, uint32_t value);
  static void DeviceWrite16(uint32_t address, uint32_t value);
  static uint32_t DuartRead8(uint32_t address);
  static uint32_t DuartRead16(uint32_t address);
  static void DuartWrite(uint32_t address, uint32_t value);
  static int AcknowledgeIrq(int line);

  uint8_t* Shared() { return shared_.data(); }
  const std::vector<uint8_t>& Program() const { return program_; }
  const std::vector<uint8_t>& Samples() const { return samples_; }
  uint32_t BankMask() const { return bus_.bank_mask; }
  ssBoardCpu& Cpu() { return cpu_; }
  Duart68681Timer& Duart() { return duart_; }
  ES5510* Esp() const { return esp_.get(); }
  ssES5505* Chip() const { return chip_; }

 private:
  static uint32_t SharedIndex(uint32_t address) { return (address >> 1) & (kSharedSize - 1); }
  void LoadSplit(ssSoundDriver& driver, ssIfDriverConfig* config);

  static TaitoEnsoniqSound* current_;

  ssBoardCpu cpu_;
  Duart68681Timer duart_;
  std::unique_ptr<ES5510> esp_;
  ssES5505* chip_ = nullptr;
  ssMemoryDump* view_ = nullptr;
  TaitoEnsoniqBus bus_;
  std::vector<uint8_t> program_ = std::vector<uint8_t>(kProgramSize);
  std::vector<uint8_t> work_ = std::vector<uint8_t>(kWorkSize);
  std::vector<uint8_t> shared_ = std::vector<uint8_t>(kSharedPage);
  std::vector<uint8_t> samples_;
  bool started_ = false;
};

// The main processor's side of these boards (memory-map slot 0): its
// program from the four byte-wide "main0"-"main3" ROMs, fetched and read
// from 0; its RAM, bytes plain and words through the board's handlers; the
// shared RAM's 64 KB page.
struct TaitoMainMap {
  uint8_t* program;
  uint32_t program_size;
  uint8_t* ram;
  uint32_t ram_base;
  uint32_t ram_size;
  uint32_t (*ram_read16)(uint32_t address);
  void (*ram_write16)(uint32_t address, uint32_t value);
  uint8_t* shared_page;
  uint32_t shared_base;
};
bool TaitoLoadMainLanes(ssSoundDriver& driver, ssIfDriverConfig* config, uint8_t* program, uint32_t program_size);
// Maps the active slot.
void TaitoMapMain(const TaitoMainMap& map);
