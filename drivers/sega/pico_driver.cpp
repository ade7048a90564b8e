/*
 * Plays music from Pico cartridges by running the game's own 68000 sound code, without the rest of
 * the game. Open loads the image, picks a title row by its CRC-32, writes a small start program
 * and interrupt handlers into the image, maps memory and starts the CPU. After that a timer raises
 * level 6 to run the title's interrupt routine, Play passes a song code through work RAM, a level
 * 1 interrupt or both, and Update supplies the cycles. The 68000 code answers through writes to
 * reserved addresses, which Write turns into interrupt acknowledges and the end of a slice.
 */
#include "drivers/sega/pico_driver.h"

#include <zlib.h>

#include <iterator>

#include "archive/unzip.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/sn76496.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "sega";
constexpr const char* kSubtypes[] = {"pico"};

const ssDriverTypeRecord kRecords[] = {
    {kTag, "pico", {"SEGA PICO"}, {{"code", "main memory"}}, {{"sn_mix", 128, "SN76496 mixing level"}}},
    {},
};

constexpr int kTimerId = 1;
constexpr uint32_t kResetPc = 0x000004;
constexpr uint32_t kLevel1Vector = 0x000064;
constexpr uint32_t kLevel6Vector = 0x000078;
// Writes the driver decodes: the handlers' interrupt acknowledges and the
// idle loop's end of the running execute call.
constexpr uint32_t kAckLevel6 = 0xF00000;
constexpr uint32_t kAckLevel1 = 0xF00004;
constexpr uint32_t kIdle = 0xF01000;

// Games (by cartridge CRC-32).
const PicoTitleEntry kBuiltInTitles[] = {
    {0x190DADBE, SegaPicoDriver::kNtscClock, -1, 0x17CB8, 0xF409, -1, 0},
    {},
};
const PicoTitleEntry* g_titles = kBuiltInTitles;

// 68000 words.
constexpr uint16_t kNop = 0x4E71;
constexpr uint16_t kJsr = 0x4EB9;          // JSR (xxx).L
constexpr uint16_t kMoveToSr = 0x46FC;     // MOVE #imm,SR
constexpr uint16_t kClrB = 0x4239;         // CLR.B (xxx).L
// The displacement counts from the word after the branch: MOVE to SR takes 4 bytes, CLR.B 6 and
// BRA 2, so -12 lands on the MOVE. Changing the idle loop's length means changing this word.
constexpr uint16_t kBraToMove = 0x60F4;    // BRA.S -12
constexpr uint16_t kPushAll = 0x48E7;      // MOVEM.L D0-D7/A0-A6,-(SP)
constexpr uint16_t kPushMask = 0xFFFE;
constexpr uint16_t kPopAll = 0x4CDF;       // MOVEM.L (SP)+,D0-D7/A0-A6
constexpr uint16_t kPopMask = 0x7FFF;
constexpr uint16_t kMoveWD0 = 0x303C;      // MOVE.W #imm,D0
constexpr uint16_t kRte = 0x4E73;

uint16_t High(uint32_t v) { return static_cast<uint16_t>(v >> 16); }
uint16_t Low(uint32_t v) { return static_cast<uint16_t>(v); }

}  // namespace

SS_BOARD_FACTORY(SegaPicoDriver, kTag, kSubtypes, kRecords);

// Keeps the pointer, not a copy, so the table must outlive its use and end with a zero CRC. Null
// restores the built-in rows. A driver already open is unaffected, since Open copies its row.
void SegaPicoDriver::SetTitles(const PicoTitleEntry* titles) { g_titles = titles ? titles : kBuiltInTitles; }

const PicoTitleEntry* SegaPicoDriver::FindTitle(uint32_t crc) {
  for (const PicoTitleEntry* t = g_titles; t->crc != 0; ++t)
    if (t->crc == crc) return t;
  return nullptr;
}

SegaPicoDriver::SegaPicoDriver()
    : ssBoardDriver(0.0),
      cartridge_(new uint8_t[kCartridgeSize]()), work_(new uint8_t[kWorkSize]()) {
  psg_ = Own(new ssSN76496(ssSN76496::kSegaPsgMegaDrive));
  timer_ = Own(new ssTimer(kTimerId));
}

bool SegaPicoDriver::LoadCartridge(ssIfDriverConfig* config, uint32_t& crc) {
  size_t loaded = 0;
  ssBoardRegion region{"code", cartridge_.get(), kCartridgeSize, true};  // each item from the first byte
  region.loaded = &loaded;
  if (!ssBoardLoadRegions(*this, config, &region, 1, ssBoardErrorStyle::kStrict)) return false;
  // Only the loaded bytes are summed, not the zero fill behind them, and this must happen before
  // InstallProgram alters the image.
  crc = static_cast<uint32_t>(crc32(0L, cartridge_.get(), static_cast<uInt>(loaded)));
  return true;
}

bool SegaPicoDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "SEGA PICO", driver_cpu::kM68000, driver_cpu::kNone, "SEGA PSG");
  const int sn_mix = ssBoardOptionOr(config, "sn_mix", 128);

  if (!LoadCartridge(config, crc_)) return false;
  const PicoTitleEntry* title = FindTitle(crc_);
  if (!title) {
    SetError(kErrorText, ssBoardUnsupportedCartridge(config, "code", crc_));
    return false;
  }
  title_ = *title;
  recognised_ = true;
  // Must come before StartCpu, because the 68000 takes its first program counter from the long at
  // address 4, which this rewrites.
  InstallProgram();

  cpu_.Init(&m68000_info, nullptr);  // autovectored
  cpumem_set_bus24_be();
  cpumem_map_rom(0x000000, kCartridgeSize - 1, cartridge_.get());
  // The handler range has to include the acknowledge and idle addresses at 0xF00000, 0xF00004 and
  // 0xF01000, or the handlers' writes would not reach Write.
  cpumem_install_read8(0x800000, 0xF0FFFF, &SegaPicoDriver::Read);
  cpumem_install_read16(0x800000, 0xF0FFFF, &SegaPicoDriver::Read);
  cpumem_install_write8(0x800000, 0xF0FFFF, &SegaPicoDriver::Write);
  cpumem_install_write16(0x800000, 0xF0FFFF, &SegaPicoDriver::Write);
  cpumem_map_code_ram(kWorkBase, kWorkBase + kWorkSize - 1, work_.get());
  StartCpu();

  task.StartChip(psg_, sn_mix, static_cast<uint32_t>(title_.master_clock / 15.0));

  ssBoardArmTimer(*timer_, title_.master_clock == kNtscClock ? 1.0 / 60.0 : 0.02);
  return true;
}

// Stores each word high byte first, the 68000's order: 0x4EB9 becomes 0x4E, 0xB9.
void SegaPicoDriver::PutWords(uint32_t address, std::initializer_list<uint16_t> words) {
  for (uint16_t w : words) {
    cartridge_[address++] = static_cast<uint8_t>(w >> 8);
    cartridge_[address++] = static_cast<uint8_t>(w);
  }
}

void SegaPicoDriver::PutLong(uint32_t address, uint32_t value) { PutWords(address, {High(value), Low(value)}); }

void SegaPicoDriver::InstallProgram() {
  // Start: the game's sound initialisation (or three NOPs), then the idle
  // loop with interrupts open: MOVE #$2000,SR / CLR.B $F01000 / BRA.
  const uint32_t init = static_cast<uint32_t>(title_.init_routine);
  // Both forms fill exactly six bytes, so the idle loop starts at kStartProgram + 6 either way.
  if (title_.init_routine >= 1)
    PutWords(kStartProgram, {kJsr, High(init), Low(init)});
  else
    PutWords(kStartProgram, {kNop, kNop, kNop});
  // SR 0x2000 keeps supervisor mode and sets the interrupt mask to 0, so levels 1 and 6 can both
  // break into the loop.
  PutWords(kStartProgram + 6, {kMoveToSr, 0x2000, kClrB, High(kIdle), Low(kIdle), kBraToMove});
  PutLong(kResetPc, kStartProgram);

  if (title_.interrupt_routine > 0) {
    const uint32_t r = static_cast<uint32_t>(title_.interrupt_routine);
    // The registers are saved because the interrupt can strike anywhere in the game's code. The
    // acknowledge comes before RTE: with the line still asserted, the restored mask would let the
    // interrupt in again at once.
    PutWords(kFrameHandler, {kPushAll, kPushMask, kJsr, High(r), Low(r), kPopAll, kPopMask, kClrB,
                             High(kAckLevel6), Low(kAckLevel6), kRte});
    PutLong(kLevel6Vector, kFrameHandler);
  }
  if (title_.request_routine > 0) {
    const uint32_t r = static_cast<uint32_t>(title_.request_routine);
    // The 0x0000 is the operand of MOVE.W to D0, which Play overwrites with the song code;
    // kRequestImmediate must address this word, six bytes into the handler.
    PutWords(kRequestHandler, {kPushAll, kPushMask, kMoveWD0, 0x0000, kJsr, High(r), Low(r), kPopAll, kPopMask,
                               kClrB, High(kAckLevel1), Low(kAckLevel1), kRte});
    PutLong(kLevel1Vector, kRequestHandler);
  }
}

void SegaPicoDriver::Update(double step_seconds, double) {
  // The CPU runs at a seventh of the master clock, so a 0.01 s step asks for master_clock / 700
  // cycles. Reaching the idle loop ends the call early.
  cpu_.Execute(static_cast<int>(title_.master_clock / 7.0 * step_seconds));
}

void SegaPicoDriver::OnTimer(int id) {
  if (id == kTimerId) cpu_.SetLine(6, CPU_LINE_ASSERT);  // the handler acknowledges it
}

bool SegaPicoDriver::Play(int code) {
  if (!recognised_) return true;  // a failed Open has no title row
  // A negative offset means the title takes no request through work RAM. Only the low byte is
  // stored: code 0x123 leaves 0x23.
  if (title_.request_offset >= 0 && title_.request_offset <= 0xFFFF)
    work_[static_cast<size_t>(title_.request_offset)] = static_cast<uint8_t>(code);
  if (title_.request_routine > 0) {
    // The code goes in before the line is raised, so the handler loads the new value. A second
    // Play before the handler runs replaces the first.
    PutWords(kRequestImmediate, {static_cast<uint16_t>(code)});
    cpu_.SetLine(1, CPU_LINE_ASSERT);
  }
  return true;
}

bool SegaPicoDriver::Stop() { return Play(title_.stop_code); }

uint32_t SegaPicoDriver::Read(uint32_t address) {
  if (!instance_ || (address & 0xFFFFFF) != kStatusPort) return 0;
  // Bit 3 flips on each read of the status port, so code polling it sees both states: from 0,
  // reads give 0x08, then 0x00.
  instance_->status_ ^= 0x08;
  return static_cast<uint32_t>(instance_->status_);
}

void SegaPicoDriver::Write(uint32_t address, uint32_t data) {
  if (!instance_) return;
  SegaPicoDriver& d = *instance_;
  switch (address & 0xFFFFFF) {
    case kPsgPort: d.psg_->Write(static_cast<int>(data & 0xFF)); break;
    case kAckLevel6: d.cpu_.SetLine(6, CPU_LINE_CLEAR); break;
    case kAckLevel1: d.cpu_.SetLine(1, CPU_LINE_CLEAR); break;
    case kIdle:
      d.cpu_.EndSlice();
      break;
    default: break;
  }
}
