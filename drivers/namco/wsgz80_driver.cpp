/*
 * Runs the sound programs of several Z80 boards, with variant_ choosing the memory map, the timer
 * period and the form of a request. Open loads the program, lets one of the Map methods patch and
 * map it, then starts the processor and the chip and runs the program through its start-up. Play
 * and Stop only change bytes in emulated memory: image_ on the generic board, work_ on the others.
 * The timer interrupts the program, which reads those bytes and writes the chip through the
 * handlers. Those handlers are static and find the driver through instance_.
 */
#include "drivers/namco/wsgz80_driver.h"

#include <algorithm>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/c30.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "namco";
constexpr const char* kSubtypes[] = {"wsgz80", "rallyx", "nrallyx", "pacman", "jrpacman", "pp", "pp2"};

#define NAMCO_WSGZ80_FILES {{"code", "program code"}, {"pcm", "C30 wave data"}}
const ssDriverTypeRecord kRecords[] = {
    {kTag, "wsgz80", {"GALAGA", "XEVIOUS", "etc..."}, NAMCO_WSGZ80_FILES, {{"seq_addr", 0, "sequence write address"}}},
    {kTag, "rallyx", {"RALLY X"}, NAMCO_WSGZ80_FILES, {}},
    {kTag, "nrallyx", {"NEW RALLY X"}, NAMCO_WSGZ80_FILES, {{"bootleg", 1, "if set, use 'bootleg' set"}}},
    {kTag, "pacman", {"PACMAN"}, NAMCO_WSGZ80_FILES, {}},
    {kTag, "jrpacman", {"JR. PACMAN"}, NAMCO_WSGZ80_FILES, {}},
    {kTag, "pp", {"POLE POSITION"}, NAMCO_WSGZ80_FILES, {}},
    {kTag, "pp2", {"POLE POSITION 2"}, NAMCO_WSGZ80_FILES, {}},
    {},
};
#undef NAMCO_WSGZ80_FILES

// About 121 interrupts a second, twice the rate of kFramePeriod.
constexpr double kGenericPeriod = 0.0082500000825;
constexpr double kFramePeriod = 0.016500000165;
constexpr double kPolePositionPeriod = 1.0 / 120.0;
constexpr int kBootCycles = 3125000;
constexpr int kRallyXBootCycles = 31250000;
constexpr int kPacmanBootFrames = 10;
constexpr int kPacmanFrameCycles = 6250000;

bool IsPolePosition(int variant) {
  return variant == WSGZ80Driver::kPolePosition || variant == WSGZ80Driver::kPolePosition2;
}
bool IsPacman(int variant) { return variant == WSGZ80Driver::kPacman || variant == WSGZ80Driver::kJrPacman; }

// Program adjustments of the generic board, by sequence address.
struct Adjustment {
  int32_t seq_addr;
  uint16_t address;
  uint8_t value;
};
// Applied only when the seq_addr option matches: 0x9A80 changes the single byte at 0x067F, and an
// address not listed leaves the program as loaded.
constexpr Adjustment kGenericAdjustments[] = {{0x8A08, 0x009C, 0xAF}, {0x9A80, 0x067F, 0xC9}, {0x9AA0, 0x00A4, 0xAF}};

// Pole Position boot patches: a start-up that sets the stack, calls the
// game's set-up, enables the interrupt and waits, and a frame hook.
struct Patch {
  uint16_t address;
  uint8_t bytes[19];
  // How many of the 19 bytes are copied. The second patch of each set uses 11, and its unused tail
  // must not overwrite the program.
  uint8_t size;
};
constexpr Patch kPolePositionPatches[] = {
    {0x0821, {0x31, 0x00, 0x83, 0xCD, 0xDC, 0x0A, 0xED, 0x56, 0xAF, 0x32, 0x00, 0xA0, 0x3C, 0x32, 0x00, 0xA0, 0xFB,
              0x18, 0xFE}, 19},
    {0x0115, {0xCD, 0x00, 0x20, 0x3E, 0x01, 0x32, 0x00, 0xA0, 0xC3, 0x80, 0x01}, 11},
};
constexpr Patch kPolePosition2Patches[] = {
    {0x0921, {0x31, 0x00, 0x83, 0xCD, 0x15, 0x0C, 0xED, 0x56, 0xAF, 0x32, 0x00, 0xA0, 0x3C, 0x32, 0x00, 0xA0, 0xFB,
              0x18, 0xFE}, 19},
    {0x0119, {0xCD, 0x00, 0x20, 0x3E, 0x01, 0x32, 0x00, 0xA0, 0xC3, 0x84, 0x01}, 11},
};

// New Rally-X request bits: byte offset from the sequence address and bit.
struct RequestBit {
  uint8_t offset;
  uint8_t bit;
};
// Indexed by code. Code 0 is bit 7 of the third byte, 0x89F6. Codes 11 and 12 share one bit and
// are told apart by the byte at kNewRallyXMode.
constexpr RequestBit kNewRallyXBits[16] = {{2, 7}, {1, 7}, {0, 5}, {0, 1}, {0, 3}, {0, 2}, {0, 4}, {0, 0},
                                           {2, 6}, {1, 6}, {1, 5}, {1, 4}, {1, 4}, {0, 7}, {1, 2}, {0, 6}};
constexpr uint16_t kNewRallyXMode = 0x898A;

// Pole Position requests: the byte and the bits set there.
struct RequestMask {
  uint16_t address;
  uint8_t mask;
};
// Indexed by code. Code 1 sets bit 7 of 0x4076; code 0 has an empty mask, so it only raises the
// request flag.
constexpr RequestMask kPolePositionRequests[22] = {
    {0x4076, 0x00}, {0x4076, 0x80}, {0x4076, 0x40}, {0x4076, 0x20}, {0x4076, 0x10}, {0x4076, 0x08},
    {0x4076, 0x04}, {0x4076, 0x02}, {0x4076, 0x01}, {0x4077, 0x80}, {0x4077, 0x40}, {0x4077, 0x20},
    {0x4077, 0x10}, {0x4077, 0x08}, {0x4077, 0x04}, {0x4077, 0x02}, {0x4077, 0x01}, {0x4071, 0x05},
    {0x4074, 0x08}, {0x4164, 0x01}, {0x4165, 0x01}, {0x4166, 0x01},
};
constexpr uint16_t kPolePositionRequestFlag = 0x4071;

// All six bytes PlayPacman can write as requests, from the sequence address in steps of 0x10.
constexpr uint16_t kPacmanStops[] = {0x4E9C, 0x4EAC, 0x4EBC, 0x4ECC, 0x4EDC, 0x4EEC};
constexpr int kGenericStopBytes = 32;

// The two blocks must not overlap, as std::swap_ranges requires.
void ExchangeBlocks(uint8_t* image, uint16_t a, uint16_t b, size_t size) {
  std::swap_ranges(image + a, image + a + size, image + b);
}

}  // namespace

SS_BOARD_FACTORY_INDEXED(WSGZ80Driver, kTag, kSubtypes, kRecords, 0);

WSGZ80Driver::WSGZ80Driver(int variant) : ssBoardDriver(kCpuClock), variant_(variant) {
  // Held by hand and freed in the destructor, unlike the timer, because MapPolePosition deletes
  // this chip and puts a stereo one in its place.
  wave_ = new ssC30(ssC30::kWsg);
  timer_ = Own(new ssTimer(kTimerId));
}

WSGZ80Driver::~WSGZ80Driver() {
  delete wave_;
}

// The order matters. The Map methods patch the program and may replace wave_, so they come before
// StartCpu and StartChip. The boot run comes last, when maps, ports and chip are all in place.
bool WSGZ80Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "NAMCO Z80", driver_cpu::kZ80, driver_cpu::kNone, "WSG");
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false},
                                   {"pcm", wave_rom_, sizeof(wave_rom_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  // Two 4-bit samples a byte, the even one in the high nibble.
  for (int n = 0; n < kWaveSize / 2; ++n)
    wave_rom_[n] = static_cast<uint8_t>((wave_rom_[2 * n] << 4) | (wave_rom_[2 * n + 1] & 0x0F));

  vector_ = 0xFF;
  cpu_.Init(&z80_info, &WSGZ80Driver::Acknowledge);
  cpumem_set_bus16_be();
  if (variant_ == kGeneric) {
    MapGeneric(config);
  } else if (variant_ == kRallyX || variant_ == kNewRallyX) {
    MapRallyX(config);
  } else if (IsPacman(variant_)) {
    MapPacman();
  } else {
    MapPolePosition();
  }
  cpumem_set_port_read(&WSGZ80Driver::PortRead);
  cpumem_set_port_write(&WSGZ80Driver::PortWrite);
  StartCpu();

  const bool pole = IsPolePosition(variant_);
  task.StartChip(wave_, pole ? 704 : 448, pole ? 48000 : 96000, wave_rom_, sizeof(wave_rom_));

  // The two Rally-X boards get ten times the start-up cycles of the others.
  cpu_.Execute(variant_ == kRallyX || variant_ == kNewRallyX ? kRallyXBootCycles : kBootCycles);
  // These ten interrupts are given by hand, without asking irq_enabled_. The vector is read from
  // port 0 each time because the program may write it during the previous run.
  if (IsPacman(variant_)) {
    for (int i = 0; i < kPacmanBootFrames; ++i) {
      vector_ = ports_[0];
      cpu_.PulseLine(0);
      cpu_.Execute(kPacmanFrameCycles);
    }
  }
  return true;
}

// This board keeps its working RAM in image_ too. Code can be fetched from the whole 64 KB, but
// data reads are mapped only for the ranges given here.
void WSGZ80Driver::MapGeneric(ssIfDriverConfig* config) {
  seq_addr_ = ssBoardOptionOr(config, "seq_addr", 0);
  ssBoardArmTimer(*timer_, kGenericPeriod);
  for (const Adjustment& a : kGenericAdjustments)
    if (a.seq_addr == seq_addr_) image_[a.address] = a.value;
  cpumem_map_fetch(0x0000, 0xFFFF, image_);
  cpumem_map_read(0x0000, 0x1FFF, image_);
  cpumem_map_read(0x6800, 0x681F, image_ + 0x6800);
  cpumem_map_ram(0x7800, 0xCFFF, image_ + 0x7800);
  // The handler covers three addresses beyond the chip's registers, to reach the interrupt latch
  // at 0x6822.
  cpumem_install_write(0x6800, 0x6822, &WSGZ80Driver::GenericWrite);
}

void WSGZ80Driver::MapRallyX(ssIfDriverConfig* config) {
  ssBoardArmTimer(*timer_, kFramePeriod);
  seq_addr_ = 0x89F4;
  // The program always reads 0xFF here: writes from 0xA000 up go to RallyXWrite, which does not
  // store them.
  work_[0xA000] = 0xFF;
  // The blocks are swapped only when the option is present and 0. With no config, or the default
  // of 1, the program stays as loaded.
  if (variant_ == kNewRallyX && config && config->GetOption("bootleg", 1) == 0) {
    ExchangeBlocks(image_, 0x0800, 0x1000, 0x800);
    ExchangeBlocks(image_, 0x2800, 0x3000, 0x800);
  }
  cpumem_map_rom(0x0000, 0x3FFF, image_);
  cpumem_map_read(0x8000, 0xAFFF, work_ + 0x8000);
  cpumem_map_write(0x8000, 0x9FFF, work_ + 0x8000);
  cpumem_install_write(0xA000, 0xAFFF, &WSGZ80Driver::RallyXWrite);
}

void WSGZ80Driver::MapPacman() {
  ssBoardArmTimer(*timer_, kFramePeriod);
  seq_addr_ = 0x4E9C;
  cpumem_map_rom(0x0000, 0x3FFF, image_);
  cpumem_map_rom(0x8000, 0xFFFF, image_ + 0x8000);
  cpumem_map_ram(0x4000, 0x4FFF, work_ + 0x4000);
  cpumem_install_read(0x5000, 0x50FF, &WSGZ80Driver::PacmanRead);
  cpumem_install_write(0x5000, 0x50FF, &WSGZ80Driver::PacmanWrite);
}

// The patches must follow loading, which would overwrite them, and precede the first run. The chip
// is replaced because PolePositionWrite uses the stereo register layout.
void WSGZ80Driver::MapPolePosition() {
  for (const Patch& p : variant_ == kPolePosition ? kPolePositionPatches : kPolePosition2Patches)
    std::copy(p.bytes, p.bytes + p.size, image_ + p.address);
  ssBoardArmTimer(*timer_, kPolePositionPeriod);
  delete wave_;
  wave_ = new ssC30(ssC30::kWsgStereo);
  cpumem_map_rom(0x0000, 0x2FFF, image_);
  cpumem_map_ram(0x3000, 0x82FF, work_ + 0x3000);
  // Both handlers work on work_, so this range still behaves as RAM apart from the addresses they
  // single out.
  cpumem_install_read(0x8300, 0xA3FF, &WSGZ80Driver::PolePositionRead);
  cpumem_install_write(0x8300, 0xA3FF, &WSGZ80Driver::PolePositionWrite);
}

void WSGZ80Driver::OnTimer(int id) {
  if (id != kTimerId || !irq_enabled_) return;
  if (variant_ == kGeneric) {
    cpu_.PulseLine(CPU_INPUT_LINE_NMI);
    return;
  }
  vector_ = IsPolePosition(variant_) ? 0xFF : ports_[0];
  cpu_.SetLine(0, CPU_LINE_ASSERT);
}

// Takes a 64-bit address so that a sum with a huge code cannot wrap back into range; anything
// outside the array is dropped.
void WSGZ80Driver::SetWork(int64_t address, uint8_t value) {
  if (address >= 0 && address < kMemorySize) work_[address] = value;
}

bool WSGZ80Driver::Play(int code) {
  const uint8_t bit = static_cast<uint8_t>(1u << (code & 7));
  switch (variant_) {
    case kGeneric: {
      // A request past the end of memory is dropped.
      const int64_t at = static_cast<int64_t>(seq_addr_) + code;
      if (at >= 0 && at < kMemorySize) image_[at] = 1;
      // For this sequence address, code 0x13 also needs one bit cleared and one set elsewhere; the
      // other bits of both bytes are kept.
      if (seq_addr_ == 0x9A80 && code == 0x13) {
        image_[0x8657] &= static_cast<uint8_t>(~0x02);
        image_[0x8401] |= 0x20;
      }
      break;
    }
    case kRallyX:
      // One bit per code, eight codes a byte: code 10 writes 0x04 to 0x89F5, replacing what was
      // there. A negative code turns into a very large offset, which SetWork drops.
      SetWork(static_cast<int64_t>(seq_addr_) + (static_cast<unsigned>(code) >> 3), bit);
      break;
    case kNewRallyX:
      PlayNewRallyX(code);
      break;
    case kPacman:
    case kJrPacman:
      PlayPacman(code);
      break;
    default:
      PlayPolePosition(code);
      break;
  }
  return true;
}

void WSGZ80Driver::PlayNewRallyX(int code) {
  if (code < 0 || code >= static_cast<int>(std::size(kNewRallyXBits))) return;
  const RequestBit& r = kNewRallyXBits[code];
  // Added with OR, so requests the program has not yet taken stay pending.
  work_[seq_addr_ + r.offset] |= static_cast<uint8_t>(1u << r.bit);
  if (code == 11) work_[kNewRallyXMode] = 0;
  if (code == 12) work_[kNewRallyXMode] = 4;
}

// Codes 8 to 31 go to three bytes 0x10 apart, eight codes each: code 17 writes 0x02 to 0x4EAC.
// Codes 0 to 7 are written to two bytes at once, and the second differs between the two games.
void WSGZ80Driver::PlayPacman(int code) {
  if (code < 0 || code >= 32) return;
  const uint8_t bit = static_cast<uint8_t>(1u << (code & 7));
  if (code >= 8) {
    work_[seq_addr_ + 0x10 * ((code >> 3) - 1)] = bit;
    return;
  }
  if (variant_ == kPacman) {
    work_[seq_addr_ + 0x30] = bit;
    work_[seq_addr_ + 0x40] = bit;
    return;
  }
  // Jr. Pac-Man: codes 2 and 3 also set the intermission's state.
  const bool intermission = code == 2 || code == 3;
  // Any other code below 8 puts both state bytes back to 0x7D and 0, so an earlier intermission
  // does not carry over.
  work_[0x4E0A] = code == 2 ? 0x81 : code == 3 ? 0x7F : 0x7D;
  work_[0x4E13] = code == 2 ? 4 : code == 3 ? 2 : 0;
  // Codes 2 and 3 request the same bit as code 1; the state bytes above are what set them apart.
  const uint8_t value = intermission ? 2 : bit;
  work_[seq_addr_ + 0x30] = value;
  work_[seq_addr_ + 0x50] = value;
}

void WSGZ80Driver::PlayPolePosition(int code) {
  if (code < 0 || code >= static_cast<int>(std::size(kPolePositionRequests))) return;
  const RequestMask& r = kPolePositionRequests[code];
  work_[r.address] |= r.mask;
  // Raised after the mask is set, and for every valid code.
  work_[kPolePositionRequestFlag] = 0xFF;
}

bool WSGZ80Driver::Stop() {
  switch (variant_) {
    case kGeneric:
      for (int k = 0; k < kGenericStopBytes; ++k) {
        const int64_t at = static_cast<int64_t>(seq_addr_) + k;
        if (at >= 0 && at < kMemorySize) image_[at] = 0;
      }
      break;
    case kRallyX:
      break;
    case kNewRallyX:
      // kNewRallyXBits uses offsets 0 to 2 only, so three bytes hold every request.
      for (int k = 0; k < 3; ++k) work_[seq_addr_ + k] = 0;
      break;
    case kPacman:
    case kJrPacman:
      for (uint16_t a : kPacmanStops) work_[a] = 0;
      break;
    default:
      work_[0x4076] = 0;
      work_[0x4077] = 0;
      break;
  }
  return true;
}

void WSGZ80Driver::InterruptControl(uint8_t value) {
  if (value & 1)
    irq_enabled_ = 1;
  else
    cpu_.SetLine(0, CPU_LINE_CLEAR);
}

void WSGZ80Driver::GenericWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t d = static_cast<uint8_t>(value);
  if (a <= 0x681F) instance_->wave_->WriteWsg(a & 0xFF, d);
  // Active low: writing 0 enables the interrupt and 1 disables it.
  if (a == 0x6822) instance_->irq_enabled_ = static_cast<uint8_t>(~d & 1);
}

void WSGZ80Driver::RallyXWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t d = static_cast<uint8_t>(value);
  if (a == 0xA181) instance_->InterruptControl(d);
  // Only the low four bits are passed on; a write to 0xA105 reaches register 5.
  if (a >= 0xA100 && a <= 0xA11F) instance_->wave_->WriteWsg(a & 0xFF, d & 0x0F);
}

// Fixed answers in place of the board's inputs, independent of any driver state.
uint32_t WSGZ80Driver::PacmanRead(uint32_t address) {
  switch (address & 0xFFFF) {
    case 0x5000:
    case 0x5080:
    case 0x50C0:
      return 0xFF;
    case 0x5040:
      return 0xEF;
    default:
      return 0;
  }
}

void WSGZ80Driver::PacmanWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t d = static_cast<uint8_t>(value);
  if (a == 0x5000) instance_->InterruptControl(d);
  // Maps 0x5040 to 0x505F onto registers 0 to 31.
  if (a >= 0x5040 && a <= 0x505F) instance_->wave_->WriteWsg(a - 0x5040, d);
}

uint32_t WSGZ80Driver::PolePositionRead(uint32_t address) {
  if (!instance_) return 0;
  const uint16_t a = static_cast<uint16_t>(address);
  // 0x9100 reads as 0x10 whatever was written there; the rest reads back from work_.
  return a == 0x9100 ? 0x10 : instance_->work_[a];
}

void WSGZ80Driver::PolePositionWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t d = static_cast<uint8_t>(value);
  // Every write is stored first, so the chip and interrupt addresses can also be read back.
  instance_->work_[a] = d;
  if (a == 0xA000) instance_->InterruptControl(d);
  if (a >= 0x83C0 && a <= 0x83FF) instance_->wave_->WriteWsgStereo(a - 0x83C0, d);
}

// The Z80 drives 16 address bits during port access, but only the low eight select a port here.
uint8_t WSGZ80Driver::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

void WSGZ80Driver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  instance_->ports_[port & 0xFF] = value;
  const int v = instance_->variant_;
  // On these three boards a write to any port also acknowledges the interrupt. Jr. Pac-Man and
  // Pole Position release the line through InterruptControl alone, and the generic board only
  // pulses NMI.
  if (v == kRallyX || v == kNewRallyX || v == kPacman) instance_->cpu_.SetLine(0, CPU_LINE_CLEAR);
}

// The vector the board puts on the bus; the program clears the line itself.
int WSGZ80Driver::Acknowledge(int) { return instance_ ? instance_->vector_ : 0xFF; }
