/*
 * Runs a board's 6502 program against one 96 KB image that holds its RAM, latch, ROM and banks;
 * two tables indexed by board number choose the chips and the memory map. Create picks the board,
 * the constructor makes its chips, and Open loads the image, maps it, resets the processor and
 * then initialises the chips. Play stores a code in the image and pulses the NMI, after which the
 * program reaches the chips through karnov_read and karnov_write, which find the driver by its
 * static instance. Timer expiries come back through OnTimer, which turns them into 6502
 * interrupts.
 */
#include "drivers/dataeast/karnov_driver.h"

#include <iterator>
#include <string>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/env/stubs.h"
#include "cpu/kit/m6502/m6502.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm5205.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2203.h"
#include "sound/fm/ym3526.h"
#include "sound/fm/ym3812.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kDataEast = "dataeast";
constexpr const char* kWoodPlace = "woodplace";
// Parallel to kDataEastBoards: the index of the matched type picks the board, so both lists must
// keep the same order and length. "bandit" is index 10 and gives board 13; boards 10 and 11 are
// absent because they belong to the Wood Place list.
constexpr const char* kDataEastTypes[] = {"karnov",   "lastmisn", "cobracom", "makyosen", "drgninja", "triothep",
                                          "sidepckt", "shootout", "csilver",  "pcktgal",  "bandit"};
constexpr int kDataEastBoards[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13};
constexpr const char* kWoodPlaceTypes[] = {"firetrap", "thedeep"};
constexpr int kWoodPlaceBoards[] = {10, 11};

// Option rows. The boards marked with two blanks before "mixing" spell them
// so on their rows.
#define OPN(v) {"opn_mix", v, "YM2203 mixing level"}
#define OPN2(v) {"opn_mix", v, "YM2203  mixing level"}
#define SSG {"ssg_mix", 224, "YM2203 mixing level"}
#define OPL {"opl_mix", 272, "YM3526 mixing level"}
#define OPL2(v) {"opl2_mix", v, "YM3812 mixing level"}
#define OPL2W(v) {"opl2_mix", v, "YM3812  mixing level"}
#define CODE {"code", "program code"}
#define PCM {"pcm", "PCM data for MSM6295"}
const ssDriverTypeRecord kDataEastRecords[] = {
    {kDataEast, "karnov", {"KARNOV", "CHELNOV", "WONDER PLANET"}, {CODE},
     {OPN(224), SSG, OPL, {"stop", 1, "stop code"}}},
    {kDataEast, "lastmisn", {"LAST MISSION"}, {CODE}, {OPN(224), SSG, OPL}},
    {kDataEast, "cobracom", {"COBRA COMMAND", "MEIKYUU HUNTER G", "SUPER REAL DARWIN"}, {CODE},
     {OPN(224), SSG, OPL2(272)}},
    {kDataEast, "makyosen", {"MAKYOU SENSHI"}, {CODE}, {OPN(224), SSG, OPL2(272)}},
    {kDataEast, "drgninja",
     {"DRAGONNINJA", "HEAVY BARREL", "BIRDIE TRY", "ROBOCOP", "FIGHTING FANTASY", "STADIUM HERO"}, {CODE, PCM},
     {OPN2(224), SSG, OPL2W(272), {"pcm_mix", 192, "MSM6295 mixing level"}}},
    {kDataEast, "triothep", {"TRIO THE PUNCH", "ACT FANCER"}, {CODE, PCM},
     {OPN2(224), SSG, OPL2W(272), {"pcm_mix", 528, "MSM6295 mixing level"}}},
    {kDataEast, "sidepckt", {"SIDE POCKET"}, {CODE}, {OPN(224), SSG, OPL}},
    {kDataEast, "shootout", {"SHOOT OUT"}, {CODE}, {OPN(256), SSG}},
    {kDataEast, "csilver", {"CAPTAIN SILVER"}, {CODE},
     {OPN(224), SSG, OPL2W(272), {"pcm_mix", 288, "MSM5205 mixing level"}}},
    {kDataEast, "pcktgal", {"POCKET GAL", "POCKET GAL2"}, {CODE},
     {OPN(224), SSG, OPL2W(272), {"pcm_mix", 288, "MSM5205 mixing level"}}},
    {kDataEast, "bandit", {"BANDIT"}, {CODE, PCM},
     {OPN(192), SSG, OPL2W(1216), {"pcm_mix", 120, "MSM6295 mixing level"}}},
    {},
};
const ssDriverTypeRecord kWoodPlaceRecords[] = {
    {kWoodPlace, "firetrap", {"FIRE TRAP"}, {CODE},
     {{"opl_mix", 272, "YM3526  mixing level"}, {"pcm_mix", 288, "MSM5205 mixing level"}}},
    {kWoodPlace, "thedeep", {"THE DEEP"}, {CODE}, {OPN(256), SSG}},
    {},
};
#undef OPN
#undef OPN2
#undef SSG
#undef OPL
#undef OPL2
#undef OPL2W
#undef CODE
#undef PCM

enum OplKind : uint8_t { kNoOpl, kOpl, kOpl2 };
enum SampleKind : uint8_t { kNoSamples, kOki, kAdpcm };

// The chip names here are only for display. What the constructor creates follows from opn_at, opl
// and samples, so a change of chip has to be made in both places.
struct BoardRow {
  const char* title;
  const char* chips[3];
  // Image offset where Play stores the code. It must lie where the program can read the image: in
  // RAM (Karnov), in the data window (Last Mission) or in the read handler's range (DragonNinja).
  uint16_t latch;
  int opn_at;  // -1: no YM2203
  OplKind opl;
  int opl_at;
  SampleKind samples;
  // Used when the title sets no "stop" option.
  int stop_code;
};
// By board number 1-13.
constexpr BoardRow kBoards[] = {
    {"KARNOV", {"YM2203", "YM3526", ""}, 0x0800, 0x1000, kOpl, 0x1800, kNoSamples, 1},
    {"LAST MISSION", {"YM2203", "YM3526", ""}, 0x3000, 0x0800, kOpl, 0x1000, kNoSamples, 1},
    {"COBRA COMMAND", {"YM2203", "YM3812", ""}, 0x6000, 0x2000, kOpl2, 0x4000, kNoSamples, 1},
    {"MAKYOU SENSHI", {"YM2203", "YM3526", ""}, 0x6000, 0x2000, kOpl, 0x4000, kNoSamples, 1},
    {"DRAGONNINJA", {"YM2203", "YM3812", "MSM6295"}, 0x3000, 0x0800, kOpl2, 0x1000, kOki, 1},
    {"TRIO THE PUNCH", {"YM2203", "YM3812", "MSM6295"}, 0x3000, 0x0800, kOpl2, 0x1000, kOki, 1},
    {"SIDE POCKET", {"YM2203", "YM3526", ""}, 0x3000, 0x1000, kOpl, 0x2000, kNoSamples, 29},
    {"SHOOT OUT", {"YM2203", "", ""}, 0xA000, 0x4000, kNoOpl, -1, kNoSamples, 0},
    {"CAPTAIN SILVER", {"YM2203", "YM3812", "MSM5205"}, 0x3000, 0x0800, kOpl2, 0x1000, kAdpcm, 46},
    {"FIRE TRAP", {"YM3526", "MSM5205", ""}, 0x3400, -1, kOpl, 0x1000, kAdpcm, 16},
    {"THE DEEP", {"YM2203", "", ""}, 0x3000, 0x0800, kNoOpl, -1, kNoSamples, 0},
    {"POCKET GAL", {"YM2203", "YM3812", "MSM5205"}, 0x3000, 0x0800, kOpl2, 0x1000, kAdpcm, 50},
    {"BANDIT", {"YM2203", "YM3812", "MSM6295"}, 0x3000, 0x0800, kOpl2, 0x1000, kOki, 0},
};
// Boards count from 1 and there is no range check, so board must be 1 to 13; kMaps is indexed the
// same way.
const BoardRow& Row(int board) { return kBoards[board - 1]; }

// These ids share OnTimer's switch with kSampleClockId (7), so they must stay distinct. The
// constructor passes 0, which no case handles, for a timer that is not wired.
constexpr int kOpnTimerA = 1, kOpnTimerB = 2, kOplTimerA = 3, kOplTimerB = 4;
constexpr int kOpnRelease = 5, kOplRelease = 6;
constexpr uint16_t kOkiAddress = 0x3800;
constexpr uint16_t kAdpcmStopRead = 0x3400;  // Captain Silver, Pocket Gal
constexpr int kPocketGalStop = 50;
constexpr int kOplSelectTimerControl = 4;

// Captain Silver's sampled codes 60-64: where and how long in the image.
struct SampleCode {
  // Counted from the start of image_, because Open gives the MSM5205 the whole image as its sample
  // memory.
  uint32_t offset;
  uint32_t length;
};
// The samples lie end to end, for example 0x9800 + 4096 = 0xA800, and the last one ends at 0xC000.
// Together they fill the same 16 KB that WriteMemory maps at 0x4000 when the bank bit is 0.
constexpr SampleCode kSilverSamples[] = {
    {0x8000, 2048}, {0x8800, 2048}, {0x9000, 2048}, {0x9800, 4096}, {0xA800, 6144}};
constexpr int kFirstSilverSample = 60;

}  // namespace

void KarnovDriver::Register(ssDriverRegistry& registry) {
  registry.Register(kDataEast, &KarnovDriver::Create, kDataEastRecords);
  registry.Register(kWoodPlace, &KarnovDriver::Create, kWoodPlaceRecords);
}

// Tries the Data East types first, then the Wood Place ones; a config that matches neither list
// gets nullptr.
ssSoundDriver* KarnovDriver::Create(ssIfDriverConfig* config) {
  int n = ssBoardMatchSubtype(config, kDataEast, kDataEastTypes, std::size(kDataEastTypes));
  if (n >= 0) return GetInstance(kDataEastBoards[n]);
  n = ssBoardMatchSubtype(config, kWoodPlace, kWoodPlaceTypes, std::size(kWoodPlaceTypes));
  return n < 0 ? nullptr : GetInstance(kWoodPlaceBoards[n]);
}

// The board number is used only if the lambda runs and constructs the driver.
KarnovDriver* KarnovDriver::GetInstance(int board) {
  return ssCreateDriverOnce(instance_, [&] { return new KarnovDriver(board); });
}

// Creates the chips without setting clocks or levels, which Open does later. Open also relies on
// these pointers being null or set to decide which options to read and which memory regions to
// load.
KarnovDriver::KarnovDriver(int board) : ssBoardDriver(kCpuClock), board_(board) {
  const BoardRow& row = Row(board_);
  // Captain Silver's and Pocket Gal's FM timers are not wired.
  const bool timers = board_ != kCaptainSilver && board_ != kPocketGal;
  if (row.opn_at >= 0)
    opn_ = Own(ssYM2203::Create(timers ? kOpnTimerA : 0, timers ? kOpnTimerB : 0, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()));
  if (row.opl == kOpl2) opl2_ = Own(new ssYM3812(timers ? kOplTimerA : 0, timers ? kOplTimerB : 0, 0x100));
  if (row.opl == kOpl) opl_ = Own(new ssYM3526(kOplTimerA, kOplTimerB));
  if (row.samples == kOki) oki_ = Own(new ssMSM6295());
  if (row.samples == kAdpcm) {
    adpcm_ = Own(new ssMSM5205());
    sample_clock_ = Own(new ssTimer(kSampleClockId));
  }
  // Selects the one FM chip whose timers may hold the 6502's interrupt line. Shoot Out and The
  // Deep have no OPL, so it must be the YM2203 there; Bandit has both chips and still uses the
  // YM2203. Elsewhere the OPL drives the line, except on the two boards whose FM timers carry no
  // id.
  irq_from_opn_ = (board_ == kShootOut || board_ == kTheDeep || board_ == kBandit) ? 1 : 0;
}

// Clearing instance_ makes karnov_read and karnov_write harmless no-ops afterwards: reads give
// 0xFF and writes are dropped. The log is closed before it is deleted.
KarnovDriver::~KarnovDriver() {
  if (log_) log_->Close();
  delete log_;
  instance_ = nullptr;
}

// A board has at most one OPL, so whichever pointer is set is the answer; with neither, as on
// Shoot Out, the result is null.
ssOPLChip* KarnovDriver::GetOpl() const {
  if (opl_) return opl_;
  return opl2_;
}

// The order matters: the image must be loaded and mapped before the processor is reset, since a
// 6502 takes its start address from 0xFFFC in the ROM. A failed load returns false before the
// processor and chips are set up.
bool KarnovDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo* info = task.GetDriverInfo();
  const BoardRow& row = Row(board_);
  if (info) {
    info->SetCpus(driver_cpu::kM6502, driver_cpu::kNone);
    info->SetChipNames(row.chips[0], row.chips[1], row.chips[2]);
  }

  auto option = [config](const char* name, int fallback) {
    return ssBoardOptionOr(config, name, fallback);
  };
  // Each level is asked for where its chip is on the board.
  const int opn_mix = opn_ ? option("opn_mix", board_ == kBandit ? 192 : 224) : 0;
  const int ssg_mix = opn_ ? option("ssg_mix", 224) : 0;
  const int opl_mix = opl_ ? option("opl_mix", 272) : 0;
  const int opl2_mix = opl2_ ? option("opl2_mix", board_ == kBandit ? 1216 : 272) : 0;
  // Applies when the title gives no "pcm_mix"; the plain 192 is what remains for DragonNinja, the
  // other boards with a sample chip having their own value.
  int pcm_default = 192;
  if (board_ == kTrioThePunch) pcm_default = 528;
  if (board_ == kCaptainSilver || board_ == kPocketGal || board_ == kFireTrap) pcm_default = 288;
  if (board_ == kBandit) pcm_default = 120;
  const int pcm_mix = oki_ || adpcm_ ? option("pcm_mix", pcm_default) : 0;
  stop_code_ = option("stop", row.stop_code);
  // Pocket Gal ignores the title's "stop" option and keeps code 50.
  if (board_ == kPocketGal) stop_code_ = kPocketGalStop;

  // Every item stops at the end of its memory.
  // Only the MSM6295 boards have a "pcm" region.
  const ssBoardRegion regions[] = {
      {"code", image_, sizeof(image_), false},
      {"pcm", sample_rom_, sizeof(sample_rom_), false},
  };
  // The "pcm" region is second in the array, so a count of 1 leaves it out on boards without an
  // MSM6295.
  if (!ssBoardLoadRegions(*this, config, regions, oki_ ? 2 : 1, ssBoardErrorStyle::kQuiet)) return false;

  cpu_.Init(&m6502_info, &stub_return_zero);
  cpumem_set_bus16_be();
  if (info) info->SetTitle(row.title);
  // The handlers compare bus addresses with these three, so they have to be set before the program
  // runs.
  latch_address_ = row.latch;
  opn_address_ = row.opn_at;
  opl_address_ = row.opl_at;
  MapMemory();
  cpumem_finish_map();
  cpu_.Reset();

  // The Deep runs its YM2203 at 3 MHz, twice the other boards' clock. OpenLog repeats this choice,
  // and the two must agree for a log to play at the right pitch.
  const uint32_t opn_clock = board_ == kTheDeep ? 2 * kOpnClock : kOpnClock;
  if (opn_) {
    opn_->Init(opn_clock, task.GetSettings().effective_sampling_rate());
    // When the chip releases its interrupt, OnTimer is called with this id and clears the line
    // again.
    opn_->SetIrqTarget(this, kOpnRelease);
    opn_->SetVolume(0, 0, opn_mix);
    opn_->SetVolume(1, 0, ssg_mix);
    task.AddChip(opn_);
  }
  if (opl2_) {
    opl2_->Init(kOplClock, task.GetSettings().effective_sampling_rate(), 1);
    opl2_->SetIrqTarget(this, kOplRelease);
    opl2_->SetVolume(0, 0, opl2_mix);
    task.AddChip(opl2_);
  }
  if (opl_) {
    opl_->Init(kOplClock, task.GetSettings().effective_sampling_rate());
    opl_->SetIrqTarget(this, kOplRelease);
    opl_->SetVolume(0, 0, opl_mix);
    task.AddChip(opl_);
  }
  if (oki_) {
    oki_->Init(board_ == kTrioThePunch ? 7475 : 7492, task.GetSettings().effective_sampling_rate(), sample_rom_, sizeof(sample_rom_));
    oki_->SetVolume(0, 0, pcm_mix);
    // The mask is the ROM size less one: Bandit's samples wrap at 64 KB, the others at the full
    // 128 KB of sample_rom_.
    oki_->SetRomMask(board_ == kBandit ? 0xFFFF : 0x1FFFF);
    task.AddChip(oki_);
  }
  if (adpcm_) {
    adpcm_->Init(board_ == kFireTrap ? 7500 : 7680, task.GetSettings().effective_sampling_rate(), image_, sizeof(image_));
    adpcm_->SetVolume(15);
    adpcm_->ssSoundChip::SetVolume(0, 0, pcm_mix);
    task.AddChip(adpcm_);
    // A period in seconds: 0.00025 gives 4000 interrupts a second on Captain Silver and Pocket
    // Gal, and 0.000512 gives about 1953 on Fire Trap.
    ssBoardArmTimer(*sample_clock_, board_ == kFireTrap ? 0.000512 : 0.00025);
  }
  OpenLog(config);
  return true;
}

// With logging switched off log_ stays null, which is why every use of it elsewhere is guarded.
void KarnovDriver::OpenLog(ssIfDriverConfig* config) {
  if (!ssSoundTask::GetInstance().GetSettings().s98enable) return;
  log_ = new S98Writer(kS98TimerId, 10, 1000);
  // Counts only the YM2203, so it is 0 or 1 and the OPL's port becomes 0 or 2: the log numbers two
  // ports per device.
  int devices = 0;
  if (opn_) {
    log_->AddDevice(S98Writer::kYM2203, static_cast<int32_t>(board_ == kTheDeep ? 2 * kOpnClock : kOpnClock), 0,
                    0);
    ++devices;
  }
  if (opl2_ || opl_) log_->AddDevice(opl2_ ? S98Writer::kYM3812 : S98Writer::kYM3526, kOplClock, 0, 0);
  // The OPL is the log's second device, or its first on Fire Trap.
  opl_log_port_ = 2 * devices;
  // The log is named after the title's archive. A config of another type, or a null one, makes the
  // cast give null and the name falls back to "dataeast".
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  log_->Open(entry ? entry->archive : std::string(kDataEast));
}

namespace {

// The 6502's map of one board: RAM from 0, the handler ranges (a range whose
// last address lies below its first is absent), the ROM up to 0xFFFF from
// an image offset, a read-only data window and the 16 KB bank window at
// 0x4000 (its first image offset; -1: none).
struct MapRow {
  uint16_t ram_last;
  // Whether the program may also execute code from its RAM; Side Pocket and Shoot Out only read
  // and write it.
  bool ram_fetch;
  // Side Pocket has 1 and 0 here, meaning no read handler at all.
  uint16_t read_first, read_last;
  // Unlike the other ranges this one is installed without a test, so every row must give a real
  // range.
  uint16_t write_first, write_last;
  uint16_t write2_first, write2_last;
  uint16_t rom_first;
  // Usually equal to rom_first. Captain Silver and Pocket Gal use 0x10000, which puts the image's
  // last 32 KB at 0x8000-0xFFFF and leaves 0x8000-0xFFFF of the image for the switchable banks.
  uint32_t rom_image;
  // Shows the image at the same offsets as the addresses, so a latch inside it is read without a
  // handler call.
  uint16_t data_first, data_last;
  int32_t bank_image;
};
// By board number 1-13.
constexpr MapRow kMaps[] = {
    {0x0FFF, true, 0x1000, 0x1FFF, 0x1000, 0x1FFF, 1, 0, 0x8000, 0x8000, 1, 0, -1},       // karnov
    {0x05FF, true, 0x0800, 0x1FFF, 0x0800, 0x1FFF, 1, 0, 0x8000, 0x8000, 0x3000, 0x3FFF, -1},  // lastmisn
    {0x05FF, true, 0x2000, 0x4FFF, 0x2000, 0x4FFF, 1, 0, 0x8000, 0x8000, 0x6000, 0x6FFF, -1},  // cobracom
    {0x05FF, true, 0x2000, 0x4FFF, 0x2000, 0x4FFF, 1, 0, 0x8000, 0x8000, 0x6000, 0x6FFF, -1},  // makyosen
    {0x05FF, true, 0x0800, 0x3FFF, 0x0800, 0x3FFF, 1, 0, 0x8000, 0x8000, 1, 0, -1},       // drgninja
    {0x07FF, true, 0x0800, 0x3FFF, 0x0800, 0x3FFF, 1, 0, 0x4000, 0x4000, 1, 0, -1},       // triothep
    {0x0FFF, false, 1, 0, 0x1000, 0x1001, 0x2000, 0x2001, 0x8000, 0x8000, 0x3000, 0x30FF, -1},  // sidepckt
    {0x07FF, false, 0x4000, 0x4001, 0x4000, 0x4001, 1, 0, 0xC000, 0xC000, 0xA000, 0xA0FF, -1},  // shootout
    {0x07FF, true, 0x0800, 0x3FFF, 0x0800, 0x2FFF, 1, 0, 0x8000, 0x10000, 1, 0, 0x4000},   // csilver
    {0x07FF, true, 0x1000, 0x3FFF, 0x1000, 0x2FFF, 1, 0, 0x8000, 0x8000, 1, 0, 0x10000},   // firetrap
    {0x07FF, true, 0x0800, 0x3FFF, 0x0800, 0x0801, 1, 0, 0x8000, 0x8000, 1, 0, -1},       // thedeep
    {0x07FF, true, 0x0800, 0x3FFF, 0x0800, 0x2FFF, 1, 0, 0x8000, 0x10000, 1, 0, 0x4000},   // pcktgal
    {0x07FF, true, 0x0800, 0x3FFF, 0x0800, 0x3FFF, 1, 0, 0x8000, 0x8000, 1, 0, -1},       // bandit
};

void MapRom(uint8_t* image, uint16_t first, uint16_t last, uint32_t image_offset) {
  cpumem_map_rom(first, last, image + image_offset);
}

}  // namespace

// RAM, ROM and the data window point straight into image_, while the chip ranges go to the
// handlers. Since the handlers fall back on image_ too, a code stored by Play is seen whichever
// way its address is mapped.
void KarnovDriver::MapMemory() {
  const MapRow& m = kMaps[board_ - 1];
  if (m.ram_fetch) cpumem_map_fetch(0x0000, m.ram_last, image_);
  cpumem_map_ram(0x0000, m.ram_last, image_);
  if (m.read_last >= m.read_first) cpumem_install_read(m.read_first, m.read_last, &karnov_read);
  cpumem_install_write(m.write_first, m.write_last, &karnov_write);
  if (m.write2_last >= m.write2_first) cpumem_install_write(m.write2_first, m.write2_last, &karnov_write);
  if (m.bank_image >= 0) MapBank(static_cast<uint32_t>(m.bank_image));  // until the program's first bank write
  MapRom(image_, m.rom_first, 0xFFFF, m.rom_image);
  if (m.data_last >= m.data_first) cpumem_map_read(m.data_first, m.data_last, image_ + m.data_first);
}

// The 16 KB window at 0x4000-0x7FFF.
void KarnovDriver::MapBank(uint32_t image_offset) { MapRom(image_, 0x4000, 0x7FFF, image_offset); }

void KarnovDriver::OnTimer(int id) {
  switch (id) {
    case kOpnTimerA:
    case kOpnTimerB:
      // Held rather than pulsed: the line stays asserted until the chip's release arrives as
      // kOpnRelease.
      if (irq_from_opn_) cpu_.SetLine(0, CPU_LINE_ASSERT);
      return;
    case kOplTimerA:
    case kOplTimerB:
      if (opl_) {
        // The expiry is passed on so that the chip can update its own timer state; the flag below
        // records that it is still unreleased, which WriteOpl needs on Side Pocket.
        if (id == kOplTimerA) opl_->OnTimerA();
        else opl_->OnTimerB();
        opl_timer_flag_ = 1;
      }
      if (opl2_) {
        if (id == kOplTimerA) opl2_->OnTimerA();
        else opl2_->OnTimerB();
      }
      if (!irq_from_opn_) cpu_.SetLine(0, CPU_LINE_ASSERT);
      return;
    case kOpnRelease:
      if (irq_from_opn_) cpu_.SetLine(0, CPU_LINE_CLEAR);
      return;
    // Undoes what an OPL expiry did: the interrupt line, unless the YM2203 owns it, and the
    // YM3526's pending flag.
    case kOplRelease:
      if (!irq_from_opn_) cpu_.SetLine(0, CPU_LINE_CLEAR);
      if (opl_) opl_timer_flag_ = 0;
      return;
    case kSampleClockId:
      cpu_.PulseLine(0);  // the 6502 keeps the request until it takes it
      return;
    default:
      return;
  }
}

bool KarnovDriver::Play(int code) {
  // A code from 60 to 64 starts a sample directly: 63 is index 3, so 4096 bytes from 0x9800. It is
  // then latched like other codes, so the program sees it as well.
  if (board_ == kCaptainSilver && adpcm_ && code >= kFirstSilverSample &&
      code < kFirstSilverSample + static_cast<int>(std::size(kSilverSamples))) {
    const SampleCode& s = kSilverSamples[code - kFirstSilverSample];
    adpcm_->Play(s.offset, s.length);
  }
  // The latch must be written before the NMI, whose handler reads it. Only the low byte fits, so
  // 300 would arrive as 44.
  image_[latch_address_] = static_cast<uint8_t>(code & 0xFF);
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  // The stop code never starts a log, so Stop can close the log and then call Play without opening
  // it again.
  if (log_ && code != stop_code_) log_->Start();
  return true;
}

bool KarnovDriver::Stop() {
  int code;
  if (log_) log_->Close();
  code = stop_code_;
  return Play(code);
}

uint8_t KarnovDriver::ReadMemory(uint16_t address) {
  if (address == kOkiAddress && oki_) return oki_->ReadStatus();
  // On these two boards the read itself silences the MSM5205. It does not return here, so the
  // program still gets the image byte.
  if ((board_ == kCaptainSilver || board_ == kPocketGal) && address == kAdpcmStopRead && adpcm_) adpcm_->Stop();
  // The pointer test is needed as well as the addresses: without a YM2203 opn_address_ is -1, and
  // -1 + 1 would match address 0.
  if (opn_ && (address == opn_address_ || address == opn_address_ + 1)) return opn_->Read(address & 1);
  // Other addresses give back the image byte, as loaded or as last written, which includes the
  // latch.
  return image_[address];
}

// Port 0 selects a register and port 1 carries its data. The caller has already checked the
// address, so the port is 0 or 1.
void KarnovDriver::WriteOpl(uint16_t address, uint8_t value) {
  const int port = address - opl_address_;
  if (opl2_) {
    opl2_->Write(port, value);
    if (log_) log_->Write(opl_log_port_, address, value);
    return;
  }
  if (board_ == kSidePocket) {
    // The board's program sets 0x40 where it means 0x80 (reset the flags)
    // while a timer expiry is still unreleased.
    if (port == 0) opl_register_ = value;
    else if (value == 0x40 && opl_register_ == kOplSelectTimerControl && opl_timer_flag_) value = 0x80;
  }
  // A value changed above goes to both chip and log: with register 4 selected and an expiry
  // pending, 0x40 is sent and logged as 0x80.
  opl_->Write(port, value);
  if (log_) log_->Write(opl_log_port_, address & 1, value);
}

void KarnovDriver::WriteMemory(uint16_t address, uint8_t value) {
  const bool silver = board_ == kCaptainSilver || board_ == kPocketGal;
  bool skip_samples = false;
  if (opn_ && (address == opn_address_ || address == opn_address_ + 1)) {
    opn_->Write(address & 1, value);
    if (log_) log_->Write(0, address, value);
  } else if ((opl_ || opl2_) && (address == opl_address_ || address == opl_address_ + 1)) {
    WriteOpl(address, value);
  } else if (silver && address == 0x2000) {
    // Bit 3 picks the bank: 0x00 maps image offset 0x8000, 0x08 maps 0xC000.
    MapBank(0x8000 + ((value >> 3) & 1) * 0x4000);
  } else if (board_ == kFireTrap && address == 0x2800) {
    // Bit 0 picks the bank: 0 maps image offset 0x10000, 1 maps 0x14000, whose 16 KB end exactly
    // at the end of the image.
    MapBank(0x10000 + (value & 1) * 0x4000);
    skip_samples = true;
  } else if (board_ == kFireTrap && address == 0x2400) {
    // A write with bit 0 clear stops the sample; with it set nothing happens to the chip.
    if (!(value & 1) && adpcm_) adpcm_->Stop();
    skip_samples = true;
  }
  if (!skip_samples && address == kOkiAddress && oki_) oki_->Write(0, value);
  // Chip and bank writes are kept in the image too, so ReadMemory can return them. A 16-bit
  // address cannot reach the banks above 64 KB.
  image_[address] = value;
}

// A plain function because the memory map takes function pointers; the address is cut to 16 bits.
uint32_t karnov_read(uint32_t address) {
  KarnovDriver* d = KarnovDriver::Instance();
  return d ? d->ReadMemory(static_cast<uint16_t>(address)) : 0xFF;
}

void karnov_write(uint32_t address, uint32_t value) {
  if (KarnovDriver* d = KarnovDriver::Instance())
    d->WriteMemory(static_cast<uint16_t>(address), static_cast<uint8_t>(value));
}
