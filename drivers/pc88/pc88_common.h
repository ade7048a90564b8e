// What the PC-8801 family's drivers share: the 256 port cells, the song (and
// program and voice) slots kept outside the Z80's memory, bounded copies into
// the 64 KB RAM, the flat RAM map, the file-item walk of Open and the
// "binary" text rule.
//
// Every size and offset here comes from a title or from the running program:
// a slot past its array, a copy past the end of a slot or past 0xFFFF, and an
// item offset outside its area are cut at the area's end (or ignored), never
// followed.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cpu/env/cpu_info.h"
#include "drivers/base/board_driver.h"
#include "drivers/base/sound_driver.h"

class ssIfDriverConfig;
class ssUnZip;
class ssYM2203;
class S98Writer;
struct ssRomEntry;

namespace pc88 {

inline constexpr uint32_t kRamSize = 0x10000;

// One byte per I/O port 0x00-0xFF: the last value written, or one the driver
// set. Cells 0x03-0x0E are the keyboard rows (0xFF: no key pressed).
struct PortCells {
  uint8_t cell[256] = {};
  uint8_t& operator[](uint8_t port) { return cell[port]; }
  uint8_t operator[](uint8_t port) const { return cell[port]; }
  void ReleaseKeys(int first = 0x03) {
    for (int p = first; p <= 0x0E; ++p) cell[p] = 0xFF;
  }
};

// `count` slots of `slot_size` bytes each, with `tail` spare bytes after the
// last slot (a copy that starts inside the last slot may run into them), and
// one loaded flag per slot.
class Slots {
 public:
  // False when count x slot_size + tail exceeds `limit` bytes (nothing is
  // allocated then).
  bool Allocate(size_t count, size_t slot_size, size_t tail = 0, size_t limit = size_t(1) << 28);
  size_t Count() const { return count_; }
  size_t SlotSize() const { return slot_size_; }
  size_t AreaSize() const { return area_size_; }
  bool Has(size_t n) const { return n < count_ && flags_[n] != 0; }
  // Reads at most `limit` bytes (0: the slot size) of the member into slot
  // n and marks it loaded. A slot past the array reads nothing (0). Returns
  // the archive's count, -1 when the member is missing.
  int32_t Load(ssUnZip& zip, const std::string& file, size_t n, size_t limit = 0);
  void Mark(size_t n) {
    if (n < count_) flags_[n] = 1;
  }
  uint8_t* Slot(size_t n) { return n < count_ ? area_.get() + n * slot_size_ : nullptr; }
  const uint8_t* Area() const { return area_.get(); }
  // Copies `length` bytes from `offset` bytes into slot n to RAM at
  // `address`, cut at the area's end and at 0xFFFF. Returns bytes copied.
  size_t CopyToRam(size_t n, size_t offset, size_t length, uint8_t* ram, uint32_t address) const;

 private:
  size_t count_ = 0, slot_size_ = 0, area_size_ = 0;
  std::unique_ptr<uint8_t[]> flags_;
  std::unique_ptr<uint8_t[]> area_;
};

// Copies into the 64 KB RAM at `address`, cut at 0xFFFF (an address of
// 0x10000 or more copies nothing). Returns the bytes copied.
size_t CopyToRam(uint8_t* ram, uint32_t address, const uint8_t* src, size_t length);
// Reads a member into RAM at `offset`, at most `limit` bytes and never past
// 0xFFFF. Returns the archive's count (0 for an offset past the RAM), -1
// when the member is missing.
int32_t LoadToRam(ssUnZip& zip, const std::string& file, uint8_t* ram, uint32_t offset, size_t limit);
// A little-endian word of the RAM (the address wraps at 16 bits).
uint16_t Word(const uint8_t* ram, uint32_t address);
void PutWord(uint8_t* ram, uint32_t address, uint16_t value);

// The "binary" text rule: from `offset` on, each hexadecimal digit starts a
// byte and a digit right after it is its low nibble; every other character
// is skipped. "0102" and "1 2" give 01 02, "123" gives 12 03. Bytes that
// would land past 0xFFFF are dropped. Returns the bytes stored.
size_t StoreBinaryText(uint8_t* ram, uint32_t offset, const std::string& text);

// The flat map: fetches, reads and writes of 0x0000-0xFFFF on `ram`, on a
// 16-bit bus, with the two port handlers.
void MapFlatRam(uint8_t* ram, uint8_t (*port_read)(uint16_t), void (*port_write)(uint16_t, uint8_t));

// The title's archives opened for Open's file phase and its items walked in
// order. `each` gets the archive and the item; a negative result stops the
// walk and is returned. `opened` tells whether any archive opened.
int32_t ForEachItem(ssIfDriverConfig* config, bool& opened,
                    const std::function<int32_t(ssUnZip&, const ssRomEntry&)>& each);

// The file phase of the players that read what they can. The archives are
// opened (kind 3 and the list when none opens) and the items walked; `each`
// answers what ReadFile gave for an item it read and the room it had, or
// nothing (`got` kNotRead) for an item it passed over (room 0: an offset
// outside its area). A member missing, unreadable or empty is named in the
// driver's warnings. False, with the error set, when the archives do not open, the
// title lists no "code" item, or no "code" item gave a byte.
inline constexpr int32_t kNotRead = INT32_MIN;
struct ItemRead {
  int32_t got = kNotRead;
  size_t room = 0;
};
bool ReadEachItem(ssSoundDriver& driver, ssIfDriverConfig* config,
                  const std::function<ItemRead(ssUnZip&, const ssRomEntry&)>& each);
// LoadToRam with the room it had.
ItemRead ReadToRam(ssUnZip& zip, const std::string& file, uint8_t* ram, uint32_t offset, size_t limit);
// Slots::Load with the room it had.
ItemRead ReadToSlot(Slots& slots, ssUnZip& zip, const std::string& file, size_t n);

// The title's archive list (empty without an entry).
std::string ArchiveList(ssIfDriverConfig* config);
// The title's option, `def` without a configuration.
int Option(ssIfDriverConfig* config, const char* name, int def);

// The Z80 started on the flat map: init with the acknowledge, the map and
// ports, reset, input line 0 cleared (the core's line outlives the
// previous title) and the program counter set.
void StartZ80(ssBoardCpu& cpu, uint8_t* ram, cpu_irq_callback ack, uint8_t (*port_read)(uint16_t),
              void (*port_write)(uint16_t, uint8_t), uint16_t pc);

// The flat-RAM Z80 of the MUCOM88 and Falcom players: 64 KB of RAM mapped
// for fetch, read and write, the port cells, the processor and the vector
// its acknowledge returns (255 from Open on, 8 after the first timer
// interrupt).
struct FlatZ80 {
  ssBoardCpu cpu;
  PortCells ports;
  std::unique_ptr<uint8_t[]> ram{new uint8_t[kRamSize]()};
  int vector = 255;
  bool ready = false;

  FlatZ80() = default;
  ~FlatZ80();  // tells the core to exit once it was started
  FlatZ80(const FlatZ80&) = delete;
  FlatZ80& operator=(const FlatZ80&) = delete;
  // Vector 255, then StartZ80 on the RAM.
  void Start(cpu_irq_callback ack, uint8_t (*port_read)(uint16_t), void (*port_write)(uint16_t, uint8_t),
             uint16_t pc);
  // The hold acknowledge with the current vector.
  int Acknowledge(int line) { return cpu.AcknowledgeHold(line, vector); }
  // The sound chip's timer interrupt, dropped while bit 7 of port cell 0x32
  // is set: vector 8 and input line 0 asserted (it stays until the program
  // writes port 0xE4) or pulsed (taken only if interrupts are enabled).
  void TimerInterrupt(bool pulse);
};

// The second sound board's ports 0xA8, 0xA9, 0xAC and 0xAD as the chip's
// ports 0-3; -1 for any other port.
int SecondBoardPort(uint8_t port);

// The YM2203 of the PC-8801 at 3,993,600 Hz: initialised, outputs 0 and 1
// at `mix`, the FM and SSG parts at their levels, the real chip's FM gain,
// and added to the mixer.
void StartOpn(ssYM2203* opn, int mix, int fm_mix, int ssg_mix, int real_gain);
// The S98 log of a YM2203 title when the setting asks for one (else null).
S98Writer* OpenOpnLog(int tick_id, ssIfDriverConfig* config);

// The frame of the players that run a title's program on the flat Z80
// (ed2_driver, mucom88_driver, old_falcom_driver, scheme_driver): the form
// the title names, the Z80 run at the player's clock, no play-time limit,
// and the state the tests read.
class FlatZ80Player : public ssSoundDriver {
 public:
  // The Z80 runs seconds x clock cycles.
  void Update(double step_seconds, double sample_rate) override;
  bool NoPlayTimeLimit() override { return true; }

  int GetForm() const { return form_; }
  uint8_t* Ram() { return z80_.ram.get(); }
  uint8_t Port(uint8_t p) const { return z80_.ports[p]; }
  int GetVector() const { return z80_.vector; }
  ssBoardCpu& Cpu() { return z80_.cpu; }

 protected:
  FlatZ80Player(int form, double clock) : form_(form), clock_(clock) {}

  // The port hand-over of the forms whose program takes its code from the
  // ports: the code posted at 0xEE with 0xED raised (0xFF asks for the
  // stop); the program waits on 0xEC (its slice ends there) and reads 0xED
  // once. `handover`: the form uses it (else 0xEC reads its byte and 0xED 0).
  void PostPortCode(uint8_t code) {
    z80_.ports[0xED] = 1;
    z80_.ports[0xEE] = code;
  }
  void PostPortStop() { z80_.ports[0xED] = 0xFF; }
  uint8_t ReadHandoverPort(uint8_t port, bool handover);

  const int form_;
  FlatZ80 z80_;

 private:
  double clock_;
};

// A flat-Z80 player class: its live player, which the Z80's handlers reach
// (the constructor sets it, the destructor clears it), and the Z80's
// interrupt acknowledge.
template <typename Board>
class FlatZ80PlayerOf : public FlatZ80Player {
 public:
  static Board* Instance() { return instance_; }

 protected:
  FlatZ80PlayerOf(int form, double clock) : FlatZ80Player(form, clock) {}
  ~FlatZ80PlayerOf() override {
    if (instance_ == this) instance_ = nullptr;
  }
  static int Acknowledge(int line) { return instance_ ? instance_->z80_.Acknowledge(line) : 0; }

  static inline Board* instance_ = nullptr;
};

}  // namespace pc88
