/*
 * Runs a Mega Drive Z80 sound program on its own and turns play requests into bytes in its RAM.
 * Create picks a variant from the subtype; Open then fills the cartridge buffer, places the
 * program, builds the Z80 memory map, resets the CPU and does a boot run, in that order, because
 * the later steps depend on the earlier ones. From then on Update runs the Z80 and OnTimer drives
 * its interrupt line, while Play and Stop write to RAM directly. The memory handlers are static
 * and reach the driver through instance_. Update, Play and Stop do nothing until Open has set
 * opened_.
 */
#include "drivers/sega/megadrive_z80_driver.h"
#include "drivers/sega/megadrive_sound.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/dac.h"
#include "sound/chips/lowpass.h"
#include "sound/chips/sn76496.h"
#include "sound/fm/ym2612.h"
#include "titles/driver_config.h"
#include "drivers/base/board_sound_driver.h"

namespace {

constexpr const char* kTag = "megadrive";

// Subtype of variant n at index n.
constexpr std::array<const char*, MegaDriveZ80Driver::kVariants> kVariantNames = {
    "generic_z80", "1c00",       "iyinc",        "aleste",     "contra",       "dngrseed",    "dicktrcy",
    "gainground",  "ghstbust",   "maouren",      "magicbox",   "outrun",       "ps3",         "puyopuyo",
    "puyopuyo2",   "sfz",        "sorcerian",    "sonic2",     "tf2",          "tf3",         "tf4",
    "herzog",      "elemental",  "devilcrash",   "vampkill",   "gouketsuji",   "alisia",      "koei",
    "gaiares",     "valis3",     "seganet",      "mmmadv2",    "xdr",          "gomora",      "kageki",
    "insectorx",   "rainbow",    "crackdown",    "bluealmanac", "sparkster",   "elimidown",   "topprogolf",
    "bgwgbowl",    "f1grandprix", "yuuyuugaiden", "rockman",   "darwin",       "animaniacs",  "tinytoon",
    "soukoban",    "atomicrobo", "caesar1",      "raiden",     "streetsmart",  "ecodlph",     "ecodlph2",
    "prostr2",     "prostrfin",  "vixen357",     "outrun2019", "taskforce",    "divinesealng", "daviscup",
    "lemmings",
};

// The record keys, in their order ("gouketsuji" has none; "insectorx" is
// filed as "incetorx").
constexpr const char* kRecordKeys[] = {
    "generic_z80", "1c00",        "iyinc",       "seganet",     "aleste",     "contra",      "dngrseed",
    "dicktrcy",    "gainground",  "ghstbust",    "magicbox",    "maouren",    "outrun",      "ps3",
    "puyopuyo",    "puyopuyo2",   "sfz",         "sonic2",      "sorcerian",  "tf2",         "tf3",
    "tf4",         "herzog",      "elemental",   "devilcrash",  "vampkill",   "alisia",      "koei",
    "gaiares",     "valis3",      "mmmadv2",     "xdr",         "gomora",     "kageki",      "incetorx",
    "rainbow",     "crackdown",   "bluealmanac", "sparkster",   "elimidown",  "topprogolf",  "bgwgbowl",
    "f1grandprix", "yuuyuugaiden", "rockman",    "darwin",      "animaniacs", "tinytoon",    "soukoban",
    "atomicrobo",  "caesar1",     "raiden",      "streetsmart", "ecodlph",    "ecodlph2",    "prostr2",
    "prostrfin",   "vixen357",    "outrun2019",  "taskforce",   "divinesealng", "daviscup",  "lemmings",
};
// One less than kVariants: variant 25 has no record, so it can be created by its subtype but is
// not listed.
static_assert(std::size(kRecordKeys) == 63);

constexpr MegaDriveRecordTitle kRecordTitles[] = {
    {"generic_z80", "GENERIC TYPE (Genesis)"},
    {"1c00", "Generic TYPE-1C00 (Genesis)"},
    {"iyinc", "Generic TYPE-IY INCREMENTAL (Genesis)"},
    {"seganet", "SEGA NET (Genesis)"},
};

// The first address past sound RAM doubles as the "no block" mark, so a block offset left at its
// default copies nothing.
constexpr int kNoBlock = 0x2000;
constexpr int kBlocks = 8;

constexpr const char* kDataNames[kBlocks] = {"data1", "data2", "data3", "data4",
                                              "data5", "data6", "data7", "data8"};
constexpr const char* kSizeNames[kBlocks] = {"size1", "size2", "size3", "size4",
                                              "size5", "size6", "size7", "size8"};
constexpr const char* kDataTexts[kBlocks] = {
    "data allocate offset #0", "data allocate offset #1", "data allocate offset #2", "data allocate offset #3",
    "data allocate offset #4", "data allocate offset #5", "data allocate offset #6", "data allocate offset #7"};
constexpr const char* kSizeTexts[kBlocks] = {"data size #0", "data size #1", "data size #2", "data size #3",
                                              "data size #4", "data size #5", "data size #6", "data size #7"};

bool InSoundRam(int address) { return address >= 0 && address < static_cast<int>(MegaDriveZ80Driver::kSoundRam); }

// The options every record lists, then those of its kind.
std::vector<ssDriverOptionSlot> RecordOptions(const char* key) {
  // Keys that match no branch below, which is the case for the per-title recipes, keep just these
  // mix and filter options.
  std::vector<ssDriverOptionSlot> o(std::begin(kMegaDriveMixOptions), std::end(kMegaDriveMixOptions));
  o.insert(o.end(), std::begin(kMegaDriveFilterOptions), std::end(kMegaDriveFilterOptions));
  const std::string k = key;
  auto blocks = [&] {
    for (int n = 0; n < kBlocks; ++n) {
      o.push_back({kDataNames[n], kNoBlock, kDataTexts[n], {"disable if $2000 over"}});
      o.push_back({kSizeNames[n], 0, kSizeTexts[n], {}});
    }
  };
  if (k == "generic_z80") {
    o.push_back({"topaddr", 0, "Z80 code offset (top)", {}});
    o.push_back({"reqaddr", 0, "sound code request address (Z80)", {}});
    o.push_back({"subreqaddr", 0, "sound code sub request address (Z80)", {}});
    blocks();
    o.push_back({"trigadr", -1, "Sound Code Trigger Address", {}});
    o.push_back({"trigvalue", -1, "Sound Code Trigger Value", {}});
    o.push_back({"trigsubadr", -1, "Sound Code Trigger Sub Address", {}});
    o.push_back({"trigsubval", -1, "Sound Code Trigger Sub Value", {}});
    o.push_back({"timeradr", -1, "Timer Key Address", {}});
    o.push_back({"timervalue", -1, "Timer Key Value", {}});
    o.push_back({"reqz80reset", -1, "Change Sound request Z80 reset", {}});
    o.push_back({"stop", 0, "stop code", {}});
  } else if (k == "1c00" || k == "iyinc") {
    o.push_back({"topaddr", 0, "Z-80 code offset (top)", {}});
    blocks();
  } else if (k == "seganet") {
    o.push_back({"rom_type", 0, "SEGA NET Rom Type", {}});
  }
  return o;
}

}  // namespace

// ---- Registration and factory ----------------------------------------------

void MegaDriveZ80Driver::Register(ssDriverRegistry& registry) {
  // Static because the registry is handed a bare pointer to the records; they and the title
  // strings have to stay in place after this call returns.
  static std::vector<std::string> titles;
  static const std::vector<ssDriverTypeRecord> records = ssMegaDriveRecords(
      kRecordKeys, std::size(kRecordKeys), kRecordTitles, std::size(kRecordTitles), &RecordOptions, titles);
  registry.Register(kTag, &MegaDriveZ80Driver::Create, records.data());
}

int MegaDriveZ80Driver::FindVariant(const char* subtype) {
  if (!subtype) return -1;
  // The index found here is the number that the switches and the recipe table test, so "contra"
  // must stay at 4: a name inserted in the middle would shift every later title onto the wrong
  // recipe.
  for (size_t i = 0; i < kVariantNames.size(); ++i)
    if (std::strcmp(subtype, kVariantNames[i]) == 0) return static_cast<int>(i);
  return -1;
}

ssSoundDriver* MegaDriveZ80Driver::Create(ssIfDriverConfig* config) {
  const int variant = ssBoardMatchSubtype(config, kTag, kVariantNames.data(), kVariantNames.size());
  if (variant < 0) return nullptr;
  return ssCreateDriverOnce(instance_, [&] { return new MegaDriveZ80Driver(variant); });
}

MegaDriveZ80Driver::MegaDriveZ80Driver(int variant)
    : MegaDriveBoard(-2, 0),
      variant_(variant),
      cart_(new uint8_t[kCartSize]()),
      z80_mem_(new uint8_t[kZ80Size]()) {
  // Both buffers start zeroed. PlaceImage requires that of the cartridge, and gaps between the
  // blocks placed in sound RAM therefore read as 0.
  SetBankImage(cart_.get(), kCartSize);
  frame_timer_ = OwnTimer(kFrameTimerId, kFramePeriod);
}

// The static handlers test instance_ for null, so clearing it keeps them off a destroyed object.
MegaDriveZ80Driver::~MegaDriveZ80Driver() { instance_ = nullptr; }

// ---- Open ------------------------------------------------------------------

void MegaDriveZ80Driver::PlaceImage(const uint8_t* buffer, size_t size, uint8_t* cart) {
  ssMegaDrivePlaceImage(buffer, size, cart, kCartSize);
}

void MegaDriveZ80Driver::PlaceGeneric(int topaddr, const int* data, const int* size) {
  // Blocks are cut at the cartridge's end and at the end of sound RAM.
  int64_t from = topaddr;
  // The blocks lie back to back in the cartridge from topaddr on. With topaddr 0x1000, a block of
  // 0x1800 to 0x0000 and one of 0x400 to 0x1E00, the first reads 0x1000-0x27FF and the second
  // starts at 0x2800, but just 0x200 of its bytes fit below 0x2000.
  for (int n = 0; n < kBlocks; ++n) {
    // A disabled block does not move the source on, whatever its size says.
    if (data[n] >= kNoBlock) continue;
    const int64_t length = size[n];
    if (data[n] >= 0 && length > 0 && from >= 0 && from < static_cast<int64_t>(kCartSize)) {
      const int64_t room = std::min<int64_t>(static_cast<int64_t>(kSoundRam) - data[n],
                                             static_cast<int64_t>(kCartSize) - from);
      const int64_t count = std::min(length, room);
      if (count > 0) std::memcpy(z80_mem_.get() + data[n], cart_.get() + from, static_cast<size_t>(count));
    }
    // Moves on by the full size even when the copy was cut short or the offset was negative, so
    // the following blocks keep their place in the cartridge.
    from += length;
  }
}

void MegaDriveZ80Driver::MapZ80() {
  constexpr int kSorcerian = 16;
  cpumem_set_bus16_le();
  // Sorcerian runs no code above 0x0FFF and takes its song loads through a
  // read of 0x1C08; the command-driven programs (variants 18-23) take their
  // commands through a write of 0x0003.
  cpumem_map_fetch(0x0000, (variant_ == kSorcerian ? 0x1000 : kSoundRam) - 1, z80_mem_.get());
  cpumem_map_ram(0x0000, kSoundRam - 1, z80_mem_.get());
  if (variant_ == kSorcerian) cpumem_install_read(0x1C08, 0x1C08, &ReadRequest);
  if (variant_ >= 18 && variant_ <= 23) cpumem_install_write(0x0003, 0x0003, &WriteCommand);
  cpumem_install_read(0x4000, 0x7FFF, &ReadYm);
  cpumem_install_write(0x4000, 0x7FFF, &WriteIo);
  // Until a bank is selected the window shows the Z80 image itself; the -2 set below is the mark
  // for that state.
  cpumem_map_read(0x8000, 0xFFFF, z80_mem_.get());
  bank_offset_ = -2;
  cpumem_finish_map();
}

bool MegaDriveZ80Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssSettings& settings = task.GetSettings();
  ssBoardDescribe(task.GetDriverInfo(), "MEGA DRIVE", driver_cpu::kZ80, driver_cpu::kNone, "YM2612", "SEGA PSG");
  const int topaddr = ssBoardOptionOr(config, "topaddr", 0);
  reqaddr_ = ssBoardOptionOr(config, "reqaddr", 0);
  int data[kBlocks];
  int size[kBlocks];
  for (int n = 0; n < kBlocks; ++n) {
    data[n] = ssBoardOptionOr(config, kDataNames[n], kNoBlock);
    size[n] = ssBoardOptionOr(config, kSizeNames[n], 0);
  }
  trigadr_ = ssBoardOptionOr(config, "trigadr", -1);
  trigvalue_ = ssBoardOptionOr(config, "trigvalue", -1);
  trigsubadr_ = ssBoardOptionOr(config, "trigsubadr", -1);
  trigsubval_ = ssBoardOptionOr(config, "trigsubval", -1);
  timeradr_ = ssBoardOptionOr(config, "timeradr", -1);
  timervalue_ = ssBoardOptionOr(config, "timervalue", -1);
  subreqaddr_ = ssBoardOptionOr(config, "subreqaddr", -1);
  reqz80reset_ = ssBoardOptionOr(config, "reqz80reset", -1);

  // Has to come before placement, since both PlaceGeneric and PrepareRecipe copy out of the
  // cartridge buffer.
  if (!ssMegaDriveLoadImage(*this, config, cart_.get(), kCartSize)) return false;

  // One period is eight output samples, about 0.18 ms at 44100 Hz. OnTimer takes no action for
  // this id.
  pacing_timer_ = OwnTimer(kPacingTimerId, 8.0 / settings.effective_sampling_rate());

  int default_stop = 0;
  if (variant_ < 3)
    PlaceGeneric(topaddr, data, size);
  else
    default_stop = PrepareRecipe(config);
  // The "stop" option overrides the recipe's own code. For variants that StopRecipe handles the
  // value is not used, because Stop returns before reaching it.
  stop_code_ = ssBoardOptionOr(config, "stop", default_stop);

  cpu_.SetSlot(0);
  cpu_.Init(&z80_info, &IrqAck);
  MapZ80();
  // Runs after placement so that its bytes replace those just copied, and before the boot run so
  // that the program starts with them.
  ApplyHeaderPatch();
  cpu_.Reset();
  opened_ = true;

  // Sound is started before the boot run because the Z80 program may already access the YM2612
  // there; ReadYm returns 0 as long as fm_ is null.
  StartSound(config, kMasterClock, true);
  BootRun();
  return true;
}

// ---- Running ---------------------------------------------------------------

void MegaDriveZ80Driver::Update(double step_seconds, double) {
  if (!opened_) return;
  // The Z80 clock is the master clock divided by 15, 3579545 Hz, so a step of 1 ms is about 3580
  // cycles.
  cpu_.RunForRounded(step_seconds, kMasterClock / 15.0);
}

void MegaDriveZ80Driver::OnTimer(int id) {
  if (!opened_ || id != kFrameTimerId) return;
  // One timer serves both phases: the line is held for 63.7 microseconds, about 228 Z80 cycles,
  // then released for 16.625 ms. Together that is 16.689 ms, or about 59.92 interrupts a second.
  if (irq_asserted_ == 0) {
    cpu_.SetLine(0, CPU_LINE_ASSERT);
    ssBoardArmTimer(*frame_timer_, kLinePeriod);
    irq_asserted_ = 1;
  } else {
    cpu_.SetLine(0, CPU_LINE_CLEAR);
    ssBoardArmTimer(*frame_timer_, kFramePeriod);
    irq_asserted_ = 0;
    // Written once a frame as the line drops. The default address of -1 lies outside sound RAM and
    // turns this off.
    if (InSoundRam(timeradr_)) PutZ80(timeradr_, timervalue_);
  }
}

void MegaDriveZ80Driver::PutZ80(int address, int value) {
  // Keeps the low byte and drops writes outside the 8 KB, so callers can pass shifted words or -1
  // without masking: -1 as a value is stored as 0xFF.
  if (InSoundRam(address)) z80_mem_[static_cast<size_t>(address)] = static_cast<uint8_t>(value);
}

bool MegaDriveZ80Driver::Play(int code) {
  if (!opened_) return true;
  const int c = code & 0xFF;
  switch (variant_) {
    case 1: PutZ80(0x1C09, c); break;
    case 2: PutZ80(0x1FFF, c); break;
    case 0:
      // The restart comes first, so that the program has finished its start-up, 20000000 cycles or
      // about 5.6 seconds of Z80 time, before the trigger and request bytes are written.
      if (reqz80reset_ != -1) {
        cpu_.Reset();
        cpu_.Execute(kBootCycles);
      }
      if (InSoundRam(trigadr_)) PutZ80(trigadr_, trigvalue_);
      if (InSoundRam(trigsubadr_)) PutZ80(trigsubadr_, trigsubval_);
      if (InSoundRam(subreqaddr_)) PutZ80(subreqaddr_, c);
      PutZ80(reqaddr_, c);
      break;
    // Gets the whole code rather than c, since several recipes use the high byte.
    default: PlayRecipe(code); break;
  }
  return true;
}

bool MegaDriveZ80Driver::Stop() {
  if (!opened_) return true;
  // The variants with their own stop action end here; the rest send the stop code down the same
  // path as a song, including the restart option of variant 0.
  if (StopRecipe()) return true;
  return Play(stop_code_);
}

// ---- Z80 I/O ---------------------------------------------------------------

uint32_t MegaDriveZ80Driver::ReadYm(uint32_t address) {
  // The handler covers 0x4000-0x7FFF, but just the four chip ports answer; the rest of the range
  // reads as 0.
  if (!instance_ || !instance_->fm_ || address < 0x4000 || address > 0x4003) return 0;
  return instance_->fm_->Read(static_cast<int>(address & 3));
}

void MegaDriveZ80Driver::WriteIo(uint32_t address, uint32_t value) {
  if (instance_) instance_->WriteZ80Io(address, static_cast<uint8_t>(value));
}

// 0xFF is what the Z80 finds on its data bus at the acknowledge; in interrupt mode 0 that is the
// opcode RST 38h.
int MegaDriveZ80Driver::IrqAck(int line) { return instance_ ? instance_->cpu_.AcknowledgeHold(line, 0xFF) : 0xFF; }
