// Shared pieces of the arcade board drivers: subtype matching for the
// factories, the file phase of Open with its three error styles and its
// loading variations, the sound processor reached through its info function
// (the standard Update, input lines, the hold acknowledge, remembered line
// states, end of slice, a second processor's map slot), the pacing timer and
// the FM interrupt relay.
//
// The S98 log (S98Writer) and the filter groups (ssSoundTask::AddFilterChip)
// are services of the player core, which sits above this folder; drivers use
// them directly.
//
// A board driver is one class derived from ssSoundDriver in one source file
// with its registration; these helpers keep that file to the board itself.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "cpu/env/cpu_info.h"

class ssDriverConfig;
class ssIfDriverConfig;
class ssSoundDriver;
class ssUnZip;
struct ssRomEntry;

// ---- Factory ---------------------------------------------------------------

// The index of the configuration's subtype in `subtypes` when its family is
// `tag`; both compared whole and case-sensitive. -1 when either differs.
int ssBoardMatchSubtype(ssIfDriverConfig* config, const char* tag, const char* const* subtypes,
                        size_t count);
// A watcher of the subtype lists factories match against (null: none):
// called by ssBoardMatchSubtype with the tag and the whole list whenever the
// configuration's family is the tag. The record checks use it to learn the
// subtypes each factory answers.
using ssBoardSubtypeProbe = void (*)(const char* tag, const char* const* subtypes, size_t count);
void ssBoardSetSubtypeProbe(ssBoardSubtypeProbe probe);

// ---- File phase of Open ----------------------------------------------------

// How Open reports what the archive set cannot give. Whatever the style, an
// archive list that opens nothing fails Open with kind 3 and the list, and
// so does a "code" region whose listed items put nothing into it (with the
// reason of the first; a title that lists none runs the board without it);
// every member that is missing, unreadable, empty or cut inside a ROM
// page, and every item whose offset lies outside its region, is named in the
// driver's warnings ("Archive not found: NAME", "File read error: NAME (N of
// M bytes)"), which the screen shows once the board plays.
enum class ssBoardErrorStyle {
  kStrict,   // a member that cannot be read fails Open (kind 4, or 2 when unreadable)
  // A member that cannot be read also sets the error (kind 4) and the other
  // items are still read.
  kStrictGoOn,
  // Members that cannot be read are passed over (the three styles below
  // differ only in how their boards were once described).
  kStrictArchive,
  kQuiet,
  kLenient,  // memory a member does not reach keeps its construction fill
};

// Where an item's bytes go in its region.
enum class ssBoardSpread : uint8_t {
  kContiguous,  // byte i at offset + i
  // Byte i at offset + 2i: one ROM of an interleaved pair, the even bytes for
  // an even offset and the odd ones for an odd offset. The entry is staged
  // whole (its size from the archive) and spread up to the region's end.
  kAlternate,
};

// One file region of a board: the bytes the region's items are read into.
//
// Whatever the variation, an item stops at the region's end: the part of an
// item that does not fit is not read, and an item whose offset lies outside
// the region reads nothing. Open goes on with the rest of the list.
struct ssBoardRegion {
  const char* name;     // the region name of the title's file items
  uint8_t* base;        // the driver's array
  size_t size;          // its length in bytes
  bool ignore_offset;   // items are read at the start whatever their offset
  // Items hold 16-bit words low byte first (a 68000 program dumped from an
  // interleaved pair of ROMs): each pair is stored high byte first.
  bool swap_words = false;
  ssBoardSpread spread = ssBoardSpread::kContiguous;
  // At most this many bytes of each item (0: only the region's end bounds
  // it). Boards that load two halves into a staging buffer use it so that an
  // even-half item never runs into the odd half.
  size_t item_limit = 0;
  // When set: the byte count of the last item of this region that gave any
  // bytes (left alone when none did). Boards that need to know whether a
  // region was loaded, or how long its image is, read it.
  size_t* loaded = nullptr;
  // Items of this name at a lower offset belong to a later region of the
  // same name (one ROM set loaded two ways by address); the first region
  // whose `from_offset` the item's offset reaches takes it.
  size_t from_offset = 0;
  // The board's program: regions named "code" and those marked so, taken
  // together. A title whose items of them put no byte into any of them does
  // not open.
  bool program = false;
};

// Opens the title's archive list and reads every file item of a known
// region into it, in list order, never past the region's end: an item whose
// offset lies outside the region reads nothing. Items of other regions are
// skipped. False when Open must fail (the error then set; see
// ssBoardErrorStyle).
// A strict board that reports an unreadable member with another error kind
// than 4 ("Archive not found: ") passes it as `missing_kind`; the file name
// is the detail either way.
bool ssBoardLoadRegions(ssSoundDriver& driver, ssIfDriverConfig* config, const ssBoardRegion* regions,
                        size_t count, ssBoardErrorStyle style, int missing_kind = 4);

// What the items of a driver that reads them itself gave, said as
// ssBoardLoadRegions says it: each item noted is named in the driver's
// warnings when it is missing, unreadable, empty or cut inside a ROM page,
// or lies outside its region; the items of the program decide whether Open
// can go on.
class ssBoardLoadReport {
 public:
  // `program`: the name of the region the board's program comes from.
  ssBoardLoadReport(ssSoundDriver& driver, const char* program = "code");
  // Checks the configuration is a title entry, that it lists an item of the
  // program when `needs_program`, and opens its archive list into `zip`:
  // false with the error set (kind 3 and the list, or the missing program).
  bool OpenArchives(ssIfDriverConfig* config, ssUnZip& zip, bool needs_program = true);
  // One item read: `got` is ReadFile's answer for `room` bytes of room.
  void Note(const ssRomEntry& item, int32_t got, size_t room, bool program = false);
  // One item whose offset lies outside `region`.
  void NoteOutside(const ssRomEntry& item, const std::string& region, bool program = false);
  // True when some item of the program gave bytes; otherwise false with the
  // first program item's reason as the error.
  bool ProgramLoaded();

 private:
  void Problem(bool program, int kind, const std::string& detail);

  ssSoundDriver& driver_;
  std::string program_;
  ssDriverConfig* entry_ = nullptr;
  bool program_loaded_ = false;
  int program_kind_ = 0;
  std::string program_detail_;
};

// Names a member that a driver reads itself (not through
// ssBoardLoadRegions) in its warnings when it is missing, unreadable, empty
// or cut inside a ROM page: `got` is what ReadFile answered for `room` bytes
// of room.
void ssBoardWarnMember(ssSoundDriver& driver, const ssRomEntry& item, int32_t got, size_t room);
// The detail of that report and its error kind (4 missing, 2 unreadable,
// empty or cut); empty when the member read whole.
std::string ssBoardMemberProblem(const ssRomEntry& item, int32_t got, size_t room, int* kind);

// "Unsupported cartridge: NAME (CRC-32 XXXXXXXX)" for a cartridge a player
// does not recognise: NAME is the title's last item of `region`.
std::string ssBoardUnsupportedCartridge(ssIfDriverConfig* config, const char* region, uint32_t crc);

// Two halves into one image: dst[2i] = staging[i] and dst[2i + 1] =
// staging[half + i] for i below `half`, as far as both buffers reach (a
// 68000 program kept as an even-byte ROM and an odd-byte ROM). Returns the
// number of words written.
size_t ssBoardInterleaveHalves(uint8_t* dst, size_t dst_size, const uint8_t* staging, size_t staging_size,
                               size_t half);

// ---- Options of Open -------------------------------------------------------

// Option `name` of the title, `def` when it sets none or there is no title.
int32_t ssBoardOptionOr(ssIfDriverConfig* config, const char* name, int32_t def);
// Option `name` of the title (`def` when it sets none) held to lo..hi: a
// value outside is clamped, and the driver's warnings say so ("Option
// NAME=V is outside LO..HI; X is used").
int32_t ssBoardOption(ssSoundDriver& driver, ssIfDriverConfig* config, const char* name, int32_t def, int32_t lo,
                      int32_t hi);
// The same for an option no value outside lo..hi can stand in for: false,
// with the error "Option NAME=V is outside LO..HI", when it lies outside;
// `value` receives it otherwise.
bool ssBoardOptionInRange(ssSoundDriver& driver, ssIfDriverConfig* config, const char* name, int32_t def,
                          int32_t lo, int32_t hi, int32_t* value);

// ---- Sound processor -------------------------------------------------------

// A processor core reached through its info function, with the control
// functions fetched once at Init.
//
// Processor state: a kit core keeps one active context, so two processors of
// one model on a board (two Z80s, a 68EC020 and a 68000) would share it. Each
// ssBoardCpu initialised on a core that another live one already uses keeps
// its own saved context, and every call below that reaches the core loads it
// first (saving the one that was loaded). A call made for one processor from
// inside the other's Execute (a handler raising the other's line) loads it
// only for that call and puts the running one, and its memory slot, back. A
// processor alone on its core never copies a context.
//
// Elapsed cycles: the cycles run since Reset, as a 64-bit count. Inside a
// handler of the running processor it is the earlier slices + the cycles
// requested for this one - the cycles still remaining; a slice cut short by
// EndSlice counts only what ran.
class ssBoardCpu {
 public:
  // Register numbers 0 to kRegisters - 1 are kept for the panel.
  static constexpr int kRegisters = 64;

  ssBoardCpu() = default;
  ssBoardCpu(const ssBoardCpu&) = delete;
  ssBoardCpu& operator=(const ssBoardCpu&) = delete;
  ~ssBoardCpu();

  // CPU_INFO_INIT (0, clock 0, no configuration, `ack`) and the irq callback
  // set through set-info when `ack` is given.
  void Init(cpu_info_fn info, cpu_irq_callback ack);
  // The acknowledge as the fourth argument of init only, with no set-info
  // call: the way of the V30, 6803/HD63701, i8039, 6809, 68000, M37710,
  // H8/3002 and uPD7810 cores. `config` is init's third argument, the core's
  // own configuration (the uPD7810's type and I/O-line callback); null for
  // none.
  void InitWithAck(cpu_info_fn info, cpu_irq_callback ack, const void* config = nullptr);
  // On a board with two processors: the memory-map slot (0 or 1) of this
  // one, set before Init. Init then uses it as the core index, and every call
  // that reaches the core or its map selects the slot first. -1 (the
  // default): a single processor, no selection.
  void SetSlot(int slot) { slot_ = slot; }
  int GetSlot() const { return slot_; }
  // Makes this processor's map the active one (nothing for a single one).
  void Select() const;
  // Resets the core and the elapsed count.
  void Reset();
  void Exit();
  // Runs `cycles` cycles; returns what the core ran (0 before Init).
  int Execute(int cycles);
  // The standard Update: seconds x clock cycles, truncated toward zero;
  // neither the fraction nor the cycles run past the count are carried.
  void RunFor(double seconds, double clock);
  // The rounding Update: seconds x clock + 0.5 cycles, truncated.
  void RunForRounded(double seconds, double clock);
  // The exact Update: seconds x clock cycles with what the last call left
  // over (the fraction below a cycle, less the cycles the core ran past its
  // count), so that the processor keeps to its clock over any number of
  // slices. Cycles an EndSlice cut off are not owed. Reset starts afresh.
  void RunForExact(double seconds, double clock);
  // End of slice: the running execute call stops after the current
  // instruction (the core's remaining-cycle counter set to 0); the program
  // goes on at the next Update. For a handler on an idle address.
  void EndSlice();
  // Cycles run since Reset (see above).
  uint64_t ElapsedCycles() const;
  // ElapsedCycles of the processor at `cpu` (an ssBoardCpu): the time source
  // of a chip that places each write at the cycle it was made on.
  static uint64_t ElapsedOf(const void* cpu) { return static_cast<const ssBoardCpu*>(cpu)->ElapsedCycles(); }
  void SetLine(int line, int state);
  // A pulse: the line asserted and at once cleared (an edge for the NMI, a
  // request taken only if the processor accepts it at that moment).
  void PulseLine(int line);
  int GetLine(int line) const;
  // The hold acknowledge: a held line (state 2) is cleared; returns `vector`.
  int AcknowledgeHold(int line, int vector);
  // Remembered line states (the 6809 and HD6309 boards): the state set last
  // is kept per line, and the acknowledge clears a line only when the kept
  // state is hold, whatever the core reports.
  void SetRememberedLine(int line, int state);
  int GetRememberedLine(int line) const;
  int AcknowledgeRemembered(int line, int vector);
  void ForgetLines();
  // Register n (CPU_INFO_REGISTER + n) of this processor.
  int64_t GetRegister(int n) const;
  // Registers 0 to kRegisters - 1 as they stood after this processor's last
  // Execute, for the driver panel (ssDriverInfo::SetCpuRegisters); kept only
  // while the processor shares its core (one alone is read from the core).
  const uint32_t* Registers() const { return registers_; }
  bool SharesCore() const { return shared_; }
  cpu_info_fn Info() const { return info_; }
  bool IsReady() const { return execute_ != nullptr; }

 private:
  void ClearInputLines();
  class Use;  // board_driver.cpp: this processor loaded for one call
  void Join();
  void Leave();
  void SaveContext();
  void KeepRegisters();

  cpu_info_fn info_ = nullptr;
  cpu_execute_fn execute_ = nullptr;
  cpu_reset_fn reset_ = nullptr;
  cpu_exit_fn exit_ = nullptr;
  cpu_get_context_fn get_context_ = nullptr;
  cpu_set_context_fn set_context_ = nullptr;
  int32_t* icount_ = nullptr;
  int slot_ = -1;
  // Sharing: another live processor uses the same core; `resident_` while
  // this one's context is the core's; the saved context otherwise.
  bool shared_ = false;
  bool resident_ = false;
  bool joined_ = false;
  std::unique_ptr<uint8_t[]> context_;
  size_t context_size_ = 0;
  bool context_saved_ = false;
  // Elapsed cycles: earlier slices, the running slice's request and what
  // EndSlice cut from it.
  uint64_t elapsed_ = 0;
  double carry_ = 0.0;  // RunForExact's cycles owed (below 1) or run ahead (negative)
  int64_t requested_ = 0;
  int64_t cut_ = 0;
  // Lines 0 to 7 and the NMI (CPU_INPUT_LINE_NMI) in the last entry.
  static constexpr int kRememberedLines = 9;
  static int RememberedIndex(int line);
  uint8_t remembered_[kRememberedLines] = {};
  uint32_t registers_[kRegisters] = {};
};

// ---- Pacing timer ----------------------------------------------------------

// Arms a timer (an ssTimer) to fire every `period` seconds, first one period
// after its current time. A timer whose id OnTimer ignores still bounds every
// scheduler step, so no Update slice is longer than its period.
template <typename Timer>
void ssBoardArmTimer(Timer& timer, double period) {
  timer.period = period;
  timer.due = timer.current + period;
}

// Timer ids of the FM interrupt relay: the chip's timer A and B overflows
// and the release of its interrupt by a flag reset.
inline constexpr int kBoardFmTimerA = 1;
inline constexpr int kBoardFmTimerB = 2;
inline constexpr int kBoardFmIrqRelease = 3;

// The FM interrupt relay of OnTimer: ids 1 and 2 go to the chip's timer hooks
// and assert input `line` (0 unless the board wires the chip elsewhere, e.g.
// a 68000 autovector level), id 3 clears it. True when the id was one of
// them.
template <typename Chip>
bool ssBoardFmInterruptRelay(ssBoardCpu& cpu, Chip* chip, int id, int line = 0) {
  switch (id) {
    case kBoardFmTimerA:
      if (chip) chip->OnTimerA();
      cpu.SetLine(line, CPU_LINE_ASSERT);
      return true;
    case kBoardFmTimerB:
      if (chip) chip->OnTimerB();
      cpu.SetLine(line, CPU_LINE_ASSERT);
      return true;
    case kBoardFmIrqRelease:
      cpu.SetLine(line, CPU_LINE_CLEAR);
      return true;
    default:
      return false;
  }
}

// The same relay for a chip without timer hooks (the OPN family): only the
// line moves.
struct ssBoardNoTimerHooks {
  void OnTimerA() {}
  void OnTimerB() {}
};
inline bool ssBoardFmInterruptRelay(ssBoardCpu& cpu, int id, int line = 0) {
  return ssBoardFmInterruptRelay(cpu, static_cast<ssBoardNoTimerHooks*>(nullptr), id, line);
}
