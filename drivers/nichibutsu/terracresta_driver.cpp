/*
 * Runs the Terra Cresta sound program on a Z80 and connects its ports to the FM chip of the chosen
 * variant and to the shared DAC board. Open loads and maps the image, creates the chips and the
 * interrupt timer, then lets the program boot. After that Play only fills the latch; the program
 * picks the code up by itself and its writes come back through PortWrite. The static callbacks
 * find the driver through `instance_`.
 */
#include "drivers/nichibutsu/terracresta_driver.h"

#include <iterator>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2203.h"
#include "sound/fm/ym3526.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "nichibutsu";
// Variant numbers are the index.
constexpr const char* kSubtypes[] = {"terracre", "terracra"};

constexpr int kOplMix = 336;
constexpr int kOpnMix = 256;
constexpr int kDacMix = 256;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "terracre",
     {"TERRA CRESTA (OPL)"},
     {{"code", "program code"}},
     {{"opl_mix", kOplMix, "YM3526 mixing level"},
      {"dac_mix", kDacMix, "DAC mixing level"},
      {"stop", TerraCrestaDriver::kDefaultStop, "stop code"}}},
    {kTag,
     "terracra",
     {"TERRA CRESTA (OPN)"},
     {{"code", "program code"}},
     {{"opn_mix", kOpnMix, "YM2203 mixing level"}, {"dac_mix", kDacMix, "DAC mixing level"}}},
    {},
};

// The FM chip's own timers.
constexpr int kFmTimerA = 0;
constexpr int kFmTimerB = 1;
constexpr int kOpnRealChip = 1;

}  // namespace

SS_BOARD_FACTORY_INDEXED(TerraCrestaDriver, kTag, kSubtypes, kRecords, 0);

bool TerraCrestaDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo* info = task.GetDriverInfo();
  if (info) {
    info->SetTitle("TERRA CRESTA");
    info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);
  }
  // Each board reads the level of its own FM chip.
  const int opl_mix = variant_ == kOpl ? ssBoardOptionOr(config, "opl_mix", kOplMix) : kOplMix;
  const int opn_mix = variant_ == kOpn ? ssBoardOptionOr(config, "opn_mix", kOpnMix) : kOpnMix;
  const int dac_mix = ssBoardOptionOr(config, "dac_mix", kDacMix);
  // The option replaces the default of 126; without it the present value stays.
  stop_code_ = ssBoardOptionOr(config, "stop", stop_code_);

  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  vector_ = 0xFF;
  cpu_.Init(&z80_info, &TerraCrestaDriver::Acknowledge);
  cpumem_set_bus16_be();
  // ROM and RAM are both windows on `image_`, so the program's work RAM at 0xC000-0xCFFF can be
  // seen through GetImage.
  cpumem_map_rom(0x0000, 0xBFFF, image_);
  cpumem_map_ram(0xC000, 0xCFFF, image_ + 0xC000);
  cpumem_set_port_read(&TerraCrestaDriver::PortRead);
  cpumem_set_port_write(&TerraCrestaDriver::PortWrite);
  StartCpu();

  if (info) info->SetChipNames(variant_ == kOpl ? "YM3526" : "YM2203", "DAC x2", "");
  MakeFmChip(config, opl_mix, opn_mix);
  AddDacs(dac_mix);
  MakeIrqTimer(kIrqTimerId);
  // Boots for 4,000,000 cycles, one second at 4 MHz. The FM chip has to exist by now, because
  // PortWrite drops FM writes while both chip pointers are null.
  cpu_.Execute(kBootCycles);
  return true;
}

// Creates just one of the two chips and leaves the other pointer null; later code tests the
// pointers rather than the variant.
void TerraCrestaDriver::MakeFmChip(ssIfDriverConfig* config, int opl_mix, int opn_mix) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  if (variant_ == kOpl) {
    opl_ = Own(new ssYM3526(kFmTimerA, kFmTimerB));
    task.StartChip(opl_, opl_mix, kFmClock);
  } else {
    const int gain_fm = ssBoardOptionOr(config, "romeo_ym2203_gain_fm", task.GetSettings().romeo_ym2203_gain_fm);
    opn_ = Own(ssYM2203::Create(kFmTimerA, kFmTimerB, kOpnRealChip, true, false, SS_ENGINE_SETTING, task.GetChipSettings()));
    opn_->Init(kFmClock, task.GetSettings().effective_sampling_rate());
    opn_->SetVolume(0, 0, opn_mix);
    opn_->SetVolume(1, 0, opn_mix);
    opn_->SetRealChipFmGain(gain_fm);
    task.AddChip(opn_);
  }
  // The log's device type has to match the chip created above, since the same register writes mean
  // different things on the two chips.
  OpenLog(config, kS98TickId, variant_ == kOpl ? S98Writer::kYM3526 : S98Writer::kYM2203, "terracre");
}

void TerraCrestaDriver::OnTimer(int id) {
  if (id == kFmTimerA && opl_) opl_->OnTimerA();
  if (id == kFmTimerB && opl_) opl_->OnTimerB();
  // At 7680 Hz this comes about every 521 Z80 cycles.
  if (id == kIrqTimerId) PulseIrq();
}

// The stop code's play does not start the log's tick count.
bool TerraCrestaDriver::Play(int code) {
  // The latch is one byte, so codes 0 to 127 stay distinct: 126 becomes 253, while 128 gives 257,
  // which wraps to 1, the same as code 0. A code not yet read is overwritten.
  ports_[kLatchPort] = LatchByte(code);
  if (s98_ && code != kDefaultStop) s98_->Start();
  return true;
}

bool TerraCrestaDriver::Stop() {
  // The log is closed before the stop code enters the latch, so it ends ahead of the FM writes
  // that code causes.
  CloseLog();
  return Play(stop_code_);
}

// Supplies the vector for an interrupt: 0xFF after Open, 0x80 once PulseIrq has run.
int TerraCrestaDriver::Acknowledge(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, instance_->vector_) : 0xFF;
}

uint8_t TerraCrestaDriver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  // The Z80 puts other data on the upper address lines during port access, so only the low byte
  // counts: 0x0106 is the latch, port 6.
  const int p = port & 0xFF;
  // Apart from ports 4 and 6, a read returns the byte last written to that port, or 0 before the
  // first write.
  return instance_->ReadPort(p, instance_->ports_[p]);
}

void TerraCrestaDriver::PortWrite(uint16_t port, uint8_t value) {
  TerraCrestaDriver* d = instance_;
  if (!d) return;
  const int p = port & 0xFF;
  if (p <= 1) {
    if (d->opl_) d->opl_->Write(p, value);
    if (d->opn_) d->opn_->Write(p, value);
    d->LogFm(p, value);
  }
  // Runs for the FM ports too, so their shadow stays current.
  d->WritePort(p, value);
}
