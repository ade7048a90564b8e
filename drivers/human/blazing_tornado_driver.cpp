/*
 * Drives one YM2610 from a Z80 program for two games that differ in title and in how codes are
 * announced. Open loads the ROMs, maps memory and creates the chip; FinishStart then sends the
 * samples on and needs the chip that Open made. Play and Stop put a byte in ports_ and pulse the
 * NMI, and the program fetches it through PortRead. Its port writes select the ROM bank or reach
 * the chip, while variant_ picks the code sequence.
 */
#include "drivers/human/blazing_tornado_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2610.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "human";
// The position in this list is the variant number, so the order must match enum Variant and
// kBoardTitles.
constexpr const char* kSubtypes[] = {"blzntrnd", "gstrik2"};

#define HUMAN_ROW(subtype, title)                                                                          \
  {kTag, subtype, {title},                                                                                 \
   {{"code", "program code"}, {"adpcma", "YM2610 ADPCM-A data"}, {"adpcmb", "YM2610 ADPCM-B data"}},       \
   {{"fm_mix", 0, "YM2610(FM) mixing level"}, {"ssg_mix", 10, "YM2610(SSG) mixing level"},                 \
    {"adpcma_mix", 0, "YM2610(ADPCM-A) mixing level"}, {"adpcmb_mix", 0, "YM2610(ADPCM-B) mixing level"}}}

// The list shows Blazing Tornado as "BLAZING TORNADE", as its row always has.
const ssDriverTypeRecord kRecords[] = {
    HUMAN_ROW("blzntrnd", "BLAZING TORNADE"),
    HUMAN_ROW("gstrik2", "GRAND STRIKER2"),
    {},
};
#undef HUMAN_ROW

// The panel names each board after its own game.
constexpr const char* kBoardTitles[] = {"BLAZING TORNADO", "GRAND STRIKER2"};

// Stop codes: Blazing Tornado plays FBh; Grand Striker 2 only latches 89h.
constexpr int kBlazingTornadoStop = 0xFB;
// Kept as a byte because Stop stores it in the port directly instead of going through Play.
constexpr uint8_t kGrandStrikerStop = 0x89;

// Ties a part number of the YM2610 to the option that sets its level and to the level used when
// the option is absent.
struct PartLevel {
  int part;
  const char* option;
  int fallback;
};
// The fallbacks repeat the defaults in HUMAN_ROW; change both together.
constexpr PartLevel kPartLevels[] = {
    {0, "fm_mix", 0}, {1, "ssg_mix", 10}, {2, "adpcma_mix", 0}, {3, "adpcmb_mix", 0}};
constexpr int kOutputLevel = 256;

}  // namespace

SS_BOARD_FACTORY_INDEXED(BlazingTornadoDriver, kTag, kSubtypes, kRecords, 0);

BlazingTornadoDriver::BlazingTornadoDriver(int variant) : Z80VectorBoard(kCpuClock), variant_(variant) {
  // These two buffers are allocated without being zeroed, so the fill gives them known contents
  // when a sample file is missing.
  std::memset(adpcm_a_.get(), 0x80, kAdpcmASize);
  std::memset(adpcm_b_.get(), 0x80, kAdpcmBSize);
}

bool BlazingTornadoDriver::IsDeferredStart(ssIfDriverConfig*) { return true; }

bool BlazingTornadoDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), kBoardTitles[variant_], driver_cpu::kZ80, driver_cpu::kNone, "YM2610");
  const ssBoardRegion regions[] = {
      {"code", code_.get(), kCodeSize, true},
      {"adpcma", adpcm_a_.get(), kAdpcmASize, false},
      {"adpcmb", adpcm_b_.get(), kAdpcmBSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // Until the program writes port 00h, 8000h-BFFFh shows ROM offset 8000h. MapBank cannot bring
  // that part back, because its banks begin at 10000h.
  const Z80MapRow rows[] = {
      {0x0000, 0xBFFF, Z80MapRow::kRom, code_.get()},
      {0xE000, 0xFFFF, Z80MapRow::kRam, image_.get() + 0xE000},
  };
  StartZ80(rows, 0xFF, &BlazingTornadoDriver::PortRead, &BlazingTornadoDriver::PortWrite);

  opnb_ = Own(ssYM2610::Create(kBoardFmTimerA, kBoardFmTimerB, ssYM2610::kYM2610, SS_ENGINE_SETTING, task.GetChipSettings()));
  opnb_->Init(kFmClock, task.GetSettings().effective_sampling_rate(), adpcm_a_.get(), kAdpcmASize, adpcm_b_.get(), kAdpcmBSize);
  opnb_->SetIrqTarget(this, kBoardFmIrqRelease);
  opnb_->SetVolume(0, 0, kOutputLevel);
  opnb_->SetVolume(1, 0, kOutputLevel);
  // Part levels can be set only once the chip exists; the loop covers FM, SSG, ADPCM-A and ADPCM-B
  // in turn.
  for (const PartLevel& p : kPartLevels)
    opnb_->SetPartVolume(p.part, ssBoardOptionOr(config, p.option, p.fallback));
  task.AddChip(opnb_);
  return true;
}

// A real YM2610 gets the sample ROMs; without one nothing is sent.
bool BlazingTornadoDriver::FinishStart() {
  // Held until the function returns, so the lock covers the whole upload.
  auto guard = LockGuard();
  opnb_->UploadAdpcmToRealChip(adpcm_a_.get(), kAdpcmASize, adpcm_b_.get(), kAdpcmBSize, ssSoundTask::GetInstance());
  return true;
}

// Only the low two bits count: value 4 is bank 0 again.
void BlazingTornadoDriver::MapBank(uint8_t value) {
  // Value 2 gives 10000h + 2 x 4000h = 18000h. Bank 3 starts at 1C000h and ends with the last byte
  // of the 128 KB ROM.
  const uint8_t* bank = code_.get() + kBankBase + (value & 3) * kBankSize;
  cpumem_map_rom(0x8000, 0xBFFF, bank);
}

void BlazingTornadoDriver::OnTimer(int id) {
  ssBoardFmInterruptRelay(cpu_, id);
}

bool BlazingTornadoDriver::Play(int code) {
  // Grand Striker 2 is sent a 0 with an NMI of its own before each code. The 1000 cycles, about
  // 167 microseconds at 6 MHz, let the program read that 0 before the code takes its place in the
  // same port.
  if (variant_ == kGrandStriker2) {
    ports_[kCodePort] = 0;
    cpu_.PulseLine(CPU_INPUT_LINE_NMI);
    cpu_.Execute(kClearGapCycles);
  }
  ports_[kCodePort] = static_cast<uint8_t>(code);
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

bool BlazingTornadoDriver::Stop() {
  if (variant_ == kBlazingTornado) return Play(kBlazingTornadoStop);
  // Going through Play would send the leading 0 as well; here the program gets a single NMI with
  // 89h.
  ports_[kCodePort] = kGrandStrikerStop;
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

uint8_t BlazingTornadoDriver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  const uint8_t p = static_cast<uint8_t>(port);
  // Ports 80h to 83h become chip ports 0 to 3. Other ports return their stored byte, which for the
  // code port is 0 until the first Play or Stop.
  if (p >= 0x80 && p <= 0x83) return instance_->opnb_->Read(p & 3);
  return instance_->ports_[p];
}

void BlazingTornadoDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  BlazingTornadoDriver& d = *instance_;
  const uint8_t p = static_cast<uint8_t>(port);
  // Returning before the store is what protects the code: a program write to port 40h would
  // otherwise replace the byte that PortRead has yet to deliver.
  if (p == kCodePort) return;  // the code byte keeps its value
  d.ports_[p] = value;
  if (p == 0x00) d.MapBank(value);
  else if (p >= 0x80 && p <= 0x83) d.opnb_->Write(p & 3, value);
}
