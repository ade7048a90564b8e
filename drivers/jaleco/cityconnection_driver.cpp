/*
 * Runs a 6809 sound program that learns its codes by reading the I/O ports of the YM2203. The
 * constructor creates the chips and the 60 Hz timer; Open loads the image, lays out the bus,
 * configures the chips and runs the boot cycles. Play and Stop only replace latch_, which LatchLow
 * and LatchHigh hand out a byte at a time. The static callbacks reach the board through instance_.
 */
#include "drivers/jaleco/cityconnection_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"citycon"};
constexpr int kPsgMix = 80;
constexpr int kOpnMix = 48;
constexpr int kSsgMix = 128;

const ssDriverTypeRecord kRecords[] = {
    {"jaleco",
     "citycon",
     {"CITY CONNECTION"},
     {{"code", "program code"}},
     {{"psg_mix", kPsgMix, "AY-3-8910 mixing level"},
      {"opn_mix", kOpnMix, "YM2203 mixing level"},
      {"ssg_mix", kSsgMix, "YM2203 mixing level"}}},
    {},
};

constexpr double kTickPeriod = 1.0 / 60.0;

}  // namespace

SS_BOARD_FACTORY(CityConnectionDriver, "jaleco", kSubtypes, kRecords);

CityConnectionDriver::CityConnectionDriver()
    : ssBoardDriver(kCpuClock),
      psg_(Own(ssAY8910::Create(0, -1, 1, ssTaskChipSettings()))),
      opn_(Own(ssYM2203::Create(0, 0, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()))),
      tick_(OwnTimer(kTickId, kTickPeriod)) {}


bool CityConnectionDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "CITY CONNECTION", driver_cpu::kM6809, driver_cpu::kNone, "AY-3-8910", "YM2203");
  // This option is absent from kRecords, so its default comes from the global settings instead of
  // a constant.
  const int gain = ssBoardOptionOr(config, "romeo_ym2203_gain_fm", task.GetSettings().romeo_ym2203_gain_fm);
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;

  cpu_.ForgetLines();
  // OnTimer raises interrupts through the remembered line, so the acknowledge callback has to
  // answer from that same state.
  cpu_.InitWithAck(&m6809_info, &CityConnectionDriver::AcknowledgeIrq);
  // The 6809 stores the high byte first: bytes 0x12 0x34 form the word 0x1234.
  cpumem_set_bus16_be();
  cpumem_map_ram(0x0000, 0x0FFF, image_);
  cpumem_install_read(0x4000, 0x6FFF, &CityConnectionDriver::HandlerRead);
  cpumem_install_write(0x4000, 0x6FFF, &CityConnectionDriver::HandlerWrite);
  // The ROM window reaches 0xFFFF because the 6809 fetches its reset and interrupt vectors from
  // the top of memory, so the image must be loaded before StartCpu.
  cpumem_map_rom(0x8000, 0xFFFF, image_ + 0x8000);
  StartCpu();

  const int psg_mix = ssBoardOptionOr(config, "psg_mix", kPsgMix);
  task.StartChip(psg_, psg_mix, kChipClock, 0, 0);
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", kOpnMix);
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", kSsgMix);
  opn_->Init(kChipClock, task.GetSettings().effective_sampling_rate());
  // Channel group 0 takes the FM level and group 1 the SSG level.
  opn_->SetVolume(0, 0, opn_mix);
  opn_->SetVolume(1, 0, ssg_mix);
  opn_->SetRealChipFmGain(gain);
  // The ports are connected before the boot cycles so that the program already sees the latch if
  // it reads them while starting.
  opn_->SetPortReadHandler(0, &CityConnectionDriver::LatchLow);
  opn_->SetPortReadHandler(1, &CityConnectionDriver::LatchHigh);
  task.AddChip(opn_);

  // At 625 kHz this is one full second of CPU time.
  cpu_.Execute(kBootCycles);
  return true;
}

void CityConnectionDriver::OnTimer(int id) {
  if (id == kTickId) cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_HOLD);
}

bool CityConnectionDriver::Play(int code) {
  // Only the low 16 bits reach the program: 0x0123 shows 0x23 on port A and 0x01 on port B. The
  // value stays there until the next code.
  latch_ = static_cast<uint32_t>(code);
  return true;
}

uint32_t CityConnectionDriver::HandlerRead(uint32_t address) {
  if (!instance_) return 0xFF;
  const uint16_t a = static_cast<uint16_t>(address);
  // This is the only address read from a chip; other reads in the window come from image_.
  if (a == 0x6001) return instance_->opn_->Read(1);
  return instance_->image_[a];
}

void CityConnectionDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  CityConnectionDriver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t data = static_cast<uint8_t>(value);
  // Chip writes are not copied to image_, so reading back 0x4000 returns the stored byte and not
  // the last one written.
  if (a == 0x4000 || a == 0x4001) d.psg_->Write(a & 1, data);
  else if (a == 0x6000 || a == 0x6001) d.opn_->Write(a & 1, data);
  else d.image_[a] = data;
}

uint8_t CityConnectionDriver::LatchLow() { return instance_ ? static_cast<uint8_t>(instance_->latch_) : 0xFF; }
uint8_t CityConnectionDriver::LatchHigh() { return instance_ ? static_cast<uint8_t>(instance_->latch_ >> 8) : 0xFF; }

int CityConnectionDriver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeRemembered(line, 0) : 0;
}
