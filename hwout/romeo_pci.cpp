// ROMEO: finding the card on the PCI bus, probing its chips and crystals,
// reset and the clock ranges.
#include "hwout/romeo_pci.h"

#include "hwout/hw_clock.h"
#include "hwout/scheduled_stream.h"
#include "platform/message_box.h"

namespace {

constexpr uint8_t kConfigId = 0x00;
constexpr uint8_t kConfigBase = 0x14;
// Bits of a chip's control word. Without kRunning the chip is held in reset; kSecondCrystal equals
// the value 1 that the clock selections store.
constexpr uint32_t kSecondCrystal = 0x01, kRunning = 0x80;
constexpr uint32_t kClockIndicator = 0x80000000u;
constexpr uint32_t kFifoClear = 0x80000000u;
constexpr uint32_t kCrystalProbeMs = 1000;

}  // namespace

ssRomeoAccessPCI::ssRomeoAccessPCI(const ssRealChipSettings& settings, ssHwClock& clock)
    : settings_(settings), clock_(clock) {}

ssRomeoAccessPCI::~ssRomeoAccessPCI() { Close(); }

bool ssRomeoAccessPCI::LoadLibrary() {
  // A loaded library implies resolved entries, because a failed lookup below unloads it again.
  if (library_.loaded()) return true;
  if (!library_.load(settings_.pcidebug_library)) return false;
  pci_.config_read_long = library_.function<decltype(pci_.config_read_long)>("_pciConfigReadLong");
  pci_.mem_read_long = library_.function<decltype(pci_.mem_read_long)>("_MemReadLong");
  pci_.mem_write_long = library_.function<decltype(pci_.mem_write_long)>("_MemWriteLong");
  pci_.mem_read_char = library_.function<decltype(pci_.mem_read_char)>("_MemReadChar");
  pci_.mem_write_char = library_.function<decltype(pci_.mem_write_char)>("_MemWriteChar");
  if (pci_.config_read_long && pci_.mem_read_long && pci_.mem_write_long && pci_.mem_read_char &&
      pci_.mem_write_char)
    return true;
  // Unloads the library and clears the partly filled entries, so a later Open tries again from the
  // start.
  Close();
  return false;
}

// Tries all 256 * 32 * 8 = 65536 addresses in order and keeps the first one whose identifier is in
// kCardIds.
bool ssRomeoAccessPCI::FindCard() {
  for (uint32_t bus = 0; bus < 256; ++bus)
    for (uint32_t device = 0; device < 32; ++device)
      for (uint32_t function = 0; function < 8; ++function) {
        // The function takes bits 0-2, the device bits 3-7 and the bus the bits from 8 up: bus 2,
        // device 5, function 1 gives 512 + 40 + 1 = 553.
        const uint32_t address = bus << 8 | device << 3 | function;
        const uint32_t id = pci_.config_read_long(address, kConfigId);
        for (uint32_t card : kCardIds)
          if (id == card) {
            // The highest address is 65535, so the signed field stays positive and -1 is free to
            // mean no card.
            config_address_ = int32_t(address);
            return true;
          }
      }
  return false;
}

// A crystal runs when the clock indicator of its chip's control word
// toggles with that crystal selected.
void ssRomeoAccessPCI::ProbeCrystals() {
  // Both chips are switched to their second crystal and left there; the Reset(0) that Open makes
  // afterwards writes the selected crystals back.
  WriteLong(SS_PORT_OPNA_CONTROL, kRunning | kSecondCrystal);
  WriteLong(SS_PORT_OPM_CONTROL, kRunning | kSecondCrystal);
  clock_.SleepMs(10);
  // Reference levels for the loop below: a later reading that differs from them proves a toggle.
  const uint32_t opna0 = ReadLong(SS_PORT_OPNA_CONTROL) & kClockIndicator;
  const uint32_t opm0 = ReadLong(SS_PORT_OPM_CONTROL) & kClockIndicator;
  const uint32_t start = clock_.NowMs();
  // The unsigned difference stays right when the millisecond counter wraps: from 0xFFFFFFF0 to
  // 0x10 it gives 32.
  while (uint32_t(clock_.NowMs() - start) < kCrystalProbeMs) {
    if (settings_.romeo_enable_x2 && !x2_found_ && (ReadLong(SS_PORT_OPNA_CONTROL) & kClockIndicator) != opna0)
      x2_found_ = 1;
    if (settings_.romeo_enable_x3 && !x3_found_ && (ReadLong(SS_PORT_OPM_CONTROL) & kClockIndicator) != opm0)
      x3_found_ = 1;
    // A crystal that is not enabled counts as settled, so the full second is spent only when an
    // enabled one stays silent.
    if ((!settings_.romeo_enable_x2 || x2_found_) && (!settings_.romeo_enable_x3 || x3_found_)) break;
    clock_.Yield();
  }
}

// The order matters: the library supplies the configuration reads, these find the card, and its
// address yields the register base. present_ has to be set before Reset, which otherwise returns
// at once, and opm_present_ is cleared before it because Reset is what detects the YM2151.
int ssRomeoAccessPCI::Open() {
  config_address_ = -1;
  register_base_ = 0xFFFFFFFF;
  if (!LoadLibrary()) return 0;
  if (!FindCard()) {
    config_address_ = -1;
    return 0;
  }
  // The low four bits of a PCI memory base register are flags, not address: 0xFEB00008 becomes
  // 0xFEB00000.
  register_base_ = pci_.config_read_long(uint32_t(config_address_), kConfigBase) & ~0xFu;
  present_ = 1;
  opm_present_ = 0;
  x2_found_ = x3_found_ = 0;
  wait_pending_ = false;
  if (settings_.romeo_enable_x2 || settings_.romeo_enable_x3) ProbeCrystals();
  // The counter paces the OPNA accesses in cycles of its 8 MHz master clock.
  ticks_per_4096_cycles_ = clock_.CounterFrequency() * 4096 / kOpnaMasterClock;
  Reset(0);
  if (!present_) return 0;  // the card stopped answering during its reset
  plat::debug_printf("ROMEO: %08x\n%s OPM\nclock X2 %s\nclock X3 %s\n", register_base_,
                     opm_present_ ? "with" : "without", x2_found_ ? "found" : "not found",
                     x3_found_ ? "found" : "not found");
  return 1;
}

void ssRomeoAccessPCI::Close() {
  // The reset still needs the library's entries, so it comes before the library is freed and the
  // entries are cleared.
  if (present_) {
    Reset(0);
    present_ = 0;
  }
  opm_present_ = 0;
  library_.free();
  pci_ = Entries{};
}

// A mask of 0 means every chip, which takes about 70 ms of sleeping. The call blocks for that
// time, and kinds without a branch here do nothing.
void ssRomeoAccessPCI::Reset(int m) {
  if (!present_) return;
  // Both kinds are served by the one YM2608, so resetting either restarts the other too.
  if (m == 0 || (m & SS_REAL_OPN3L) || (m & SS_REAL_PSG)) {
    // The YM2608 held in reset on the selected crystal, then released.
    clock_.SleepMs(20);
    WriteLong(SS_PORT_OPNA_CONTROL, uint32_t(opna_clock_select_));
    clock_.SleepMs(20);
    WriteLong(SS_PORT_OPNA_CONTROL, uint32_t(opna_clock_select_) | kRunning);
    clock_.SleepMs(10);
  }
  if (m == 0 || (m & SS_REAL_OPM)) {
    // A fitted YM2151 reads 0xFF from its status in reset and 0 once it
    // runs; an empty socket reads the same either way.
    WriteLong(SS_PORT_OPM_CONTROL, uint32_t(opm_clock_select_));
    clock_.SleepMs(10);
    const uint8_t held = ReadByte(SS_PORT_OPM_DATA);
    WriteLong(SS_PORT_OPM_CONTROL, uint32_t(opm_clock_select_) | kRunning);
    clock_.SleepMs(10);
    const uint8_t running = ReadByte(SS_PORT_OPM_DATA);
    // Both readings are needed: a socket that reads 0xFF twice fails the second test, and one that
    // reads 0 twice fails the first. The flag is only ever set here, so a later reset without this
    // answer does not clear it.
    if (held == 0xFF && running == 0) {
      opm_present_ = 1;
      WriteLong(SS_PORT_OPM_FIFO, kFifoClear);
      last_opm_counter_ = -1;
    }
  }
}

int ssRomeoAccessPCI::IsChipPresent(int kind, int slot) {
  if (!present_ || slot != 0) return 0;
  // Compares whole values, so kind must be a single one; a mask of several falls through to 0.
  switch (kind) {
    case SS_REAL_OPN3L:
    case SS_REAL_PSG: return present_;
    case SS_REAL_OPM: return opm_present_;
    default: return 0;  // no full OPNA with ADPCM memory, no OPL or OPLL
  }
}

// Range ends are inclusive, and the second range counts only if the probe found X2. With the
// default settings 8000000 is accepted for a YM2608 on any present card, 7957200 only with X2.
bool ssRomeoAccessPCI::SupportsClock(int clock_kind, uint32_t clock, int slot) {
  if (!present_ || slot != 0) return false;
  switch (clock_kind) {
    case SS_CLOCK_YM2608:
      return settings_.ym2608_x1.Contains(clock) || (x2_found_ && settings_.ym2608_x2.Contains(clock));
    case SS_CLOCK_YM2203:
      return settings_.ym2203_x1.Contains(clock) || (x2_found_ && settings_.ym2203_x2.Contains(clock));
    case SS_CLOCK_AY8910:
      // The AY8910 range depends on X2 as well: its default 1989300 is a quarter of the YM2608's
      // 7957200.
      return settings_.ay38910_x1.Contains(clock) || (x2_found_ && settings_.ay38910_x3.Contains(clock));
    default: return false;
  }
}

bool ssRomeoAccessPCI::SupportsOpmClock(uint32_t clock) {
  if (!present_) return false;
  // By default 4000000 needs no probe result, while 3579545 needs X3.
  return settings_.ym2151_x1.Contains(clock) || (x3_found_ && settings_.ym2151_x3.Contains(clock));
}

// The selection takes effect at the next reset; a clock in neither range
// leaves it as it was.
void ssRomeoAccessPCI::SelectClock(int clock_kind, uint32_t clock, int) {
  if (!present_) return;
  const ssRealChipSettings::Range* first = nullptr;
  const ssRealChipSettings::Range* second = nullptr;
  switch (clock_kind) {
    case SS_CLOCK_YM2608: first = &settings_.ym2608_x1, second = &settings_.ym2608_x2; break;
    case SS_CLOCK_YM2203: first = &settings_.ym2203_x1, second = &settings_.ym2203_x2; break;
    case SS_CLOCK_AY8910: first = &settings_.ay38910_x1, second = &settings_.ay38910_x3; break;
    default: return;
  }
  // The first crystal wins if both ranges hold the clock. One selection serves all three kinds, so
  // the latest matching call decides for all of them; 7957200 for a YM2608 stores 1 when X2 was
  // found.
  if (first->Contains(clock))
    opna_clock_select_ = 0;
  else if (x2_found_ && second->Contains(clock))
    opna_clock_select_ = 1;
}

// Kept apart from the YM2608's selection, and likewise only stored: Reset writes it to the control
// word. A clock outside the usable ranges changes nothing.
void ssRomeoAccessPCI::SelectOpmClock(uint32_t clock, int) {
  if (!present_) return;
  if (settings_.ym2151_x1.Contains(clock))
    opm_clock_select_ = 0;
  else if (x3_found_ && settings_.ym2151_x3.Contains(clock))
    opm_clock_select_ = 1;
}
