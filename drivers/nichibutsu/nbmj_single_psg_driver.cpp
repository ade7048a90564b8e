/*
 * Plays the sounds of Nichibutsu mahjong programs by placing a small Z80 stub in the loaded image
 * and letting the game's own sound code do the rest. Open loads the program first, because its
 * checksum then picks both the memory layout and the stub. Most known games share one template
 * with their addresses written into it; the others use complete stubs. At run time the stub polls
 * port 0xF0, takes the code from 0xF1 and hands it to the game, while the interrupt code calls the
 * game's tick. Chip accesses arrive through ReadChip and WriteChip.
 */
#include "drivers/nichibutsu/nbmj_single_psg_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "titles/driver_config.h"
#include "drivers/base/board_sound_driver.h"

namespace {

constexpr const char* kTag = "nichibutsu";
constexpr const char* kSubtypes[] = {"mahjong"};
constexpr int kPsgMix = 64;

const ssDriverTypeRecord kRecords[] = {
    {kTag, "mahjong", {"NICHIBUTSU MAHJONG"}, {{"code", "program code"}}, {{"psg_mix", kPsgMix, "AY-3-8910 mixing level"}}},
    {},
};

using Game = NbmjSinglePSGDriver::Game;
using OwnStub = NbmjSinglePSGDriver::OwnStub;
using Range = NbmjSingleBoard::Range;

constexpr bool kStore = true;
// Set on the same four rows whose checksums kRamAt7000 lists. A new game with its RAM there needs
// both entries, or its stack pointer and memory map disagree.
constexpr bool kStack7FFF = true;

// Checksum, init, enable, play (or the request byte), tick.
constexpr Game kGames[] = {
    {0x05C1309C, 0xC0C2, 0xF9C8, 0xC0EF, 0xC120, false, false},
    {0x092ADF2E, 0x608C, 0xF000, 0xF30F, 0x6019, kStore, false},
    {0x1148FDF9, 0x709D, 0xF0B4, 0x70CA, 0x70FB, false, false},
    {0x214A55F3, 0x5FD7, 0xF9A1, 0x6004, 0x6035, false, false},
    {0x22573F88, 0x7687, 0xF8F4, 0x76B9, 0x76EA, false, false},
    {0x24B195E4, 0x608C, 0xF000, 0xF4CF, 0x6019, kStore, false},
    {0x410496CB, 0xB403, 0xF0E2, 0xB430, 0xB461, false, false},
    {0x5083D9BE, 0xC418, 0xF8DE, 0xC445, 0xC476, false, false},
    {0x5423F87F, 0x7720, 0xF8F4, 0x7752, 0x7783, false, false},
    {0x6D78328D, 0x9820, 0x70E3, 0x984D, 0x987E, false, kStack7FFF},
    {0x6D797841, 0xAC32, 0xF0F1, 0xAC64, 0xAC95, false, false},
    {0x763941C3, 0x649B, 0xF000, 0x64C8, 0x64F3, false, false},
    {0x7E0C9292, 0xA0B1, 0xF0B5, 0xA0DE, 0xA10F, false, false},
    {0x7E890464, 0xB408, 0xF0E1, 0xB435, 0xB466, false, false},
    {0x888D3DF2, 0xB408, 0xF0EB, 0xB435, 0xB466, false, false},
    {0x90E15479, 0xA08C, 0xF0D8, 0xA0B9, 0xA0EA, false, false},
    {0x96F13AB7, 0xC403, 0xF0EA, 0xC430, 0xC461, false, false},
    {0x989C6E13, 0xA4E5, 0x70F1, 0xA512, 0xA543, false, kStack7FFF},
    {0x99170204, 0x75F8, 0xF8EA, 0x7625, 0x7656, false, false},
    {0xA362770C, 0x13A1, 0xF000, 0x13CE, 0x13F8, false, false},
    {0xA9633EDC, 0x967D, 0x70DA, 0x96AA, 0x96DB, false, kStack7FFF},
    {0xA9A504C4, 0xB408, 0xF0E9, 0xB435, 0xB466, false, false},
    {0xB099FF2F, 0xB49F, 0xF0DE, 0xB4CC, 0xB503, false, false},
    {0xB61BCE5F, 0x9BA5, 0xF9A3, 0x9BD2, 0x9C03, false, false},
    {0xC21DAE73, 0x728C, 0xF000, 0xF4CF, 0x7219, kStore, false},
    {0xC7A16070, 0x709B, 0xF0E4, 0x70C8, 0x70F9, false, false},
    {0xCA058EBE, 0xAECA, 0xF0B5, 0xAEF7, 0xAF28, false, false},
    {0xD310ABB0, 0xC418, 0xF8DE, 0xC445, 0xC476, false, false},
    {0xD506BC7F, 0x9AB7, 0xF907, 0x9AE4, 0x9B15, false, false},
    {0xDAE7E6DD, 0x9A64, 0xF907, 0x9A91, 0x9AC2, false, false},
    {0xE0D8B523, 0xC418, 0xF8DE, 0xC445, 0xC476, false, false},
    {0xE1A5FC12, 0x5A27, 0xF000, 0x5A54, 0x5A7F, false, false},
    {0xEAA5B1FB, 0xB02C, 0x70EB, 0xB059, 0xB08A, false, kStack7FFF},
    {0xF0FEE268, 0x709D, 0xF0B4, 0x70CA, 0x70FB, false, false},
    // The template's own addresses.
    {0xE78E0775, 0xA423, 0xFB18, 0xA450, 0xA481, false, false},
};

// The template stub at 0x0000:
//   DI / IM 1 / LD SP,0FFFFh / CALL init / LD A,1 / LD (enable),A
//   loop: IN A,(0F0h) / OR A / JR Z,loop / CP 1 / JR NZ,stop
//         IN A,(0F1h) / DI / CALL play / XOR A / OUT (0F0h),A / EI / JR loop
//   stop: LD A,0FFh / CALL play / XOR A / OUT (0F0h),A / JR loop
constexpr uint8_t kTemplate[] = {
    0xF3, 0xED, 0x56, 0x31, 0xFF, 0xFF, 0xCD, 0x23, 0xA4, 0x3E, 0x01, 0x32, 0x18, 0xFB, 0xDB,
    0xF0, 0xB7, 0x28, 0xFB, 0xFE, 0x01, 0x20, 0x0C, 0xDB, 0xF1, 0xF3, 0xCD, 0x50, 0xA4, 0xAF,
    0xD3, 0xF0, 0xFB, 0x18, 0xEB, 0x3E, 0xFF, 0xCD, 0x50, 0xA4, 0xAF, 0xD3, 0xF0, 0x18, 0xE1,
};
// Where the template takes a game's addresses.
constexpr uint16_t kStackHigh = 0x05;
constexpr uint8_t kStackHigh7F = 0x7F;
// Operand of the CALL at 0x06, one byte past the opcode.
constexpr uint16_t kInitAt = 0x07;
// Operand of the LD (nn),A at 0x0B that stores 1 in the game's enable flag.
constexpr uint16_t kEnableAt = 0x0C;
// The first call passes on a requested code, the second passes 0xFF on the stop path, so both need
// the same patch.
constexpr uint16_t kPlayCalls[] = {0x1A, 0x25};  // CALL play, opcode and address
constexpr uint8_t kStoreOpcode = 0x32;          // LD (nn),A
constexpr uint16_t kTickAt = 0x42;
// The interrupt at 0x0038: DI, every register saved, CALL tick, restored,
// EI / RET.
constexpr uint8_t kIrq[] = {0xF3, 0xF5, 0xE5, 0xD5, 0xC5, 0xDD, 0xE5, 0xFD, 0xE5, 0xCD, 0x81,
                            0xA4, 0xFD, 0xE1, 0xDD, 0xE1, 0xC1, 0xD1, 0xE1, 0xF1, 0xFB, 0xC9};
constexpr uint16_t kIrqTickOffset = 10;

// 0x812778AA at 0x0000: LD SP,0F700h / CALL 5752h / LD A,1 / LD A,(0F3DBh)
// / LD A,4Fh / LD A,(0F3FCh), then the loop with play at 579Bh.
constexpr uint8_t kStub812778AA[] = {
    0xF3, 0xED, 0x56, 0x31, 0x00, 0xF7, 0xCD, 0x52, 0x57, 0x3E, 0x01, 0x3A, 0xDB, 0xF3, 0x3E, 0x4F, 0x3A,
    0xFC, 0xF3, 0xDB, 0xF0, 0xB7, 0x28, 0xFB, 0xFE, 0x01, 0x20, 0x0C, 0xDB, 0xF1, 0xF3, 0xCD, 0x9B, 0x57,
    0xAF, 0xD3, 0xF0, 0xFB, 0x18, 0xEB, 0x3E, 0xFF, 0xCD, 0x9B, 0x57, 0xAF, 0xD3, 0xF0, 0x18, 0xE1,
};
// 0xAC70FACA at 0x0069: init 5D4Bh, play 5D78h; code 0 is not passed on
// (CP 0 / JR Z past the call).
constexpr uint8_t kStubAC70FACA[] = {
    0xF3, 0xED, 0x56, 0x31, 0xFF, 0xFF, 0xCD, 0x4B, 0x5D, 0xDB, 0xF0, 0xB7, 0x28, 0xFB, 0xFE,
    0x01, 0x20, 0x10, 0xDB, 0xF1, 0xF3, 0xFE, 0x00, 0x28, 0x03, 0xCD, 0x78, 0x5D, 0xAF, 0xD3,
    0xF0, 0xFB, 0x18, 0xE7, 0x3E, 0xFF, 0xCD, 0x78, 0x5D, 0xAF, 0xD3, 0xF0, 0x18, 0xDD,
};
// 0xAC1D4CEC at 0x0100: init 3964h, play 3991h; codes 0 and 14 or more are
// not passed on.
constexpr uint8_t kStubAC1D4CEC[] = {
    0xF3, 0xED, 0x56, 0x31, 0xFF, 0xFF, 0xCD, 0x64, 0x39, 0xDB, 0xF0, 0xB7, 0x28, 0xFB, 0xFE, 0x01,
    0x20, 0x14, 0xDB, 0xF1, 0xF3, 0xFE, 0x00, 0x28, 0x07, 0xFE, 0x0E, 0x30, 0x03, 0xCD, 0x91, 0x39,
    0xAF, 0xD3, 0xF0, 0xFB, 0x18, 0xE3, 0x3E, 0xFF, 0xCD, 0x91, 0x39, 0xAF, 0xD3, 0xF0, 0x18, 0xD9,
};

// The patch offsets hold only for these exact sizes. At 45 bytes the template ends at 0x002C, and
// the 50-byte stub below at 0x0031, both short of the interrupt code at 0x0038.
static_assert(sizeof(kTemplate) == 45 && sizeof(kIrq) == 22);
static_assert(sizeof(kStub812778AA) == 50 && sizeof(kStubAC70FACA) == 44 && sizeof(kStubAC1D4CEC) == 48);

// The stubs at 0x0069 and 0x0100 lie past the interrupt code, which takes 0x0038 to 0x004D. The
// last column is the tick written into that code.
constexpr OwnStub kOwnStubs[] = {
    {0x812778AA, 0x0000, kStub812778AA, sizeof(kStub812778AA), 0x57C6},
    {0xAC70FACA, 0x0069, kStubAC70FACA, sizeof(kStubAC70FACA), 0x5DA3},
    {0xAC1D4CEC, 0x0100, kStubAC1D4CEC, sizeof(kStubAC1D4CEC), 0x39BC},
};

// A program the driver does not know: DI / HALT / JR $.
constexpr uint8_t kHalt[] = {0xF3, 0x76, 0x18, 0xFE};

// The memory maps: program image read-only around the RAM.
struct Layout {
  // Checksums that select this layout; null with a count of 0 in the usual one, which is not
  // searched.
  const uint32_t* crcs;
  size_t count;
  // RAM in the middle of the address space splits the program in two. Only the first
  // `program_ranges` entries are in use.
  Range program[2];
  size_t program_ranges;
  Range ram;
};
constexpr uint32_t kRamAt7000[] = {0x6D78328D, 0x989C6E13, 0xA9633EDC, 0xEAA5B1FB};
constexpr uint32_t kRamAtE000[] = {0x812778AA, 0xAC1D4CEC, 0xAC70FACA, 0xE78E0775};
constexpr Layout kLayouts[] = {
    {kRamAt7000, std::size(kRamAt7000), {{0x0000, 0x6FFF}, {0x8000, 0xFFFF}}, 2, {0x7000, 0x7FFF}},
    {kRamAtE000, std::size(kRamAtE000), {{0x0000, 0xDFFF}, {}}, 1, {0xE000, 0xFFFF}},
};
// The fallback for a checksum in neither list, unknown programs included. Its RAM covers 0xFFFF,
// where the template puts the stack.
constexpr Layout kUsualLayout = {nullptr, 0, {{0x0000, 0xEFFF}, {}}, 1, {0xF000, 0xFFFF}};

// Searches the checksum list of each layout and returns a reference into the constant tables, so
// the result stays valid. For example, 0xA9633EDC is in kRamAt7000 and gets RAM at 0x7000-0x7FFF
// with program on both sides.
const Layout& LayoutFor(uint32_t crc) {
  for (const Layout& layout : kLayouts)
    for (size_t i = 0; i < layout.count; ++i)
      if (layout.crcs[i] == crc) return layout;
  return kUsualLayout;
}

constexpr uint8_t kPsgReadPort = 0x81;
constexpr uint8_t kPsgDataPort = 0x82;
constexpr uint8_t kPsgSelectPort = 0x83;
constexpr int kPsgRealChip = 1;

}  // namespace

SS_BOARD_FACTORY(NbmjSinglePSGDriver, kTag, kSubtypes, kRecords);

// Null means the game does not use the template; PlaceStub then tries FindOwnStub.
const NbmjSinglePSGDriver::Game* NbmjSinglePSGDriver::FindGame(uint32_t crc) {
  for (const Game& g : kGames)
    if (g.crc == crc) return &g;
  return nullptr;
}

const NbmjSinglePSGDriver::OwnStub* NbmjSinglePSGDriver::FindOwnStub(uint32_t crc) {
  for (const OwnStub& s : kOwnStubs)
    if (s.crc == crc) return &s;
  return nullptr;
}

NbmjSinglePSGDriver::NbmjSinglePSGDriver()
    : NbmjSingleBoard(kCpuClock), psg_(Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_SETTING, kPsgRealChip, ssTaskChipSettings()))) {
  // The rate is the same for every game, so the timer can be armed before a program is loaded.
  ssBoardArmTimer(*irq_timer_, kIrqPeriod);
}

bool NbmjSinglePSGDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "NICHIBUTSU MAHJONG", driver_cpu::kZ80, driver_cpu::kNone, "AY-3-8910");
  // The tables are keyed by the checksum of these first 0xC000 bytes, so changing the length would
  // make every lookup miss.
  if (!LoadProgram(config, kChecksumBytes)) return false;
  const Layout& layout = LayoutFor(GetChecksum());
  StartCpu(layout.program, layout.program_ranges, layout.ram, &PortRead, &PortWrite);
  PlaceStub(GetChecksum());
  // The reset comes after the stub is in place, so the Z80 does not start on the bytes the stub
  // replaces.
  cpu_.Reset();

  const int psg_mix = ssBoardOptionOr(config, "psg_mix", kPsgMix);
  psg_->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
  // The chip's three tone channels are separate outputs here and get the same level.
  for (int output = 0; output < 3; ++output) psg_->SetVolume(output, 0, psg_mix);
  task.AddChip(psg_);
  return true;
}

void NbmjSinglePSGDriver::PlaceStub(uint32_t crc) {
  if (const Game* game = FindGame(crc)) {
    PlaceTemplate(*game);
  } else if (const OwnStub* own = FindOwnStub(crc)) {
    Place(own->address, own->bytes, own->size);
    PlaceIrq(own->tick);
  } else {
    // After DI the timer's interrupt cannot wake the halted Z80, so no interrupt code is placed
    // for an unknown program.
    Place(0x0000, kHalt, sizeof(kHalt));
  }
}

// Copies the whole template first and then overwrites single operands; in the other order the copy
// would undo the patches.
void NbmjSinglePSGDriver::PlaceTemplate(const Game& game) {
  Place(0x0000, kTemplate, sizeof(kTemplate));
  PlaceIrq(game.tick);
  PlaceWord(kInitAt, game.init);
  PlaceWord(kEnableAt, game.enable);
  for (uint16_t call : kPlayCalls) {
    // Both instructions are three bytes long, so the stub's relative jumps still fit. For
    // 0x092ADF2E the CALL at 0x1A becomes LD (0F30Fh),A, which leaves the code in the request
    // byte.
    if (game.store) Place(call, &kStoreOpcode, 1);
    PlaceWord(call + 1, game.play);
  }
  // Turns LD SP,0FFFFh into LD SP,7FFFh. These games have read-only program at 0xFFFF, where
  // pushed return addresses would be lost.
  if (game.stack_7fff) Place(kStackHigh, &kStackHigh7F, 1);
}

// Byte 9 of the interrupt code is the CALL opcode, so the tick's address goes to 0x0038 + 10 =
// 0x0042. Template games and games with a stub of their own share this code.
void NbmjSinglePSGDriver::PlaceIrq(uint16_t tick) {
  Place(kIrqEntry, kIrq, sizeof(kIrq));
  PlaceWord(kIrqEntry + kIrqTickOffset, tick);
}

uint8_t NbmjSinglePSGDriver::ReadChip(uint8_t port) { return port == kPsgReadPort ? psg_->Read() : 0xFF; }

// Chip address 0 selects a register and 1 writes data to it, so the program writes port 0x83
// before it uses 0x82.
void NbmjSinglePSGDriver::WriteChip(uint8_t port, uint8_t value) {
  if (port == kPsgDataPort) psg_->Write(1, value);
  if (port == kPsgSelectPort) psg_->Write(0, value);
}

// StartCpu takes plain functions, so the call is forwarded through instance_; without an instance
// a read gives 0xFF and a write is dropped.
uint8_t NbmjSinglePSGDriver::PortRead(uint16_t port) { return instance_ ? instance_->ReadPort(port) : 0xFF; }

void NbmjSinglePSGDriver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->WritePort(port, value);
}
