// Shared pieces of the arcade board drivers: subtype matching for the
// factories, the file phase of Open with its three error styles, the sound
// processor reached through its info function (the standard Update, input
// lines, the hold acknowledge) and the FM interrupt relay.
//
// A board driver is one class derived from ssSoundDriver in one source file
// with its registration; these helpers keep that file to the board itself.
#pragma once
#include <cstddef>
#include <cstdint>

#include "cpu/env/cpu_info.h"

class ssIfDriverConfig;
class ssSoundDriver;

// ---- Factory ---------------------------------------------------------------

// The index of the configuration's subtype in `subtypes` when its family is
// `tag`; both compared whole and case-sensitive. -1 when either differs.
int ssBoardMatchSubtype(ssIfDriverConfig* config, const char* tag, const char* const* subtypes,
                        size_t count);

// ---- File phase of Open ----------------------------------------------------

// How Open reports what the archive set cannot give.
enum class ssBoardErrorStyle {
  kStrict,   // kind 3 for the archive list, kind 4 for a member; Open fails
  kQuiet,    // no archive: Open fails with the error left as it was
  kLenient,  // every result ignored; memory keeps its construction fill
};

// One file region of a board: the bytes the region's items are read into.
struct ssBoardRegion {
  const char* name;     // the region name of the title's file items
  uint8_t* base;        // the driver's array
  size_t size;          // its length in bytes
  bool ignore_offset;   // items are read at the start whatever their offset
  // Items hold 16-bit words low byte first (a 68000 program dumped from an
  // interleaved pair of ROMs): each pair is stored high byte first.
  bool swap_words = false;
};

// Opens the title's archive list and reads every file item of a known
// region into it, in list order, never past the region's end: an item whose
// offset lies outside the region reads nothing. Items of other regions are
// skipped. False when Open must fail under `style` (the error then set).
bool ssBoardLoadRegions(ssSoundDriver& driver, ssIfDriverConfig* config, const ssBoardRegion* regions,
                        size_t count, ssBoardErrorStyle style);

// ---- Sound processor -------------------------------------------------------

// A processor core reached through its info function, with the control
// functions fetched once at Init.
class ssBoardCpu {
 public:
  // CPU_INFO_INIT (0, clock 0, no configuration, `ack`) and the irq callback
  // set through set-info when `ack` is given.
  void Init(cpu_info_fn info, cpu_irq_callback ack);
  void Reset();
  void Exit();
  // Runs `cycles` cycles; returns what the core ran (0 before Init).
  int Execute(int cycles);
  // The standard Update: seconds x clock cycles, truncated toward zero;
  // neither the fraction nor the cycles run past the count are carried.
  void RunFor(double seconds, double clock);
  void SetLine(int line, int state);
  // A pulse: the line asserted and at once cleared (an edge for the NMI, a
  // request taken only if the processor accepts it at that moment).
  void PulseLine(int line);
  int GetLine(int line) const;
  // The hold acknowledge: a held line (state 2) is cleared; returns `vector`.
  int AcknowledgeHold(int line, int vector);
  cpu_info_fn Info() const { return info_; }
  bool IsReady() const { return execute_ != nullptr; }

 private:
  cpu_info_fn info_ = nullptr;
  cpu_execute_fn execute_ = nullptr;
  cpu_reset_fn reset_ = nullptr;
  cpu_exit_fn exit_ = nullptr;
};

// Timer ids of the FM interrupt relay: the chip's timer A and B overflows
// and the release of its interrupt by a flag reset.
inline constexpr int kBoardFmTimerA = 1;
inline constexpr int kBoardFmTimerB = 2;
inline constexpr int kBoardFmIrqRelease = 3;

// The FM interrupt relay of OnTimer: ids 1 and 2 go to the chip's timer hooks
// and assert input line 0, id 3 clears it. True when the id was one of them.
template <typename Chip>
bool ssBoardFmInterruptRelay(ssBoardCpu& cpu, Chip* chip, int id) {
  switch (id) {
    case kBoardFmTimerA:
      if (chip) chip->OnTimerA();
      cpu.SetLine(0, CPU_LINE_ASSERT);
      return true;
    case kBoardFmTimerB:
      if (chip) chip->OnTimerB();
      cpu.SetLine(0, CPU_LINE_ASSERT);
      return true;
    case kBoardFmIrqRelease:
      cpu.SetLine(0, CPU_LINE_CLEAR);
      return true;
    default:
      return false;
  }
}
