#include "drivers/taito/kabukiz_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/dac.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kSubtypes[] = {"kabukiz", "tnzsb"};  // variants 0, 1
constexpr int kOpnMix = 768;
constexpr int kSsgMix = 768;
constexpr int kDacMix = 640;

#define KABUKIZ_RECORD(subtype, title)                                         \
  {"taito",                                                                     \
   subtype,                                                                     \
   {title},                                                                     \
   {{"code", "program code"}},                                                  \
   {{"opn_mix", kOpnMix, "YM2203(FM) mixing level"}, {"ssg_mix", kSsgMix, "YM2203(SSG) mixing level"}}}

const ssDriverTypeRecord kRecords[] = {
    KABUKIZ_RECORD("kabukiz", "KABUKI Z"),
    KABUKIZ_RECORD("tnzsb", "THE NEWZEALAND STORY(NEW)"),
    {},
};
#undef KABUKIZ_RECORD

// Indexed by variant_, so the order must follow kSubtypes.
constexpr const char* kTitles[] = {"KABUKI Z", "NEWZEALAND STORY"};

}  // namespace

SS_BOARD_FACTORY_INDEXED(KabukiZDriver, "taito", kSubtypes, kRecords, 0);

KabukiZDriver::KabukiZDriver(int variant)
    : Z80VectorBoard(kCpuClock),
      variant_(variant), opn_(Own(ssYM2203::Create(kBoardFmTimerA, kBoardFmTimerB, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()))) {}

bool KabukiZDriver::Open(ssIfDriverConfig* config) {
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", kOpnMix);
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", kSsgMix);
  const int dac_mix = ssBoardOptionOr(config, "dac_mix", kDacMix);
  const bool kabukiz = variant_ == kKabukiz;
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), kTitles[variant_], driver_cpu::kZ80, driver_cpu::kNone, "YM2203", kabukiz ? "DAC" : "");
  const ssBoardRegion regions[] = {{"code", program_, sizeof(program_), true}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;

  // The vector stays 0xFF: the hold acknowledge answers it.
  const Z80MapRow kabuki_z[] = {
      {0x0000, 0x7FFF, Z80MapRow::kRom, program_},
      {0x8000, 0xBFFF, Z80MapRow::kRom, program_ + 0x8000},
      {0xE000, 0xFFFF, Z80MapRow::kData, ram_ + 0xE000},
  };
  // This board maps nothing at 0x8000, and SelectBank is not installed for it.
  const Z80MapRow tnzsb[] = {
      {0x0000, 0x7FFF, Z80MapRow::kRom, program_},
      {0xC000, 0xDFFF, Z80MapRow::kData, ram_ + 0xC000},
  };
  if (kabukiz) StartZ80(kabuki_z, 0xFF, &KabukiZDriver::PortRead, &KabukiZDriver::PortWrite);
  else StartZ80(tnzsb, 0xFF, &KabukiZDriver::PortRead, &KabukiZDriver::PortWrite);

  opn_->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
  opn_->SetIrqTarget(this, kBoardFmIrqRelease);
  opn_->SetVolume(0, 0, opn_mix);
  opn_->SetVolume(1, 0, ssg_mix);
  task.AddChip(opn_);
  if (kabukiz) {
    // On a YM2203, I/O port A is register 0x0E and port B is 0x0F. The program reaches them by
    // selecting the register through Z80 port 0 and sending the value through port 1.
    opn_->SetPortWriteHandler(0, &KabukiZDriver::SelectBank);
    opn_->SetPortWriteHandler(1, &KabukiZDriver::WriteDac);
    dac_ = Own(new ssDAC());
    dac_->Init();
    TimeDacWrites(*dac_, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
    dac_->SetVolume(0, 0, dac_mix);
    task.AddChip(dac_);
    // One period is eight output samples, or 1/6000 s at 48,000 Hz.
    OwnTimer(kPaceId, 8.0 / task.GetSettings().effective_sampling_rate());
  }

  cpu_.Execute(kBootCycles);
  // The boot run comes first because the program's own port writes land in ports_ too and could
  // overwrite a waiting code.
  ports_[kCodePort] = kFirstCode;
  cpu_.SetLine(0, CPU_LINE_HOLD);
  return true;
}

// The YM2203's timers raise the NMI while their interrupt is enabled; the
// chip's flag reset releases it.
void KabukiZDriver::OnTimer(int id) {
  ssBoardFmInterruptRelay(cpu_, id, CPU_INPUT_LINE_NMI);
}

// The line is held until the processor acknowledges it, so the request survives while interrupts
// are off. There is one byte for the code: a second Play before the program has read the port
// replaces the first.
bool KabukiZDriver::Play(int code) {
  ports_[kCodePort] = static_cast<uint8_t>(code);
  cpu_.SetLine(0, CPU_LINE_HOLD);
  return true;
}

uint8_t KabukiZDriver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  const uint8_t p = static_cast<uint8_t>(port);
  // Port 0 goes to the chip. Port 1 and the rest return the last value stored in ports_, by the
  // program or by Play.
  return p == 0 ? instance_->opn_->Read(0) : instance_->ports_[p];
}

void KabukiZDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  const uint8_t p = static_cast<uint8_t>(port);
  instance_->ports_[p] = value;
  if (p <= 1) instance_->opn_->Write(p, value);
}

// Bank n starts at 0x8000 + n * 0x2000 in program_: value 0x0B gives bank 3 and offset 0xE000.
// Bank 7 ends at 0x17FFF, so program_ must hold at least 0x18000 bytes. The range 0xA000-0xBFFF is
// not switched and keeps showing bank 1.
void KabukiZDriver::SelectBank(uint8_t value) {
  if (!instance_) return;
  instance_->bank_ = value & 7;
  const uint8_t* bank = instance_->program_ + 0x8000 + instance_->bank_ * 0x2000;
  cpumem_map_rom(0x8000, 0x9FFF, bank);
}

void KabukiZDriver::WriteDac(uint8_t value) {
  // dac_ stays null on the variant without a DAC.
  if (instance_ && instance_->dac_) instance_->dac_->WriteUnsigned8(value);
}
