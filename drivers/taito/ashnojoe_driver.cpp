/*
 * Runs a sound Z80 whose link to the outside is a table of 256 I/O ports. Play leaves a code there
 * and raises a flag, and the program's own read of the code lowers the flag again. Ports 0 and 1
 * lead to the YM2203, whose two general-purpose ports call back into the driver to stop the sample
 * chip and to switch the upper 32 KB of the address space. Open loads and maps the ROMs, builds
 * the chips and then lets the program boot with a first code waiting.
 */
#include "drivers/taito/ashnojoe_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm5205.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"ashnojoe"};
constexpr int kOpnMix = 256;
constexpr int kSsgMix = 256;
constexpr int kPcmMix = 256;

const ssDriverTypeRecord kRecords[] = {
    {"taito",
     "ashnojoe",
     {"Ashita No Joe"},
     {{"code", "program code"}, {"pcm", "banked program and sample data"}},
     {{"opn_mix", kOpnMix, "YM2203 mixing level"},
      {"ssg_mix", kSsgMix, "YM2203 SSG mixing level"},
      {"pcm_mix", kPcmMix, "MSM5205 mixing level"}}},
    {},
};

constexpr double kNmiTickPeriod = 1.25e-4;  // 8 kHz; the NMI on every second tick
constexpr uint16_t kBootMark = 0x000E;      // set to 1 before the boot run

}  // namespace

SS_BOARD_FACTORY(AshitanoJoeDriver, "taito", kSubtypes, kRecords);

AshitanoJoeDriver::AshitanoJoeDriver() : ssBoardDriver(0.0), pcm_rom_(new uint8_t[kPcmSize]()) {
  // PortRead answers from this table, so a port that nothing has written reads as 0xFF.
  std::memset(ports_, 0xFF, sizeof(ports_));
}

bool AshitanoJoeDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssBoardRegion regions[] = {
      {"code", program_, sizeof(program_), false},
      {"pcm", pcm_rom_.get(), kPcmSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&z80_info, &AshitanoJoeDriver::AcknowledgeIrq);
  bank_ = 0;
  const Z80MapRow rows[] = {
      {0x0000, 0x5FFF, Z80MapRow::kRom, program_},
      {0x6000, 0x7FFF, Z80MapRow::kData, ram_ + 0x6000},
      {0x8000, 0xFFFF, Z80MapRow::kRom, pcm_rom_.get()},  // bank 0
  };
  MapZ80(rows, std::size(rows), &AshitanoJoeDriver::PortRead, &AshitanoJoeDriver::PortWrite);
  cpu_.Reset();
  opened_ = true;

  ssBoardDescribe(task.GetDriverInfo(), "ASHITA NO JOE", driver_cpu::kZ80, driver_cpu::kNone, "YM2203", "MSM5205");
  clock_ = kClock;

  const int opn_mix = ssBoardOptionOr(config, "opn_mix", kOpnMix);
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", kSsgMix);
  const int gain = ssBoardOptionOr(config, "romeo_ym2203_gain_fm", task.GetSettings().romeo_ym2203_gain_fm);
  opn_ = Own(ssYM2203::Create(kBoardFmTimerA, kBoardFmTimerB, 1, true, false, SS_ENGINE_SETTING, task.GetChipSettings()));
  opn_->Init(kClock, task.GetSettings().effective_sampling_rate());
  opn_->SetIrqTarget(this, kBoardFmIrqRelease);
  opn_->SetVolume(0, 0, opn_mix);
  opn_->SetVolume(1, 0, ssg_mix);
  opn_->SetRealChipFmGain(gain);
  opn_->SetPortWriteHandler(0, &AshitanoJoeDriver::StopVoice);
  opn_->SetPortWriteHandler(1, &AshitanoJoeDriver::SelectBank);
  task.AddChip(opn_);

  // Nothing starts a voice: the chip is mixed and silent.
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);
  pcm_ = Own(new ssMSM5205());
  task.StartChip(pcm_, pcm_mix, kPcmRate, pcm_rom_.get(), kPcmSize);

  nmi_timer_ = OwnTimer(kNmiTimerId, kNmiTickPeriod);

  // These stores follow the ROM load, which would overwrite the boot mark. The boot run comes last
  // because the port handlers use opn_ without a null test. Two seconds at 4 MHz make 8,000,000
  // cycles, during which the program can find code 0x7F with its flag already up.
  program_[kBootMark] = 1;
  ports_[kCodePort] = kFirstCode;
  ports_[kFlagPort] = 1;
  cpu_.Execute(static_cast<int>(clock_ * 2));
  return true;
}

void AshitanoJoeDriver::Update(double step_seconds, double) {
  cpu_.RunFor(step_seconds, clock_);
}

void AshitanoJoeDriver::OnTimer(int id) {
  if (id == kNmiTimerId) {
    // The divider starts false, so the first tick passes without an NMI and the second brings one:
    // 8,000 ticks a second give 4,000 NMIs.
    if (nmi_divider_) cpu_.PulseLine(CPU_INPUT_LINE_NMI);
    nmi_divider_ = !nmi_divider_;
    return;
  }
  ssBoardFmInterruptRelay(cpu_, id);
}

bool AshitanoJoeDriver::Play(int code) {
  // There is one slot and no queue: a second code sent before the program reads the first replaces
  // it.
  ports_[kCodePort] = static_cast<uint8_t>(code);
  ports_[kFlagPort] = 1;
  return true;
}

uint8_t AshitanoJoeDriver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  AshitanoJoeDriver& d = *instance_;
  const uint8_t p = static_cast<uint8_t>(port);
  if (p <= 1) return d.opn_->Read(p);
  // Reading the code is also the acknowledgement. The flag drops here, so the program's polling
  // does not take the same code twice.
  if (p == kCodePort) d.ports_[kFlagPort] = 0;
  return d.ports_[p];
}

void AshitanoJoeDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  const uint8_t p = static_cast<uint8_t>(port);
  instance_->ports_[p] = value;
  if (p <= 1) instance_->opn_->Write(p, value);
}

void AshitanoJoeDriver::StopVoice(uint8_t value) {
  // Open installs this handler before it creates the MSM5205, hence the null test on pcm_. The
  // value 0xFF leaves the chip alone.
  if (instance_ && instance_->pcm_ && value != 0xFF) instance_->pcm_->Stop();
}

void AshitanoJoeDriver::SelectBank(uint8_t value) {
  if (!instance_) return;
  // Four bits pick one of 16 banks, and 16 times 0x8000 is exactly the 0x80000 bytes of pcm_rom_,
  // so the mapped window stays inside the buffer. A value of 0x13 gives bank 3 at offset 0x18000.
  instance_->bank_ = value & 15;
  const uint8_t* bank = instance_->pcm_rom_.get() + instance_->bank_ * kBankSize;
  cpumem_map_rom(0x8000, 0xFFFF, bank);
}

// In interrupt mode 0 the byte 0xFF is the opcode RST 38h, a call to 0x0038.
int AshitanoJoeDriver::AcknowledgeIrq(int) { return 0xFF; }
