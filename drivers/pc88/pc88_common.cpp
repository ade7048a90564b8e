/*
 * Holds the plumbing shared by the flat Z80 players: storage for files read from the archive,
 * copies from it into the 64 KB RAM, and the start of the processor and the YM2203. At opening,
 * ReadEachItem or ForEachItem walks the title's items and a callback puts their bytes in RAM or in
 * a slot. FlatZ80::Start then maps that RAM and sets the program counter, and Update runs the
 * program in slices that a port read can end early. Lengths are cut to the space left before bytes
 * move, so callers may pass a title's values unchecked.
 */
#include "drivers/pc88/pc88_common.h"

#include <algorithm>
#include <cstring>

#include "archive/unzip.h"
#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/board_driver.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace pc88 {

// The size test divides instead of multiplying, so count x slot_size cannot overflow before it is
// judged. With limit 100, tail 20 and slot size 16, (100 - 20) / 16 = 5 slots pass and 6 are
// refused. The counts are cleared first, so a refused call leaves a set in which Has, Slot and
// CopyToRam find nothing.
bool Slots::Allocate(size_t count, size_t slot_size, size_t tail, size_t limit) {
  count_ = slot_size_ = area_size_ = 0;
  flags_.reset();
  area_.reset();
  if (slot_size != 0 && count > (limit - std::min(limit, tail)) / slot_size) return false;
  area_size_ = count * slot_size + tail;
  count_ = count;
  slot_size_ = slot_size;
  // Both arrays start zeroed and hold at least one element: no slot counts as loaded yet, and
  // bytes a short file did not fill are copied as 0.
  flags_.reset(new uint8_t[count ? count : 1]());
  area_.reset(new uint8_t[area_size_ ? area_size_ : 1]());
  return true;
}

int32_t Slots::Load(ssUnZip& zip, const std::string& file, size_t n, size_t limit) {
  if (n >= count_) return 0;
  const size_t room = limit ? std::min(limit, slot_size_) : slot_size_;
  // The flag goes up before the read and whatever it returns, so Has(n) tells that slot n was
  // listed, not that bytes arrived.
  flags_[n] = 1;
  // With no room to read into, a size query stands in for the read, so a missing member still
  // gives -1.
  if (room == 0) return zip.GetFileSize(file, 0) < 0 ? -1 : 0;
  return zip.ReadFile(file, area_.get() + n * slot_size_, room, 0, 0);
}

size_t Slots::CopyToRam(size_t n, size_t offset, size_t length, uint8_t* ram, uint32_t address) const {
  if (n >= count_) return 0;
  const size_t start = n * slot_size_;
  // The bound is the rest of the area, not of the slot. With two slots of 0x100 and a tail of
  // 0x80, offset 0x150 in slot 1 starts at 0x250 and at most 0x30 bytes are copied.
  if (offset >= area_size_ - start) return 0;
  const size_t from = start + offset;
  return pc88::CopyToRam(ram, address, area_.get() + from, std::min(length, area_size_ - from));
}

size_t CopyToRam(uint8_t* ram, uint32_t address, const uint8_t* src, size_t length) {
  if (address >= kRamSize) return 0;
  // The test above keeps this subtraction from going negative; 0x20 bytes sent to 0xFFF0 are cut
  // to 0x10.
  const size_t n = std::min<size_t>(length, kRamSize - address);
  std::memmove(ram + address, src, n);
  return n;
}

int32_t LoadToRam(ssUnZip& zip, const std::string& file, uint8_t* ram, uint32_t offset, size_t limit) {
  if (offset >= kRamSize) return 0;
  const size_t room = std::min<size_t>(limit, kRamSize - offset);
  return zip.ReadFile(file, ram + offset, room, 0, 0);
}

uint16_t Word(const uint8_t* ram, uint32_t address) {
  // Both bytes wrap on their own: at 0xFFFF the high byte comes from 0x0000.
  return static_cast<uint16_t>(ram[address & 0xFFFF] | ram[(address + 1) & 0xFFFF] << 8);
}

void PutWord(uint8_t* ram, uint32_t address, uint16_t value) {
  ram[address & 0xFFFF] = static_cast<uint8_t>(value);
  ram[(address + 1) & 0xFFFF] = static_cast<uint8_t>(value >> 8);
}

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

size_t StoreBinaryText(uint8_t* ram, uint32_t offset, const std::string& text) {
  size_t stored = 0;
  // The 64-bit counter keeps long text from wrapping round to the start of the RAM.
  uint64_t address = offset;
  for (size_t i = 0; i < text.size(); ++i) {
    int value = HexDigit(text[i]);
    if (value < 0) continue;
    if (i + 1 < text.size()) {
      const int low = HexDigit(text[i + 1]);
      if (low >= 0) {
        value = value * 16 + low;
        // The low digit is used up here, so the loop goes on after the pair.
        ++i;
      }
    }
    if (address < kRamSize) {
      ram[address] = static_cast<uint8_t>(value);
      ++stored;
    }
    ++address;
  }
  return stored;
}

void MapFlatRam(uint8_t* ram, uint8_t (*port_read)(uint16_t), void (*port_write)(uint16_t, uint8_t)) {
  cpumem_set_bus16_be();
  cpumem_map_code_ram(0x0000, 0xFFFF, ram);
  cpumem_finish_map();
  cpumem_set_port_read(port_read);
  cpumem_set_port_write(port_write);
}

std::string ArchiveList(ssIfDriverConfig* config) {
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  return entry ? entry->archive : std::string();
}

int Option(ssIfDriverConfig* config, const char* name, int def) {
  return config ? int(config->GetOption(name, def)) : def;
}

void StartZ80(ssBoardCpu& cpu, uint8_t* ram, cpu_irq_callback ack, uint8_t (*port_read)(uint16_t),
              void (*port_write)(uint16_t, uint8_t), uint16_t pc) {
  cpu.Init(&z80_info, ack);
  MapFlatRam(ram, port_read, port_write);
  cpu.Reset();
  cpu.SetLine(0, CPU_LINE_CLEAR);
  // This must follow Reset, since a Z80 reset puts the program counter at 0.
  cpu_set_int(&z80_info, CPU_INFO_REGISTER + Z80_PC, pc);
}

FlatZ80::~FlatZ80() {
  if (ready) cpu.Exit();
}

void FlatZ80::Start(cpu_irq_callback ack, uint8_t (*port_read)(uint16_t), void (*port_write)(uint16_t, uint8_t),
                    uint16_t pc) {
  vector = 255;
  StartZ80(cpu, ram.get(), ack, port_read, port_write, pc);
  ready = true;
}

void FlatZ80::TimerInterrupt(bool pulse) {
  if (ports[0x32] & 0x80) return;
  vector = 8;
  if (pulse)
    cpu.PulseLine(0);
  else
    cpu.SetLine(0, CPU_LINE_ASSERT);
}

int SecondBoardPort(uint8_t port) {
  switch (port) {
    case 0xA8: return 0;
    case 0xA9: return 1;
    case 0xAC: return 2;
    case 0xAD: return 3;
    default: return -1;
  }
}

namespace {
constexpr uint32_t kOpnClock = 3993600;
}

void StartOpn(ssYM2203* opn, int mix, int fm_mix, int ssg_mix, int real_gain) {
  opn->Init(kOpnClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
  opn->SetVolume(0, 0, mix);
  opn->SetVolume(1, 0, mix);
  opn->SetPartVolume(0, fm_mix);
  opn->SetPartVolume(1, ssg_mix);
  opn->SetRealChipFmGain(real_gain);
  ssSoundTask::GetInstance().AddChip(opn);
}

S98Writer* OpenOpnLog(int tick_id, ssIfDriverConfig* config) {
  if (!ssSoundTask::GetInstance().GetSettings().s98enable) return nullptr;
  auto* log = new S98Writer(tick_id, 10, 1000);
  log->AddDevice(S98Writer::kYM2203, int32_t(kOpnClock), 0, 0);
  log->Open(ArchiveList(config));
  return log;
}

bool ReadEachItem(ssSoundDriver& driver, ssIfDriverConfig* config,
                  const std::function<ItemRead(ssUnZip&, const ssRomEntry&)>& each) {
  ssBoardLoadReport report(driver);
  ssUnZip zip;
  // A title that lists no "code" item plays the player's own program.
  if (!report.OpenArchives(config, zip, false)) return false;
  bool program_listed = false;
  // The cast has no run-time test, so config must be an ssDriverConfig by the time the archives
  // are open.
  for (const ssRomEntry& item : static_cast<ssDriverConfig*>(config)->roms) {
    const ItemRead read = each(zip, item);
    if (read.got == kNotRead) continue;
    // Memory images and song files have no fixed size: a member that gave
    // bytes is whole.
    const bool program = item.type == "code";
    program_listed = program_listed || program;
    if (read.room == 0)
      report.NoteOutside(item, item.type, program);
    else
      report.Note(item, read.got, read.got > 0 ? static_cast<size_t>(read.got) : read.room, program);
  }
  zip.Close();
  // Without a "code" item that was read, opened archives are enough for success; with one, the
  // report decides.
  return !program_listed || report.ProgramLoaded();
}

ItemRead ReadToRam(ssUnZip& zip, const std::string& file, uint8_t* ram, uint32_t offset, size_t limit) {
  if (offset >= kRamSize) return {0, 0};
  return {LoadToRam(zip, file, ram, offset, limit), std::min<size_t>(limit, kRamSize - offset)};
}

ItemRead ReadToSlot(Slots& slots, ssUnZip& zip, const std::string& file, size_t n) {
  if (n >= slots.Count()) return {0, 0};
  return {slots.Load(zip, file, n), slots.SlotSize()};
}

int32_t ForEachItem(ssIfDriverConfig* config, bool& opened,
                    const std::function<int32_t(ssUnZip&, const ssRomEntry&)>& each) {
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  ssUnZip zip;
  // The items are walked even when no archive opened. The flag is set before the first call, so a
  // callback that captured the caller's variable can return a negative value to stop, as
  // PC88Driver::LoadItems does.
  opened = entry && zip.Open(entry->archive);
  if (!entry) return 0;
  for (const ssRomEntry& item : entry->roms) {
    const int32_t got = each(zip, item);
    if (got < 0) {
      zip.Close();
      return got;
    }
  }
  zip.Close();
  return 0;
}

uint8_t FlatZ80Player::ReadHandoverPort(uint8_t port, bool handover) {
  if (port == 0xEC) {
    // A program polling 0xEC is idle, so the rest of its slice is given up instead of being spent
    // in the loop.
    if (handover) z80_.cpu.EndSlice();
    return z80_.ports[0xEC];
  }
  if (!handover) return 0;
  const uint8_t v = z80_.ports[0xED];
  // Clearing on read makes one post count once: after PostPortCode(5) the first read gives 1 and
  // the next 0, while 0xEE keeps the 5.
  z80_.ports[0xED] = 0;
  return v;
}

void FlatZ80Player::Update(double step_seconds, double) {
  z80_.cpu.RunFor(step_seconds, clock_);
}

}  // namespace pc88
