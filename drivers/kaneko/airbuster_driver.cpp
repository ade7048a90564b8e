/*
 * Drives three related Z80 boards with one class, taking their differences from a table indexed by
 * variant_. The constructor creates the chips the board has; Open loads the regions, starts the
 * Z80 with its port handlers and then configures the chips. All traffic between host, program and
 * chips passes through 256 I/O ports, whose last written values stay in ports_. Play uses that
 * same array to pass a code to the program.
 */
#include "drivers/kaneko/airbuster_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "kaneko";
constexpr const char* kSubtypes[] = {"airbuster", "djboy", "hvyunit"};

constexpr int kOpnMix = 256;
constexpr int kSsgMix = 336;
constexpr int kPcmMix = 336;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "airbuster",
     {"AIR BUSTER"},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"opn_mix", kOpnMix, "YM2203 mixing level"},
      {"ssg_mix", kSsgMix, "YM2203(SSG) mixing level"},
      {"pcm_mix", kPcmMix, "MSM6295 mixing level"},
      {"msm6295freq", 18000, "MSM6295 frequency"}}},
    {kTag,
     "djboy",
     {"DJ Boy"},
     {{"code", "program code"}, {"pcm", "PCM data"}, {"pcm2", "PCM data"}},
     {{"opn_mix", kOpnMix, "YM2203 mixing level"},
      {"ssg_mix", kSsgMix, "YM2203(SSG) mixing level"},
      {"pcm_mix", kPcmMix, "MSM6295 mixing level"},
      {"msm6295freq", 9000, "MSM6295 frequency"}}},
    {kTag,
     "hvyunit",
     {"HEAVY UNIT"},
     {{"code", "program code"}},
     {{"opn_mix", kOpnMix, "YM2203 mixing level"}, {"ssg_mix", kSsgMix, "YM2203(SSG) mixing level"}}},
    {},
};

// The order must match the Variant enum, since variant_ indexes this table directly. A bank mask
// of 7 reaches all 128 KB of code_, a mask of 3 the first 64 KB.
const AirbusterDriver::Board kBoards[] = {
    {"AirBuster", {"YM2203", "MSM6295", ""}, 1, {4, -1}, 6, 7, 18000},
    {"DJ Boy", {"YM2203", "MSM6295 x2", ""}, 2, {6, 7}, 4, 7, 9000},
    {"HEAVY UNIT", {"YM2203", "", ""}, 0, {-1, -1}, 4, 3, 0},
};

constexpr int kYmAddressPort = 2;
constexpr int kYmDataPort = 3;
constexpr int kBankPort = 0;

}  // namespace

const AirbusterDriver::Board& AirbusterDriver::BoardOf(int variant) { return kBoards[variant]; }

SS_BOARD_FACTORY_INDEXED(AirbusterDriver, kTag, kSubtypes, kRecords, 0);

AirbusterDriver::AirbusterDriver(int variant) : Z80VectorBoard(kCpuClock), variant_(variant) {
  opn_ = Own(ssYM2203::Create(kBoardFmTimerA, kBoardFmTimerB, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()));
  // Chips beyond oki_count stay null, so the loops over oki_ stop at that count.
  for (int n = 0; n < kBoards[variant].oki_count; ++n) oki_[n] = Own(new ssMSM6295());
}

bool AirbusterDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const Board& board = kBoards[variant_];
  ssBoardDescribe(task.GetDriverInfo(), board.title, driver_cpu::kZ80, driver_cpu::kNone, board.chip_names[0], board.chip_names[1], board.chip_names[2]);
  const int gain = ssBoardOptionOr(config, "romeo_ym2203_gain_fm", task.GetSettings().romeo_ym2203_gain_fm);
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", kOpnMix);
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", kSsgMix);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);
  // The rows' "msm6295freq"; title lists written for the older name
  // "6295freq" still set it.
  // Heavy Unit has no MSM6295 and reads neither.
  const int oki_rate = board.oki_rate == 0
                           ? 0
                           : ssBoardOptionOr(config, "msm6295freq", ssBoardOptionOr(config, "6295freq", static_cast<int>(board.oki_rate)));

  // Program items land at the start of the program whatever their offset.
  const ssBoardRegion regions[] = {
      {"code", code_, sizeof(code_), true},
      {"pcm", pcm1_, sizeof(pcm1_), false},
      {"pcm2", pcm2_, sizeof(pcm2_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // The window starts on bank 2, the bank whose offset in code_ equals its address (2 * 0x4000 =
  // 0x8000). The program therefore sees its first 48 KB in a straight line until it writes the
  // bank port.
  bank_ = kBankWindow / kBankSize;
  const Z80MapRow rows[] = {
      {0x0000, kBankWindow - 1, Z80MapRow::kRom, code_},
      {kBankWindow, kBankWindow + kBankSize - 1, Z80MapRow::kRom, code_ + kBankWindow},
      {kRamStart, 0xFFFF, Z80MapRow::kRam, ram_},
  };
  StartZ80(rows, 0xFF, &AirbusterDriver::PortRead, &AirbusterDriver::PortWrite);

  opn_->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
  opn_->SetIrqTarget(this, kBoardFmIrqRelease);
  opn_->SetVolume(0, 0, opn_mix);
  opn_->SetVolume(1, 0, ssg_mix);
  opn_->SetRealChipFmGain(gain);
  task.AddChip(opn_);

  for (int n = 0; n < board.oki_count; ++n) {
    // Both MSM6295s share one level and one rate, but each plays from its own sample memory.
    task.StartChip(oki_[n], pcm_mix, static_cast<uint32_t>(oki_rate), n == 0 ? pcm1_ : pcm2_, kPcmSize);
  }
  return true;
}

void AirbusterDriver::OnTimer(int id) {
  ssBoardFmInterruptRelay(cpu_, id);
}

bool AirbusterDriver::Play(int code) {
  // The code has to be in place before the NMI, because the program fetches it with an ordinary
  // read of this port. Only the low byte is kept. Sending the same code twice raises a second NMI,
  // so a repeat is noticed.
  ports_[kBoards[variant_].code_port] = static_cast<uint8_t>(code);
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

// Code 0 goes through the same latch and NMI; the chips are not touched here, so silence is up to
// the program.
bool AirbusterDriver::Stop() { return Play(0); }

// There is no range check here: the caller must pass a bank from 0 to 7. Bank 5, for example, maps
// code_ + 0x14000.
void AirbusterDriver::SelectBank(int bank) {
  bank_ = bank;
  const uint8_t* base = code_ + static_cast<uint32_t>(bank) * kBankSize;
  cpumem_map_rom(kBankWindow, kBankWindow + kBankSize - 1, base);
}

uint8_t AirbusterDriver::PortRead(uint16_t port) {
  AirbusterDriver* d = instance_;
  if (!d) return 0xFF;
  const int p = port & 0xFF;
  // Chip ports are tested before the kept values, so the program gets a chip's answer there and
  // not its own last write.
  if (p == kYmAddressPort || p == kYmDataPort) return d->opn_->Read(p);
  const Board& board = kBoards[d->variant_];
  for (int n = 0; n < board.oki_count; ++n)
    if (p == board.oki_port[n]) return d->oki_[n]->ReadStatus();
  return d->ports_[p];
}

void AirbusterDriver::PortWrite(uint16_t port, uint8_t value) {
  AirbusterDriver* d = instance_;
  if (!d) return;
  const int p = port & 0xFF;
  const Board& board = kBoards[d->variant_];
  if (p == kBankPort) {
    // The mask limits the bank to what the board decodes: 0x0E selects bank 6 with mask 7, but
    // bank 2 with mask 3.
    d->SelectBank(value & board.bank_mask);
  } else if (p == kYmAddressPort || p == kYmDataPort) {
    d->opn_->Write(p & 1, value);
  } else {
    for (int n = 0; n < board.oki_count; ++n)
      if (p == board.oki_port[n]) d->oki_[n]->Write(0, value);
  }
  // The raw value is kept for chip and bank ports too, so port 0 reads back 0x0E even though a
  // smaller bank number was selected. A write to the code port replaces the code Play left there.
  d->ports_[p] = value;
}
