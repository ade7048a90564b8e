/*
 * Runs seven Seibu sound boards from one class, with tables for what differs between them. Create
 * turns a config's tag and subtype into a variant number. Open then sizes the PCM buffers, loads
 * the regions, starts the Z80 and adds the chips, in that order because the chips are handed
 * pointers into the buffers. Play turns a code into two latch bytes and a command interrupt, and
 * the Z80 program answers through static bus handlers that find the board through instance_.
 * Command and FM interrupts share one line, which UpdateLine recomputes when a source is raised,
 * taken or ended.
 */
#include "drivers/seibu/raiden_driver.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "sound/fm/ym3812.h"
#include "titles/driver_config.h"

namespace {

// The subtypes of each tag with their variant numbers.
constexpr SeibuTagSubtypes kTags[] = {
    {"seibu", {"raiden", "raiden2", "zeroteam"}, {RaidenDriver::kRaiden, RaidenDriver::kRaiden2,
                                                  RaidenDriver::kZeroTeam}, 3},
    {"banpresto", {"godzilla", "sdgndmps"}, {RaidenDriver::kGodzilla, RaidenDriver::kSdGundam}, 2},
    {"tad", {"toki"}, {RaidenDriver::kToki}, 1},
    {"sigma", {"sengokmj"}, {RaidenDriver::kSengokuMahjong}, 1},
};

constexpr ssDriverRegionSlot kCode = {"code", "program code"};
constexpr ssDriverRegionSlot kPcm = {"pcm", "PCM data"};
constexpr ssDriverRegionSlot kPcm2 = {"pcm2", "PCM2 data"};
constexpr const char* kOplMixText = "YM3812 mixing level";
constexpr const char* kOpmMixText = "YM2151 mixing level";
constexpr const char* kPcmMixText = "MSM6295 mixing level";
constexpr const char* kPcmSizeText = "MSM6295 PCM data size";

const ssDriverTypeRecord kRecords[] = {
    {"seibu", "raiden", {"RAIDEN"}, {kCode, kPcm},
     {{"opl_mix", 768, kOplMixText}, {"pcm_mix", 416, kPcmMixText}, {"pcm_size", 65536, kPcmSizeText}}},
    {"seibu", "raiden2", {"RAIDEN II"}, {kCode, kPcm, kPcm2},
     {{"opm_mix", 672, kOpmMixText}, {"pcm_mix", 192, kPcmMixText}, {"pcm_size", 524288, kPcmSizeText}}},
    {"seibu", "zeroteam", {"ZERO TEAM"}, {kCode, kPcm},
     {{"opl_mix", 768, kOplMixText}, {"pcm_mix", 192, kPcmMixText}, {"pcm_size", 524288, kPcmSizeText}}},
    {"banpresto", "godzilla", {"GODZILLA"}, {kCode, kPcm},
     {{"opm_mix", 672, kOpmMixText}, {"pcm_mix", 224, kPcmMixText}, {"pcm_size", 524288, kPcmSizeText}}},
    {"banpresto", "sdgndmps", {"SD GUNDAM PSYCHO SALAMANDER"}, {kCode, kPcm},
     {{"opm_mix", 672, kOpmMixText},
      {"pcm_mix", 256, kPcmMixText},
      {"pcm_size", 262144, kPcmSizeText},
      {"stop", 1023, "stop code"}}},
    {"tad", "toki", {"TOKI", "JUJU DENSETSU"}, {kCode, kPcm},
     {{"opl_mix", 768, kOplMixText}, {"pcm_mix", 256, kPcmMixText}, {"pcm_size", 131072, kPcmSizeText}}},
    {"sigma", "sengokmj", {"SENGOKU MAHJONG"}, {kCode, kPcm},
     {{"opl_mix", 768, kOplMixText}, {"pcm_mix", 416, kPcmMixText}, {"pcm_size", 131072, kPcmSizeText}}},
    {},
};

// What Open passes per variant when a title sets no value.
struct Board {
  const char* title;
  const char* chips[2];
  bool opm;  // a YM2151 rather than a YM3812
  int pcm_mix;
  int32_t pcm_size;
};
// Indexed by variant_ - 1, so the rows must keep the order of the Variant enum, which starts at 1:
// kGodzilla is 3 and reads row 2.
constexpr Board kBoards[] = {
    {"RAIDEN", {"YM3812", "MSM6295"}, false, 416, 0x10000},
    {"RAIDEN II", {"YM2151", "MSM6295 x2"}, true, 192, 0x80000},
    {"GODZILLA", {"YM2151", "MSM6295"}, true, 224, 0xC0000},
    {"SDGUNDAM PS", {"YM2151", "MSM6295"}, true, 256, 0x80000},
    {"ZERO TEAM", {"YM3812", "MSM6295"}, false, 192, 0x80000},
    {"TOKI", {"YM3812", "MSM6295"}, false, 256, 0x20000},
    {"SENGOKU MAHJONG", {"YM3812", "MSM6295"}, false, 416, 0x20000},
};

// Raiden II's second latch byte, by bits 8-10 of the code.
constexpr uint8_t kLatch1Raiden2[8] = {0x80, 0x81, 0x84, 0x82, 0xB0, 0xB1, 0xA0, 0xA1};

constexpr int kOplMix = 768;
constexpr int kOpmMix = 672;
constexpr int kSengokuStop = 0x8000;
constexpr uint32_t kOkiRate = 8000;
// Limits the chip to the first quarter-megabyte, the area PortWrite refills; 0x3FFFF is
// kGodzillaBank - 1.
constexpr uint32_t kGodzillaMask = 0x3FFFF;
constexpr size_t kGodzillaBank = 0x40000;

}  // namespace

void RaidenDriver::Register(ssDriverRegistry& registry) {
  SeibuRegister(registry, kTags, std::size(kTags), &RaidenDriver::Create, kRecords);
}

ssSoundDriver* RaidenDriver::Create(ssIfDriverConfig* config) {
  const int variant = SeibuMatchVariant(config, kTags, std::size(kTags));
  if (variant < 0) return nullptr;
  return ssCreateDriverOnce(instance_, [&] { return new RaidenDriver(variant); });
}

RaidenDriver::RaidenDriver(int variant) : SeibuSoundBoard(kCpuClock, kDefaultStop), variant_(variant) {
  oki_[0] = Own(new ssMSM6295());
}

// The static handlers test instance_ before use, so clearing it here makes late bus calls return
// without reaching a destroyed board.
RaidenDriver::~RaidenDriver() { instance_ = nullptr; }

bool RaidenDriver::Open(ssIfDriverConfig* config) {
  const Board& board = kBoards[variant_ - 1];
  stop_code_ = ssBoardOptionOr(config, "stop", variant_ == kSengokuMahjong ? kSengokuStop : kDefaultStop);
  // A size of 0 or less is an empty ROM: the voices stay silent.
  pcm_size_ = std::clamp<int32_t>(ssBoardOptionOr(config, "pcm_size", board.pcm_size), 0, kMaxPcmSize);
  // Both buffers get their final size before the region table takes their pointers and sizes; a
  // later resize could leave the chips with stale pointers.
  pcm_[0].assign(static_cast<size_t>(pcm_size_), 0);
  pcm_[1].assign(static_cast<size_t>(pcm_size_), 0);

  const ssBoardRegion regions[] = {
      {"code", code_.data(), code_.size(), false},
      {"pcm", pcm_[0].data(), pcm_[0].size(), false},
      {"pcm2", pcm_[1].data(), pcm_[1].size(), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;
  bank_offset_ = 0x8000;
  StartSeibuBoard(&RaidenDriver::AcknowledgeIrq, &RaidenDriver::HandlerRead, &RaidenDriver::HandlerWrite,
                  &RaidenDriver::PortWrite, board.title, board.chips[0], board.chips[1]);
  // StartSeibuBoard clears the interrupt flags without calling UpdateLine, so the line is lowered
  // here to agree with them.
  cpu_.SetLine(0, CPU_LINE_CLEAR);
  // The bank copies overwrite the start of the buffer, so the opening quarter-megabyte is first
  // kept at 0x40000, where port 0 can fetch it again. This must follow the load, which fills the
  // buffer.
  if (variant_ == kGodzilla) CopyPcm(kGodzillaBank, 0, kGodzillaBank);
  StartChips(config);
  return true;
}

// Only bit 0 counts. Each offset leaves room for a whole 0x8000-byte window: Toki's 0x10000 ends
// exactly at kCodeSize, 0x18000. On the other boards a set bit shows the image from its start.
void RaidenDriver::SelectBank(uint32_t data) {
  if (data & 1)
    bank_offset_ = variant_ == kToki ? 0x10000 : 0x0000;
  else
    bank_offset_ = 0x8000;
  MapWindow(bank_offset_);
}

void RaidenDriver::StartChips(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const Board& board = kBoards[variant_ - 1];
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", board.pcm_mix);
  // Exactly one of opm_ and opl_ is created here; the bus handlers and TickFmTimer pick the chip
  // by testing which pointer is set.
  if (board.opm) {
    StartOpm(ssBoardOptionOr(config, "opm_mix", kOpmMix));
  } else {
    opl_ = Own(new ssYM3812(kFmTimerA, kFmTimerB, 0));
    opl_->Init(kFmClock, task.GetSettings().effective_sampling_rate(), 1);
    opl_->SetVolume(0, 0, ssBoardOptionOr(config, "opl_mix", kOplMix));
    opl_->SetIrqTarget(this, kFmRelease);
    task.AddChip(opl_);
  }
  // An empty ROM gets an empty mask rather than pcm_size - 1 = all ones.
  const uint32_t mask = pcm_size_ > 0 ? static_cast<uint32_t>(pcm_size_ - 1) : 0;
  // A 0x10000-byte ROM gives mask 0xFFFF. Godzilla's mask ignores pcm_size_, since its chip plays
  // from the bank copied to the start.
  StartOki(0, pcm_mix, variant_ == kGodzilla ? kGodzillaMask : mask);
  if (variant_ == kRaiden2) {
    oki_[1] = Own(new ssMSM6295());
    StartOki(1, pcm_mix, mask);
  }
}

void RaidenDriver::StartOki(int n, int mix, uint32_t mask) {
  ssMSM6295* oki = oki_[n];
  oki->Init(kOkiRate, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate(), pcm_[n].data(), pcm_[n].size());
  oki->SetVolume(0, 0, mix);
  oki->SetRomMask(mask);
  ssSoundTask::GetInstance().AddChip(oki);
}

// Copies what lies inside PCM buffer 0 of [from, from + length) to `to`.
void RaidenDriver::CopyPcm(size_t to, size_t from, size_t length) {
  const size_t size = pcm_[0].size();
  // Leaving early keeps the subtractions below from wrapping around. With a 0x50000-byte buffer,
  // copying 0x40000 bytes from 0x40000 to 0 is cut to the 0x10000 bytes that exist.
  if (to >= size || from >= size) return;
  const size_t n = std::min({length, size - to, size - from});
  std::memmove(pcm_[0].data() + to, pcm_[0].data() + from, n);
}

// The YM3812's timers, or the YM2151's.
void RaidenDriver::TickFmTimer(int id) {
  if (opl_) {
    if (id == kFmTimerA)
      opl_->OnTimerA();
    else
      opl_->OnTimerB();
  }
  SeibuSoundBoard::TickFmTimer(id);
}

bool RaidenDriver::Play(int code) {
  // Bits 8-10 index the eight-entry tables; higher bits are not wired.
  const unsigned index = (static_cast<unsigned>(code) >> 8) & 7;
  // Code 0x0123 gives latch bytes 0x23 and 0x84 by default, 0x23 and 0x81 on Raiden II, 0x23 and
  // 0x01 on SD Gundam, and 0x01 and 0x23 on Sengoku Mahjong.
  uint8_t latch0 = static_cast<uint8_t>(code & 0xFF);
  uint8_t latch1 = kLatch1[index];
  switch (variant_) {
    case kRaiden2:
      latch1 = kLatch1Raiden2[index];
      break;
    case kSdGundam:
      latch1 = static_cast<uint8_t>(code >> 8);
      break;
    case kSengokuMahjong:
      latch0 = static_cast<uint8_t>(code >> 8);
      latch1 = static_cast<uint8_t>(code & 0xFF);
      break;
    default:
      break;
  }
  SendCommand(latch0, latch1);
  return true;
}

uint32_t RaidenDriver::HandlerRead(uint32_t address) {
  if (!instance_) return 0;
  RaidenDriver& d = *instance_;
  const uint32_t a = address & 0x7FFF;
  switch (a) {
    case 0x4008:
    case 0x4009:
      if (d.opm_) return d.opm_->Read(static_cast<int>(a & 1));
      if (d.opl_) return d.opl_->Read(static_cast<int>(a & 1));
      return 0;
    case 0x6000:
      return d.oki_[0]->ReadStatus() & 0xFFu;
    case 0x6002:
      return d.oki_[1] ? d.oki_[1]->ReadStatus() & 0xFFu : 0u;
    default:
      return d.ReadLatchOrCode(a);
  }
}

void RaidenDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  RaidenDriver& d = *instance_;
  const uint32_t a = address & 0x7FFF;
  const uint8_t data = static_cast<uint8_t>(value);
  switch (a) {
    case 0x4001:
    case 0x4003:
      // The value written is ignored; the address alone ends the service. A command raised while
      // another was in service is still pending, so UpdateLine asserts the line again for it.
      d.irq_.EndCommand();
      d.UpdateLine();
      break;
    case 0x4002:
      // Acknowledging leaves the FM flag pending until the chip's release, so ending the service
      // before that release asserts the line again.
      d.irq_.EndFm();
      d.UpdateLine();
      break;
    case 0x4007:
      // Raiden II selects its bank only through 0x401A and Zero Team through either address; the
      // other boards use only 0x4007.
      if (d.variant_ != kRaiden2) d.SelectBank(data);
      break;
    case 0x401A:
      if (d.variant_ == kRaiden2 || d.variant_ == kZeroTeam) d.SelectBank(data);
      break;
    case 0x4008:
    case 0x4009:
      if (d.opm_) d.opm_->Write(static_cast<int>(a & 1), data);
      if (d.opl_) d.opl_->Write(static_cast<int>(a & 1), data);
      break;
    case 0x6000:
      d.oki_[0]->Write(0x6000, data);
      break;
    case 0x6002:
      if (d.oki_[1]) d.oki_[1]->Write(0x6002, data);
      break;
    default:
      break;
  }
}

// Godzilla's PCM bank: port 0 copies the upper or the middle quarter-megabyte
// to the start.
void RaidenDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_ || instance_->variant_ != kGodzilla || (port & 0xFF) != 0) return;
  // An odd value fetches from 0x40000, where Open saved the opening samples; an even one fetches
  // from 0x80000.
  instance_->CopyPcm(0, (value & 1) ? kGodzillaBank : 2 * kGodzillaBank, kGodzillaBank);
}

// With both sources pending, the first call returns 0xDF and the line stays asserted for the FM
// chip; the next call returns 0xD7. UpdateLine has to follow Acknowledge, which changes the flags
// the line depends on.
int RaidenDriver::AcknowledgeIrq(int) {
  if (!instance_) return 0;
  const int vector = instance_->irq_.Acknowledge();
  instance_->UpdateLine();
  return vector;
}
