/*
 * Runs a cartridge's sound program on a Z80 and starts each song through a small handler planted
 * in its memory. Open loads the cartridge, looks up its CRC in the title and glue tables, copies
 * what they name into z80_ and maps the bus. When no title matches, the cartridge is treated as a
 * row of equal images, and Play copies in the one its code selects. Play then resets the Z80, lets
 * it initialise and pulses the NMI, which enters the handler. Update runs the Z80 only while
 * playing_ is set.
 */
#include "drivers/snk/ngp_driver.h"

#include <zlib.h>

#include <cstring>
#include <iterator>

#include "archive/unzip.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/t6w28.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "snk";
constexpr const char* kSubtypes[] = {"ngp"};

// No type record: the title entry gives the files and the option.
const ssDriverTypeRecord kRecords[] = {
    {},
};

constexpr int kTimerId = 1;
constexpr double kTimerPeriod = 1.0 / 248.0;
constexpr size_t kZ80Size = 0x10000;

// No cartridge rows are shipped: only the end entries.
const NgpTitleEntry kBuiltInTitles[] = {{}};
const NgpGlueEntry kBuiltInGlue[] = {{}};
const NgpTitleEntry* g_titles = kBuiltInTitles;
const NgpGlueEntry* g_glue = kBuiltInGlue;
int g_start_cycles = NeogeoPokectDriver::kStartCycles;

// The list ends at its first zero, so in {A, B, 0, C} the entry C is not found. A CRC of zero, as
// when no file was read, matches nothing.
bool ListsCrc(const uint32_t (&crcs)[NgpTitleEntry::kCrcCount], uint32_t crc) {
  for (uint32_t c : crcs) {
    if (c == 0) return false;
    if (c == crc) return true;
  }
  return false;
}

// 0066: JP 2F00h, the NMI's way to the start handler.
constexpr uint8_t kNmiJump[] = {0xC3, 0x00, 0x2F};
// 2F00: PUSH AF, HL, DE, BC, IX, IY / the call / POP IY, IX, BC, DE, HL,
// AF / NOP / RETI. A known title calls its glue (NOP NOP CALL 2000h), a
// sound-RAM image the program's entry (LD A,3 / CALL 04FAh).
constexpr uint8_t kHandlerHead[] = {0xF5, 0xE5, 0xD5, 0xC5, 0xDD, 0xE5, 0xFD, 0xE5};
constexpr uint8_t kCallGlue[] = {0x00, 0x00, 0xCD, 0x00, 0x20};
// Must stay as long as kCallGlue, because InstallStartHandler copies either one with that size.
constexpr uint8_t kCallImage[] = {0x3E, 0x03, 0xCD, 0xFA, 0x04};
constexpr uint8_t kHandlerTail[] = {0xFD, 0xE1, 0xDD, 0xE1, 0xC1, 0xD1, 0xE1, 0xF1, 0x00, 0xED, 0x4D};

}  // namespace

SS_BOARD_FACTORY(NeogeoPokectDriver, kTag, kSubtypes, kRecords);

// The pointers are kept, not the rows, and current_ later points into the title table, so both
// tables must outlive the driver's use of them. Each must end with a row whose first CRC is zero,
// the only stop for the loops in Open. A null pointer brings back the built-in table.
void NeogeoPokectDriver::SetTables(const NgpTitleEntry* titles, const NgpGlueEntry* glue) {
  g_titles = titles ? titles : kBuiltInTitles;
  g_glue = glue ? glue : kBuiltInGlue;
}

void NeogeoPokectDriver::SetStartCycles(int cycles) { g_start_cycles = cycles > 0 ? cycles : kStartCycles; }

// cartridge_ is allocated without zeroing; ClearCartridgeTo does that piece by piece, only as far
// as bytes are needed.
NeogeoPokectDriver::NeogeoPokectDriver()
    : Z80VectorBoard(kCpuClock),
      cartridge_(new uint8_t[kCartridgeSize]), z80_(new uint8_t[kZ80Size]()) {
  std::memset(ports_, 0xFF, sizeof(ports_));
  timer_ = Own(new ssTimer(kTimerId));
}

// Cuts a copy to what both areas hold, as table rows may run past them. A length of 0x1000 to
// destination 0xF800 copies 0x800 bytes. The starts are checked first, so the subtractions cannot
// wrap below zero.
void NeogeoPokectDriver::CopyToZ80(size_t source, size_t destination, size_t length) {
  if (source >= kCartridgeSize || destination >= kZ80Size) return;
  if (length > kCartridgeSize - source) length = kCartridgeSize - source;
  if (length > kZ80Size - destination) length = kZ80Size - destination;
  ClearCartridgeTo(source + length);
  std::memcpy(z80_.get() + destination, cartridge_.get() + source, length);
}

// cleared_ only grows, and the bytes below it are left alone. Moving from 0x1000 to 0x3000 zeroes
// just that stretch, and a later call for 0x2000 does nothing. It must therefore run before data
// is read into an area, or it would wipe that data.
void NeogeoPokectDriver::ClearCartridgeTo(size_t end) {
  if (end > kCartridgeSize) end = kCartridgeSize;
  if (end <= cleared_) return;
  std::memset(cartridge_.get() + cleared_, 0, end - cleared_);
  cleared_ = end;
}

bool NeogeoPokectDriver::LoadCartridge(ssIfDriverConfig* config, uint32_t& crc) {
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  if (!entry) {
    SetError(kErrorArchiveOpen, std::string());
    return false;
  }
  ssUnZip zip;
  const bool opened = zip.Open(entry->archive);  // a missing archive fails at its items
  for (const ssRomEntry& item : entry->roms) {
    // Other item types are skipped without being counted, so they take no slot in the cartridge.
    if (item.type != "rom") continue;
    const int32_t size = zip.GetFileSize(item.file, item.crc32);
    if (size < 0) {
      if (opened)
        SetError(kErrorArchiveNotFound, item.file);
      else
        SetError(kErrorArchiveOpen, entry->archive);
      zip.Close();
      return false;
    }
    // Item n goes to n x 4 KB; items past the 8 MB area read nothing.
    const size_t offset = static_cast<size_t>(file_count_) * kImageSize;
    if (offset < kCartridgeSize) {
      // The gap before the item and the room its bytes take read as zero.
      ClearCartridgeTo(offset + static_cast<size_t>(size));
      const int32_t got = zip.ReadFile(item.file, cartridge_.get() + offset, kCartridgeSize - offset, 0, item.crc32);
      // An empty member is no cartridge.
      if (got <= 0) {
        SetError(got < 0 ? kErrorFileRead : kErrorInvalidFormat, item.file);
        zip.Close();
        return false;
      }
      ClearCartridgeTo(offset + static_cast<size_t>(got));
      const size_t counted = static_cast<size_t>(size) < kCartridgeSize ? static_cast<size_t>(size) : kCartridgeSize;
      ClearCartridgeTo(counted);
      // For a single file this is the CRC of the file's contents up to the area's size, the value
      // the tables are searched for.
      crc = static_cast<uint32_t>(crc32(0L, cartridge_.get(), static_cast<uInt>(counted)));
    }
    ++file_count_;
  }
  zip.Close();
  return true;
}

bool NeogeoPokectDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "NEOGEO POCKET", driver_cpu::kZ80, driver_cpu::kNone, "T6W28");
  uint32_t crc = 0;
  if (!LoadCartridge(config, crc)) return false;

  // The search does not stop at a match: each matching row is copied in, and the last one becomes
  // current_.
  for (const NgpTitleEntry* t = g_titles; t->crcs[0] != 0; ++t) {
    if (!ListsCrc(t->crcs, crc)) continue;
    CopyToZ80(t->program_source, t->program_destination, t->program_length);
    current_ = t;
  }
  for (const NgpGlueEntry* g = g_glue; g->crcs[0] != 0; ++g) {
    if (!ListsCrc(g->crcs, crc) || !g->code) continue;
    const size_t room = kZ80Size - kGlue;
    // Copied after the program, so the glue wins where the two overlap.
    std::memcpy(z80_.get() + kGlue, g->code, g->length < room ? static_cast<size_t>(g->length) : room);
  }
  if (!current_) CopyToZ80(0, 0, kImageSize);

  timer_->period = kTimerPeriod;
  // The first interrupt comes one full period from now, not at once.
  timer_->due = timer_->current + kTimerPeriod;

  vector_ = 0xFF;
  cpu_.Init(&z80_info, &NeogeoPokectDriver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  cpumem_map_code_ram(0x0000, 0x0FFF, z80_.get());
  cpumem_map_rom(0x2000, 0x3FFF, z80_.get() + 0x2000);
  cpumem_install_read(0x4000, 0x4FFF, static_cast<uint32_t (*)(uint32_t)>(&cpu_read_ff));
  cpumem_install_write(0x4000, 0x4FFF, &NeogeoPokectDriver::WritePsg);
  cpumem_finish_map();
  cpumem_set_port_read(&NeogeoPokectDriver::PortRead);
  cpumem_set_port_write(&NeogeoPokectDriver::PortWrite);
  opened_ = true;

  const int sn_mix = ssBoardOptionOr(config, "sn_mix", 144);
  psg_ = Own(new ssT6W28());
  task.StartChip(psg_, sn_mix, kPsgClock);
  return true;
}

// Writes the jump at 0066h and the handler's three parts end to end, 24 bytes in all.
// kStartHandler has to agree with the address inside kNmiJump. Play repeats this each time, since
// copying an image to address 0 overwrites the jump.
void NeogeoPokectDriver::InstallStartHandler() {
  uint8_t* m = z80_.get();
  std::memcpy(m + 0x0066, kNmiJump, sizeof(kNmiJump));
  uint8_t* h = m + kStartHandler;
  std::memcpy(h, kHandlerHead, sizeof(kHandlerHead));
  h += sizeof(kHandlerHead);
  std::memcpy(h, current_ ? kCallGlue : kCallImage, sizeof(kCallGlue));
  h += sizeof(kCallGlue);
  std::memcpy(h, kHandlerTail, sizeof(kHandlerTail));
}

bool NeogeoPokectDriver::Play(int code) {
  if (!current_ && file_count_ > 0) {
    // Image n for code n; codes past the last image play the last one.
    const unsigned last = static_cast<unsigned>(file_count_ - 1);
    // With three images, code 1 takes image 1 and code 9 takes image 2. A negative code becomes a
    // huge unsigned number and so also takes the last image.
    const unsigned n = static_cast<unsigned>(code) < last ? static_cast<unsigned>(code) : last;
    CopyToZ80(static_cast<size_t>(n) * kImageSize, 0, kImageSize);
  }
  // Stored directly, not through PortWrite, which would load a song set for this port.
  ports_[kRequestPort] = static_cast<uint8_t>(code);
  InstallStartHandler();
  cpu_.Reset();
  // The program gets this run to initialise before the NMI, whose handler pushes registers and so
  // needs a working stack.
  cpu_.Execute(g_start_cycles);
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  playing_ = true;
  return true;
}

bool NeogeoPokectDriver::Stop() {
  playing_ = false;
  // The program's own initialisation silences the chip.
  cpu_.Reset();
  cpu_.Execute(g_start_cycles);
  return true;
}

void NeogeoPokectDriver::Update(double step_seconds, double) {
  // Adding 0.5 rounds to the nearest whole cycle, as the cast alone would cut the fraction off.
  if (playing_) cpu_.Execute(static_cast<int>(step_seconds * kCpuClock + 0.5));
}

void NeogeoPokectDriver::OnTimer(int id) {
  // Held until the program answers with a port write.
  if (id == kTimerId) cpu_.SetLine(0, CPU_LINE_ASSERT);
}

// The copy rows form one flat list in which a destination of zero ends a set. With rows A, B,
// zero, C, set 0 copies A and B and set 1 copies C. A set number past the end copies nothing.
void NeogeoPokectDriver::LoadSongSet(int set) {
  if (!current_) return;
  int counter = 0;
  for (const NgpTitleEntry::Copy& c : current_->copies) {
    if (counter > set) break;
    if (c.destination == 0) {
      ++counter;
      continue;
    }
    if (counter == set) CopyToZ80(c.source, c.destination, c.length);
  }
}

void NeogeoPokectDriver::WritePsg(uint32_t address, uint32_t data) {
  // psg_ is created at the end of Open, so a write that comes earlier is dropped.
  if (!instance_ || !instance_->psg_) return;
  switch (address & 0xFFFF) {
    case 0x4000: instance_->psg_->Write(0, static_cast<int>(data & 0xFF)); break;  // right
    case 0x4001: instance_->psg_->Write(1, static_cast<int>(data & 0xFF)); break;  // left
    default: break;
  }
}

uint8_t NeogeoPokectDriver::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

void NeogeoPokectDriver::PortWrite(uint16_t port, uint8_t data) {
  if (!instance_) return;
  NeogeoPokectDriver& d = *instance_;
  const uint8_t p = port & 0xFF;
  // A write to the request port asks for a song set and leaves the interrupt line as it is; a
  // write to another port drops the line. Either way the byte is stored for later reads.
  if (p == kRequestPort)
    d.LoadSongSet(data);
  else
    d.cpu_.SetLine(0, CPU_LINE_CLEAR);  // the program's interrupt acknowledge
  d.ports_[p] = data;
}
