/*
 * Plays the sounds of three arcade games by running each game's own 6502 program with a few bytes
 * of it replaced. Open loads the program, maps memory, patches the image, sets up a periodic timer
 * and runs the CPU through its start-up. After that Play just stores a code in RAM, OnTimer raises
 * the IRQ, and the program's port writes arrive in Write, which keeps the data latch and passes
 * control bytes to WriteControl to reach one of the two AY chips. The variant number selects the
 * kBoards row that supplies patches, latch address and timer period.
 */
#include "drivers/technos/bogeyman_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/env/stubs.h"
#include "cpu/kit/m6502/m6502.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/technos/technos_board.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/memory_dump.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"bogeyman", "mystston", "dogfgt"};
constexpr int kPsgMix = 64;

// The default comes from kPsgMix, which Open also uses as its fallback, so the listed level and
// the one applied without an option stay equal.
#define BOGEY_RECORD(subtype, title) \
  {kTechnosTag, subtype, {title}, {{"code", "program code"}}, {{"psg_mix", kPsgMix, "AY-3-8910 mixing level"}}}

const ssDriverTypeRecord kRecords[] = {
    BOGEY_RECORD("bogeyman", "BOGEY MANOR"),
    BOGEY_RECORD("mystston", "MYSTERIOUS STONES"),
    BOGEY_RECORD("dogfgt", "ACROBATIC DOG-FIGHT"),
    {},
};
#undef BOGEY_RECORD

// The sound-player patches. Each game gets an idle loop that calls the
// game's sound set-up once (SEI / JSR / CLI / JMP *), and an interrupt
// routine that saves the registers, calls the game's sound routine and
// clears the IRQ through 0x3900.
constexpr uint8_t kBogeyIdle[] = {0x78, 0x20, 0x06, 0xE8, 0x58, 0x4C, 0x4C, 0x40};
constexpr uint8_t kBogeyIrq[] = {0x48, 0x8A, 0x48, 0x98, 0x48, 0x20, 0x00, 0xE8, 0x8D,
                                 0x00, 0x39, 0x68, 0xA8, 0x68, 0xAA, 0x68, 0x40};
constexpr uint8_t kReturn[] = {0x60};
constexpr uint8_t kMysteryIdle[] = {0x78, 0x20, 0x21, 0xEE, 0x58, 0x4C, 0x4C, 0x40};
constexpr uint8_t kMysteryJumps[] = {0x4C, 0xAA, 0xEC, 0x4C, 0x47, 0x40};
constexpr uint8_t kNop[] = {0xEA};
constexpr uint8_t kDogIdle[] = {0x78, 0x20, 0xCC, 0x81, 0x58, 0x4C, 0x05, 0xF0};
constexpr uint8_t kDogIrq[] = {0x48, 0x8A, 0x48, 0x98, 0x48, 0x20, 0x00, 0x80, 0x8D,
                               0x00, 0x39, 0x68, 0xA8, 0x68, 0xAA, 0x68, 0x40};
constexpr uint8_t kDogJumps[] = {0x4C, 0x00, 0xF0, 0x4C, 0x10, 0xF0};

// sizeof takes the length from the array itself, so the argument must be a real array; a pointer
// would give the size of the pointer.
#define PATCH(address, bytes) {address, bytes, sizeof(bytes)}
constexpr BogeyManorDriver::Patch kBogeyPatches[] = {
    PATCH(0x4047, kBogeyIdle), PATCH(0x4027, kBogeyIrq), PATCH(0xE915, kReturn)};
constexpr BogeyManorDriver::Patch kMysteryPatches[] = {
    PATCH(0x4047, kMysteryIdle), PATCH(0xEC80, kMysteryJumps), PATCH(0xED68, kNop)};
constexpr BogeyManorDriver::Patch kDogPatches[] = {
    PATCH(0xF000, kDogIdle), PATCH(0xF010, kDogIrq), PATCH(0x804E, kReturn),
    PATCH(0x8115, kReturn),  PATCH(0x9703, kDogJumps)};
#undef PATCH

// Rows must keep the order of the Variant enum, because variant_ is used directly as the index.
// Each latch address lies below 0x1800, inside the RAM that Open maps, so the program can read the
// code that Play stores there.
const BogeyManorDriver::Board kBoards[] = {
    {"BOGEY MANOR", kBogeyPatches, std::size(kBogeyPatches), 0x1701, 1.0 / 240},
    {"MYSTERIOUS STONES", kMysteryPatches, std::size(kMysteryPatches), 0x0200, 1.0 / 240},
    {"DOG FIGHT", kDogPatches, std::size(kDogPatches), 0x0700, 1.0 / 960},
};

}  // namespace

const BogeyManorDriver::Board& BogeyManorDriver::BoardOf(int variant) { return kBoards[variant]; }

SS_BOARD_FACTORY_INDEXED(BogeyManorDriver, kTechnosTag, kSubtypes, kRecords, 0);

BogeyManorDriver::BogeyManorDriver(int variant) : TechnosBoardOf(kCpuClock), variant_(variant) {
  psg_[0] = Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_SETTING, 1, ssTaskChipSettings()));
  psg_[1] = Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_SETTING, 1, ssTaskChipSettings()));
  view_ = Own(new ssMemoryDump(kViewSize));
}

bool BogeyManorDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo* info = task.GetDriverInfo();
  if (info) {
    info->SetCpus(driver_cpu::kM6502, driver_cpu::kNone);
    info->SetChipNames("AY8910 x2", "", "");
  }
  const ssBoardRegion regions[] = {{"code", program_, sizeof(program_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;

  cpu_.Init(&m6502_info, &stub_return_zero);
  cpumem_set_bus16_be();
  cpumem_map_code_ram(0x0000, 0x17FF, ram_);
  cpumem_install_read(0x1800, 0x3FFF, &BogeyManorDriver::ReadHandler);
  cpumem_install_write(0x1800, 0x3FFF, &BogeyManorDriver::WriteHandler);
  // Starting at program_ + 0x4000 makes a CPU address equal to its offset in program_, which is
  // why the patch addresses can serve as plain indexes below.
  cpumem_map_rom(0x4000, 0xFFFF, program_ + 0x4000);
  StartCpu();

  // The patches go into the loaded image, never the user's files.
  const Board& board = kBoards[variant_];
  if (info) info->SetTitle(board.title);
  // This has to follow the load, which fills program_, and precede Execute, or the CPU would boot
  // the unpatched program.
  for (size_t i = 0; i < board.patch_count; ++i)
    std::memcpy(program_ + board.patches[i].address, board.patches[i].bytes, board.patches[i].size);
  latch_address_ = board.latch;
  timer_ = OwnTimer(kIrqTimerId, board.timer_period);

  const int psg_mix = ssTechnosOption(config, "psg_mix", kPsgMix);
  view_->SetMemory(registers_, kViewSize);
  task.AddChip(view_);
  for (ssAY8910* psg : psg_) {
    psg->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
    for (int output = 0; output < 3; ++output) psg->SetVolume(output, 0, psg_mix);
    task.AddChip(psg);
  }
  // Runs 7,000,000 cycles, about 4.67 seconds at 1.5 MHz, before Open returns, so the program gets
  // that start-up time before the first code arrives.
  cpu_.Execute(kBootCycles);
  return true;
}

// The patched interrupt routine clears the line.
void BogeyManorDriver::OnTimer(int id) {
  if (id == kIrqTimerId) cpu_.SetLine(0, CPU_LINE_ASSERT);
}

bool BogeyManorDriver::Play(int code) {
  // Only the low byte is kept, so 0x105 is stored as 0x05. No interrupt is raised here; the code
  // waits in RAM until the program looks at it.
  ram_[latch_address_] = static_cast<uint8_t>(code);
  return true;
}

bool BogeyManorDriver::Stop() { return Play(kStopCode); }

void BogeyManorDriver::Write(uint16_t a, uint8_t v) {
  // The port addresses of the different boards are decoded together, whatever the variant. Writes
  // to other addresses in the handler range are dropped.
  switch (a) {
    case 0x1830:
    case 0x2030:
    case 0x3801:
      data_latch_ = v;
      break;
    case 0x1840:
    case 0x2040:
    case 0x3800:
      WriteControl(v);
      break;
    case 0x2010:
    case 0x3900:
      cpu_.SetLine(0, CPU_LINE_CLEAR);
      break;
    default:
      break;
  }
}

// A falling bit 5 (AY #1) or bit 7 (AY #2) strobes the latch into the chip:
// as data when the previous control byte was that bit alone, else as the
// register number.
void BogeyManorDriver::WriteControl(uint8_t c) {
  // The previous byte is needed for both the edge and the choice of data or register. With 0x20
  // followed by 0x00 the latch goes to AY #1 as data; with 0x60 followed by 0x40 it goes there as
  // a register number, since 0x60 is not bit 5 alone.
  const uint32_t p = control_;
  if ((p & 0x20) && !(c & 0x20)) psg_[0]->Write(p == 0x20 ? 1 : 0, static_cast<int>(data_latch_));
  if ((p & 0x80) && !(c & 0x80)) psg_[1]->Write(p == 0x80 ? 1 : 0, static_cast<int>(data_latch_));
  control_ = c;
  // Refreshes the buffer given to the memory view after each control write: AY #1 at offset 0, AY
  // #2 at 0x100.
  psg_[0]->DumpRegisters(registers_, 16, 0);
  psg_[1]->DumpRegisters(registers_ + kSecondPsgView, 16, 0);
}

uint32_t BogeyManorDriver::ReadHandler(uint32_t) { return 0; }
