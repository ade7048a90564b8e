/*
 * Runs a Z80 sound program against a YM2203 and two MSM6295 and hands it sound codes. Open loads
 * the ROMs, builds the memory and port map, then attaches the chips. Play leaves a code in latch_,
 * which the program polls through ReadHandler; its port writes pass through PortWrite to WritePort
 * and on to the chips. The static bus handlers reach the board through instance_, and reads give
 * 0xFF without one.
 */
#include "drivers/banpresto/macross2_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "banpresto";
constexpr const char* kSubtypes[] = {"macross2"};

constexpr int kOpnMix = 1472;
constexpr int kSsgMix = -3;
constexpr int kPcmMix = 128;

const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "macross2",
        {"SUPER SPACEFORTRESS MACROSS II", "CHOU-JIKUU YOUSAI MACROSS II"},
        {{"code", "program code"}, {"pcm1", "PCM data for MSM6295 #0"}, {"pcm2", "PCM data for MSM6295 #1"}},
        {
            {"opn_mix", kOpnMix, "YM2203 mixing level"},
            {"ssg_mix", kSsgMix, "YM2203(SSG) mixing level"},
            {"pcm1_mix", kPcmMix, "MSM6295 #0 mixing level"},
            {"pcm2_mix", kPcmMix, "MSM6295 #1 mixing level"},
        },
    },
    {},
};

// In interrupt mode 0 the Z80 executes this byte as RST 38h; mode 1 ignores it.
constexpr int kVectorFF = 0xFF;
constexpr uint32_t kBankSize = 0x4000;

}  // namespace

SS_BOARD_FACTORY(Macross2Driver, kTag, kSubtypes, kRecords);

Macross2Driver::Macross2Driver() : ssBoardDriver(kCpuClock) {
  opn_ = Own(ssYM2203::Create(kBoardFmTimerA, kBoardFmTimerB, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()));
  oki1_ = Own(new ssMSM6295());
  oki2_ = Own(new ssMSM6295());
  oki1_->SetRomMask(0xFFFF);
  oki2_->SetRomMask(0xFFFF);
}

bool Macross2Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssSettings& settings = task.GetSettings();
  ssBoardDescribe(task.GetDriverInfo(), "MACROSS II", driver_cpu::kZ80, driver_cpu::kNone, "YM2203", "MSM6295 x2");
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", kOpnMix);
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", kSsgMix);
  const int pcm1_mix = ssBoardOptionOr(config, "pcm1_mix", kPcmMix);
  const int pcm2_mix = ssBoardOptionOr(config, "pcm2_mix", kPcmMix);
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2203_gain_fm", settings.romeo_ym2203_gain_fm);

  const ssBoardRegion regions[] = {
      {"code", code_, sizeof(code_), false},
      {"pcm1", pcm1_, sizeof(pcm1_), false},
      {"pcm2", pcm2_, sizeof(pcm2_), false},
  };
  // A missing or short PCM item only leaves a warning. Loading fails, for example, when the
  // archive cannot be opened or the listed code items all gave nothing, and the processor is then
  // not set up.
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  vector_ = kVectorFF;
  cpu_.Init(&z80_info, &Macross2Driver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, 0x7FFF, code_);
  // Bank 2 starts at 2 * 0x4000 = 0x8000 in code_, so the window at first continues the fixed ROM
  // below it without a gap.
  SelectBank(2);
  cpumem_install_read(kUnmappedRead, kUnmappedRead, &Macross2Driver::ReadHandler);
  cpumem_map_ram(0xC000, 0xDFFF, ram_);
  cpumem_install_write(0xE000, 0xF000, &Macross2Driver::WriteHandler);
  cpumem_install_read(kLatchAddress, kLatchAddress, &Macross2Driver::ReadHandler);
  cpumem_set_port_read(&Macross2Driver::PortRead);
  cpumem_set_port_write(&Macross2Driver::PortWrite);
  StartCpu();

  opn_->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
  opn_->SetIrqTarget(this, kBoardFmIrqRelease);
  opn_->SetVolume(0, 0, opn_mix);
  opn_->SetVolume(1, 0, opn_mix);
  opn_->SetPartVolume(1, ssg_mix);
  opn_->SetRealChipFmGain(gain_fm);
  task.AddChip(opn_);

  task.StartChip(oki1_, pcm1_mix, kOkiRate, pcm1_, sizeof(pcm1_));
  task.StartChip(oki2_, pcm2_mix, kOkiRate, pcm2_, sizeof(pcm2_));
  return true;
}

void Macross2Driver::OnTimer(int id) {
  ssBoardFmInterruptRelay(cpu_, id);  // the OPN's timer hooks do nothing
}

// The program starts again from its reset vector for codes below 0x80, with
// RAM, banks and chips as they are.
bool Macross2Driver::Play(int code) {
  // Negative codes restart the program too.
  if (code < kResetBelow) cpu_.Reset();
  // The full code is kept, but ReadHandler hands out the low byte: 0x105 reads as 0x05, yet does
  // not restart the program.
  latch_ = static_cast<uint32_t>(code);
  return true;
}

bool Macross2Driver::Stop() { return Play(0); }

// Masking to three bits keeps the window inside code_: bank 7 starts at 0x1C000 and ends below
// 0x20000, within the 0x30000 bytes. Value 0x0B selects bank 3 at 0xC000.
void Macross2Driver::SelectBank(uint8_t value) {
  const uint8_t* bank = code_ + (value & 7) * kBankSize;
  cpumem_map_rom(0x8000, 0xBFFF, bank);
}

// Port bit 2 picks the chip; the bank covers all 128 phrases.
void Macross2Driver::WritePort(uint8_t port, uint8_t value) {
  // Each write is remembered, since PortRead answers ports without a chip from this array.
  ports_[port] = value;
  switch (port) {
    case 0x00:
    case 0x01:
      opn_->Write(port, value);
      break;
    case 0x80:
      oki1_->Write(0, value);
      break;
    case 0x88:
      oki2_->Write(0, value);
      break;
    default:
      if (port >= 0x90 && port <= 0x97) {
        // Ports 0x90-0x93 reach the first chip, 0x94-0x97 the second.
        const bool second = (port & 4) != 0;
        // The modulo keeps the bank start inside the ROM: value 0x13 gives 0x130000 on the first
        // chip and 0x30000 on the smaller second one.
        const uint32_t modulus = second ? kPcm2Size : kPcm1Size;
        (second ? oki2_ : oki1_)->SetBank(0, 127, (uint32_t(value) * 0x10000u) % modulus);
      }
      break;
  }
}

uint32_t Macross2Driver::ReadHandler(uint32_t address) {
  if (!instance_) return 0xFF;
  return (address & 0xFFFF) == kLatchAddress ? (instance_->latch_ & 0xFF) : 0xFF;
}

void Macross2Driver::WriteHandler(uint32_t address, uint32_t value) {
  if (instance_ && (address & 0xFFFF) == kBankSelect) instance_->SelectBank(static_cast<uint8_t>(value));
}

uint8_t Macross2Driver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  Macross2Driver& d = *instance_;
  const uint8_t p = port & 0xFF;
  switch (p) {
    case 0x00:
    case 0x01:
      return d.opn_->Read(p);
    case 0x80:
      return d.oki1_->ReadStatus();
    case 0x88:
      return d.oki2_->ReadStatus();
    default:
      return d.ports_[p];
  }
}

void Macross2Driver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->WritePort(static_cast<uint8_t>(port), value);
}

int Macross2Driver::AcknowledgeIrq(int line) {
  // AcknowledgeHold clears a line in the HOLD state; one that is merely asserted stays up until
  // its source releases it.
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, instance_->vector_) : kVectorFF;
}
