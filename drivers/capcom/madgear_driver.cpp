/*
 * Runs the program of one of four boards on a Z80 and passes its bus accesses to two YM2203 and,
 * on one board, an MSM6295. Open loads the ROMs, builds the map from the board tables, sets up the
 * chips and then lets the program boot. After that Update spends the cycles, the chips' timers
 * raise the interrupt line through OnTimer, and Play stores a code and pulses the NMI. HandlerRead
 * and HandlerWrite share image_, which keeps the bytes written to the handler range.
 */
#include "drivers/capcom/madgear_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "capcom";
// Variant numbers are the index + 1.
constexpr const char* kSubtypes[] = {"madgear", "lastduel", "rushcrsh", "blktiger"};

constexpr int kPcmMix = 336;
// Open passes the two YM2203 values as fallbacks. They are separate from the levels of 96 and 64
// in kRecords, so changing one set does not change the other.
constexpr int kOpnMixFallback = 128;
constexpr int kRushCrashOpnMixFallback = 96;

#define MADGEAR_REGIONS {{"code", "program code"}, {"pcm", "PCM data"}}
const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "madgear",
     {"MAD GEAR"},
     MADGEAR_REGIONS,
     {{"opn_mix", 96, "YM2203 mixing level"}, {"pcm_mix", kPcmMix, "MSM6295 mixing level"}}},
    {kTag, "lastduel", {"LAST DUEL"}, MADGEAR_REGIONS, {{"opn_mix", 96, "YM2203 mixing level"}}},
    {kTag, "rushcrsh", {"RUSH & CRASH"}, MADGEAR_REGIONS, {{"opn_mix", 64, "YM2203 mixing level"}}},
    {kTag, "blktiger", {"BLACK TIGER"}, MADGEAR_REGIONS, {{"opn_mix", 96, "YM2203 mixing level"}}},
    {},
};
#undef MADGEAR_REGIONS

constexpr MadGearDriver::Board kBoards[] = {
    {"MAD GEAR", 3579545.0, 3579545, 0xF000, 0xF002, 0xF006, 1.0 / 240, 0, 0xF000, 0xFFFF},
    {"LAST DUEL", 3579545.0, 3579545, 0xE800, 0xF000, 0xF800, 1.0 / 240, 0, 0xE800, 0xFFFF},
    {"RUSH & CRASH", 3000000.0, 4000000, 0x8000, 0xA000, 0xE000, 1.0 / 1920, 254, 0x8000, 0xBFFF},
    {"BLACK TIGER", 3579545.0, 3579545, 0xE000, 0xE002, 0xC800, 1.0 / 240, 0, 0xE000, 0xFFFF},
};

// The memory of each board's map, in the order of kBoards; a row's first
// byte is its source's byte at the row's start (the program's or the work
// image's), or the first byte of Mad Gear's bank window.
struct MemoryRow {
  enum Source : uint8_t { kCode, kImage, kBank };
  uint16_t start;
  uint16_t end;
  uint8_t access;  // Z80MapRow::Access; kNone ends the board's rows
  Source source;
};
constexpr int kMemoryRows = 3;
constexpr MemoryRow kMemory[][kMemoryRows] = {
    {{0x0000, 0x7FFF, Z80MapRow::kRom, MemoryRow::kCode},
     {0x8000, 0xCFFF, Z80MapRow::kRom, MemoryRow::kBank},
     {0xD000, 0xEFFF, Z80MapRow::kData, MemoryRow::kImage}},
    {{0x0000, 0xDFFF, Z80MapRow::kRom, MemoryRow::kCode}, {0xE000, 0xE7FF, Z80MapRow::kData, MemoryRow::kImage}},
    {{0x0000, 0x7FFF, Z80MapRow::kRom, MemoryRow::kCode},
     {0xC000, 0xCFFF, Z80MapRow::kData, MemoryRow::kImage},
     {0xE000, 0xFFFF, Z80MapRow::kData, MemoryRow::kCode}},
    {{0x0000, 0x7FFF, Z80MapRow::kRom, MemoryRow::kCode},
     {0xC000, 0xC7FF, Z80MapRow::kData, MemoryRow::kImage},
     {0xC800, 0xDFFF, Z80MapRow::kRom, MemoryRow::kCode}},
};

constexpr int kDriverTimerId = 0;
constexpr int kOpn1Release = 1;
constexpr int kOpn1TimerA = 2;
constexpr int kOpn1TimerB = 3;
constexpr int kOpn2TimerA = 4;
constexpr int kOpn2TimerB = 5;
constexpr int kVectorFF = 0xFF;
constexpr uint32_t kOkiRate = 7518;
constexpr int kBootCycles = 30000;
constexpr uint16_t kOkiPort = 0xF004;
constexpr uint16_t kBankPort = 0xF00A;

}  // namespace

SS_BOARD_FACTORY_INDEXED(MadGearDriver, kTag, kSubtypes, kRecords, 1);

// The base gets a clock of 0.0, since Update works out its cycles from the board's cpu_clock.
// variant_ is set before the body runs, which GetBoard needs for the timer period.
MadGearDriver::MadGearDriver(int variant) : Z80VectorBoard(0.0), variant_(variant) {
  opn_[0] = Own(ssYM2203::Create(kOpn1TimerA, kOpn1TimerB, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()));
  opn_[1] = Own(ssYM2203::Create(kOpn2TimerA, kOpn2TimerB, 2, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()));
  if (variant_ == kMadGear) oki_ = Own(new ssMSM6295());
  timer_ = OwnTimer(kDriverTimerId, GetBoard().period);
}

const MadGearDriver::Board& MadGearDriver::GetBoard() const { return kBoards[variant_ - 1]; }

bool MadGearDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const Board& board = GetBoard();
  ssBoardDescribe(task.GetDriverInfo(), board.title, driver_cpu::kZ80, driver_cpu::kNone, "YM2203 x2", oki_ ? "MSM6295" : "");
  opn_mix_ = ssBoardOptionOr(config, "opn_mix", variant_ == kRushCrash ? kRushCrashOpnMixFallback : kOpnMixFallback);
  pcm_mix_ = oki_ ? ssBoardOptionOr(config, "pcm_mix", kPcmMix) : kPcmMix;  // only Mad Gear has the MSM6295

  // Only kCodeSize bytes are offered for the code, not the whole array, so that the extra 4 KB of
  // code_ stay zero for bank 1.
  const ssBoardRegion regions[] = {
      {"code", code_, kCodeSize, false},
      {"pcm", pcm_, sizeof(pcm_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // Has to follow the load, because it copies from code_.
  if (variant_ == kMadGear) SelectBank(0);
  Z80MapRow rows[kMemoryRows + 1];
  size_t count = 0;
  for (const MemoryRow& m : kMemory[variant_ - 1]) {
    // Last Duel lists two rows and leaves its third zero-initialized, so this test relies on kNone
    // being zero.
    if (m.access == Z80MapRow::kNone) break;
    // bank_ begins at the window's first byte and takes no offset, while code_ and image_ are
    // indexed by the full Z80 address: Rush & Crash's row at 0xC000 points to image_ + 0xC000.
    uint8_t* memory = m.source == MemoryRow::kBank ? bank_ : (m.source == MemoryRow::kCode ? code_ : image_) + m.start;
    rows[count++] = {m.start, m.end, m.access, memory};
  }
  rows[count++] = {board.handler_start, board.handler_end, Z80MapRow::kNone, nullptr, &MadGearDriver::HandlerRead,
                   &MadGearDriver::HandlerWrite};
  StartZ80(rows, count, kVectorFF, &MadGearDriver::PortRead, &MadGearDriver::PortWrite);

  opn_[0]->Init(board.opn_clock, task.GetSettings().effective_sampling_rate());
  opn_[0]->SetIrqTarget(this, kOpn1Release);
  opn_[0]->SetVolume(0, 0, opn_mix_);
  opn_[0]->SetVolume(1, 0, opn_mix_);
  opn_[0]->SetRealChipFmGain(0);
  task.AddChip(opn_[0]);
  // #2's SSG keeps the unity level.
  opn_[1]->Init(board.opn_clock, task.GetSettings().effective_sampling_rate());
  opn_[1]->SetVolume(0, 0, opn_mix_);
  opn_[1]->SetRealChipFmGain(0);
  task.AddChip(opn_[1]);
  if (oki_) {
    task.StartChip(oki_, pcm_mix_, kOkiRate, pcm_, kPcmSize);
  }
  // Comes last because the program can write to the chips while it starts. 30000 cycles are about
  // 8.4 ms at 3579545 Hz and 10 ms at Rush & Crash's 3 MHz.
  cpu_.Execute(kBootCycles);
  return true;
}

void MadGearDriver::Update(double step_seconds, double) {
  // The cast drops the fraction: 1/240 s at 3579545 Hz is 14914.77 cycles and runs 14914.
  cpu_.Execute(static_cast<int>(step_seconds * GetBoard().cpu_clock));
}

void MadGearDriver::OnTimer(int id) {
  switch (id) {
    case kOpn1Release:
      cpu_.SetLine(0, CPU_LINE_CLEAR);
      break;
    case kOpn1TimerA:
    case kOpn1TimerB:
    case kOpn2TimerA:
    case kOpn2TimerB:
      // The OPN timer hooks do nothing; the line stays up until #1's release.
      vector_ = kVectorFF;
      cpu_.SetLine(0, CPU_LINE_ASSERT);
      break;
    default:
      break;  // the driver's timer only bounds each slice
  }
}

bool MadGearDriver::Play(int code) {
  const uint8_t c = static_cast<uint8_t>(code & 0xFF);
  const uint16_t latch = GetBoard().latch;
  // The latch reads right whether its address is a handler, image or code.
  image_[latch] = c;
  // Needed by Rush & Crash (0xE000) and Black Tiger (0xC800), whose latch lies in a row mapped to
  // code_. The other two read theirs through HandlerRead, from image_.
  code_[latch] = c;
  // The latch is filled before the pulse, so the NMI routine finds the new code.
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

bool MadGearDriver::Stop() { return Play(GetBoard().stop_code); }

// The map keeps pointing at bank_, so a switch copies 0x5000 bytes instead of remapping. Bank 0
// copies code_ from 0x8000 and bank 1 from 0xC000, so the last 4 KB of bank 0 and the first 4 KB
// of bank 1 have the same source.
void MadGearDriver::SelectBank(int bank) {
  // Bank 1 reaches 0x10FFF: the last 4 KB come from the zero page past the
  // region.
  std::memcpy(bank_, code_ + kBankStart + 0x4000 * static_cast<size_t>(bank & 1), kBankSize);
}

uint32_t MadGearDriver::HandlerRead(uint32_t address) {
  if (!instance_) return 0xFF;
  MadGearDriver& d = *instance_;
  const Board& b = d.GetBoard();
  const uint32_t a = address & 0xFFFF;
  // Clearing bit 0 matches both ports of a chip, as 0xF003 becomes 0xF002 on Mad Gear; this needs
  // even addresses in kBoards. Bit 0 then selects the port.
  if ((a & ~1u) == b.opn1) return d.opn_[0]->Read(static_cast<int>(a & 1));
  if ((a & ~1u) == b.opn2) return d.opn_[1]->Read(static_cast<int>(a & 1));
  return d.image_[a];
}

void MadGearDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  MadGearDriver& d = *instance_;
  const Board& b = d.GetBoard();
  const uint32_t a = address & 0xFFFF;
  const uint8_t v = static_cast<uint8_t>(value);
  if ((a & ~1u) == b.opn1) {
    d.opn_[0]->Write(static_cast<int>(a & 1), v);
  } else if ((a & ~1u) == b.opn2) {
    d.opn_[1]->Write(static_cast<int>(a & 1), v);
  } else if (d.oki_ && a == kOkiPort) {
    d.oki_->Write(0, v);
  } else if (d.variant_ == kMadGear && a == kBankPort) {
    d.SelectBank(v & 1);
  }
  // Done for chip and bank writes as well; addresses without a device thus work as RAM, since
  // HandlerRead returns this byte.
  d.image_[a] = v;
}

uint8_t MadGearDriver::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

void MadGearDriver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->ports_[port & 0xFF] = value;
}
