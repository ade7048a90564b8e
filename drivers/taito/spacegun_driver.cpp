/*
 * Runs the 68000 program of either of two games and hands it sound codes through its own work RAM,
 * at places that differ by game. Open builds the program from two ROM halves, maps the bus from
 * the variant's layout, patches the program or its RAM and sets up the YM2610; FinishStart then
 * uploads the samples and boots the CPU. Play queues a code, which one variant receives at the
 * next timer tick and the other at once in a ring buffer. The static bus handlers decode the chip
 * and volume registers.
 */
#include "drivers/taito/spacegun_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/fm/stereo2610.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"spacegun", "bshark"};  // variants 0, 1
constexpr int kOpnbMix = 256;

#define SPACEGUN_REGIONS                                                                           \
  {{"code0", "program code (even)"}, {"code1", "program code (odd)"}, {"adpcma", "ADPCM data"}, \
   {"adpcmb", "ADPCM-B data"}}

const ssDriverTypeRecord kRecords[] = {
    {"taito", "spacegun", {"SPACEGUN"}, SPACEGUN_REGIONS, {{"opnb_mix", kOpnbMix, "YM2610 mixing level"}}},
    {"taito", "bshark", {"BATTLE SHARK"}, SPACEGUN_REGIONS, {{"opnb_mix", kOpnbMix, "YM2610 mixing level"}}},
    {},
};

// The bus addresses in which the two games differ. kLayouts is indexed by variant, so its order
// must match kSubtypes.
struct Layout {
  const char* title;
  uint32_t program_end;  // last program address the 68000 sees
  uint32_t ram_base;
  uint32_t chip_base;
  uint32_t volume_base;
};
constexpr Layout kLayouts[] = {
    {"SPACEGUN", 0x03FFFF, 0x200000, 0xC00000, 0xC20000},
    {"BATTLE SHARK", 0x07FFFF, 0x100000, 0x600000, 0x400000},
};

// Stores a long in the 68000's big-endian order: 0x00112E4F becomes 00 11 2E 4F.
void PutLong(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

}  // namespace

SS_BOARD_FACTORY_INDEXED(SpacegunDriver, "taito", kSubtypes, kRecords, 0);

SpacegunDriver::SpacegunDriver(int variant)
    : ssBoardDriver(kCpuClock),
      variant_(variant),
      chip_(Own(new ssStereo2610(0, 0, ssTaskChipSettings()))),  // the inner YM2610 raises no driver interrupt
      program_(new uint8_t[kProgramSize]()),
      ram_(new uint8_t[kRamSize]()),
      adpcm_a_(new uint8_t[kAdpcmSize]()),
      adpcm_b_(new uint8_t[kAdpcmSize]()) {
  tick_timer_ = OwnTimer(kTickTimerId, 1.0 / 60.0);
}

// Needs the program loaded and the RAM base set. One game has instructions changed, the other gets
// starting values in its work RAM, where the second long points at the byte set to 0xEF and the
// first just past it.
void SpacegunDriver::Patch() {
  if (variant_ == kSpacegun) {
    program_[0x000B74] = 0x4E;  // NOP
    program_[0x000B75] = 0x71;
    program_[0x000B9E] = 0x60;  // the branch made unconditional
    return;
  }
  Ram(0x112DC0) = 3;
  PutLong(&Ram(0x112E8E), 0x00112E4F);
  PutLong(&Ram(0x112E92), 0x00112E4E);
  Ram(0x112E4E) = 0xEF;
}

bool SpacegunDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const int opnb_mix = ssBoardOptionOr(config, "opnb_mix", kOpnbMix);

  // Each lane member fills at most its half of the load buffer.
  const std::unique_ptr<uint8_t[]> lanes(new uint8_t[2 * kLaneSize]());
  const ssBoardRegion regions[] = {
      {.name = "code0", .base = lanes.get(), .size = kLaneSize, .ignore_offset = false, .program = true},
      {.name = "code1", .base = lanes.get() + kLaneSize, .size = kLaneSize, .ignore_offset = false, .program = true},
      {"adpcma", adpcm_a_.get(), kAdpcmSize, false},
      {"adpcmb", adpcm_b_.get(), kAdpcmSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  // code0 holds the even bytes and code1 the odd ones, so the first byte of each ends up at
  // addresses 0 and 1.
  ssBoardInterleaveHalves(program_.get(), kProgramSize, lanes.get(), 2 * kLaneSize, kLaneSize);

  const Layout& layout = kLayouts[variant_];
  // Set before the mapping and before Patch, which both work from the chosen layout.
  ram_base_ = layout.ram_base;
  chip_base_ = layout.chip_base;
  volume_base_ = layout.volume_base;
  ssBoardDescribe(task.GetDriverInfo(), layout.title, driver_cpu::kM68000, driver_cpu::kNone, "YM2610");

  instance_ = this;
  cpu_.Init(&m68000_info, nullptr);  // autovectored
  cpumem_set_bus24_be();
  cpumem_map_code_ram(0x000000, layout.program_end, program_.get());
  cpumem_map_ram(ram_base_, ram_base_ + kRamSize - 1, ram_.get());
  // One window covers the registers of both games, from 0x400000 to 0xC20000, and the handlers
  // sort out which addresses count for the current one.
  cpumem_install_read8(0x400000, 0xFFFFFF, &SpacegunDriver::Read8);
  cpumem_install_read16(0x400000, 0xFFFFFF, &SpacegunDriver::Read16);
  cpumem_install_write8(0x400000, 0xFFFFFF, &SpacegunDriver::Write8);
  cpumem_install_write16(0x400000, 0xFFFFFF, &SpacegunDriver::Write16);
  StartCpu();
  // Has to come after the interleave, which would overwrite the changed bytes, and before
  // FinishStart runs the program.
  Patch();

  chip_->Init(kFmClock, task.GetSettings().effective_sampling_rate(), adpcm_a_.get(), kAdpcmSize, adpcm_b_.get(), kAdpcmSize);
  chip_->SetVolume(0, 0, opnb_mix);
  chip_->SetVolume(1, 0, opnb_mix);
  task.AddChip(chip_);
  return true;
}

bool SpacegunDriver::FinishStart() {
  // The samples are uploaded before the program runs and can ask for them.
  chip_->UploadAdpcmToRealChip(adpcm_a_.get(), kAdpcmSize, adpcm_b_.get(), kAdpcmSize, ssSoundTask::GetInstance());
  cpu_.Execute(kBootCycles);
  return true;
}

void SpacegunDriver::OnTimer(int id) {
  if (id != kTickTimerId) return;
  cpu_.PulseLine(kTickLevel);
  if (variant_ != kSpacegun) return;
  // The slot is rewritten at each tick, so a code stays there for one tick and is then replaced by
  // kNoCode. It is stored high byte first: 0x0123 becomes 01 23.
  const int code = pending_ ? pending_code_ : kNoCode;
  pending_ = false;
  Ram(kSpacegunCode) = static_cast<uint8_t>(code >> 8);
  Ram(kSpacegunCode + 1) = static_cast<uint8_t>(code);
}

bool SpacegunDriver::Play(int code) {
  if (variant_ == kSpacegun) {
    pending_code_ = code;  // a second code before the tick replaces the first
    pending_ = true;
    return true;
  }
  // The code goes into the entry after the one the program last read, wrapping from kRingLast to
  // kRingFirst. Until the program moves its read index, a further code lands in the same entry and
  // replaces the earlier one.
  int index = (Ram(kRingRead) + 1) & 0xFF;
  if (index > kRingLast) index = kRingFirst;
  Ram(kRingBase + static_cast<uint32_t>(index)) = static_cast<uint8_t>(code);
  // Written after the code itself, so the new index never points at an entry that is not yet
  // filled.
  Ram(kRingWrite) = static_cast<uint8_t>(index);
  return true;
}

uint32_t SpacegunDriver::Read8(uint32_t address) {
  if (!instance_ || !instance_->AtChip(address & 0xFFFFFF)) return 0xFF;
  // Address bits 1 and 2 choose the register, so an odd address means the same one as the even
  // address below it: 0x600002 and 0x600003 both give 1.
  return instance_->chip_->Read(static_cast<int>((address >> 1) & 3));
}

uint32_t SpacegunDriver::Read16(uint32_t address) {
  // Outside the chip a word reads with all sixteen bits set.
  if (!instance_ || !instance_->AtChip(address & 0xFFFFFF)) return 0xFFFF;
  return instance_->chip_->Read(static_cast<int>((address >> 1) & 3));
}

void SpacegunDriver::Write8(uint32_t address, uint32_t value) {
  if (!instance_) return;
  SpacegunDriver& d = *instance_;
  const uint32_t a = address & 0xFFFFFF;
  if (d.AtChip(a)) d.chip_->Write(static_cast<int>((a >> 1) & 3), static_cast<int>(value & 0xFF));
  // The 68000 drives a byte on both halves of the bus, so the volume
  // register sees the same five bits as from a word write.
  else if (d.AtVolume(a)) d.chip_->SetOutputLevel(static_cast<int>((a >> 1) & 1), static_cast<int>(value & 0x1F));
}

void SpacegunDriver::Write16(uint32_t address, uint32_t value) {
  if (!instance_) return;
  SpacegunDriver& d = *instance_;
  const uint32_t a = address & 0xFFFFFF;
  // Only the low byte of the word reaches the chip: 0x1234 writes 0x34.
  if (d.AtChip(a)) d.chip_->Write(static_cast<int>((a >> 1) & 3), static_cast<int>(value & 0xFF));
  else if (d.AtVolume(a)) d.chip_->SetOutputLevel(static_cast<int>((a >> 1) & 1), static_cast<int>(value & 0x1F));
}
