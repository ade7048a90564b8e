/*
 * Runs the YM2151 sound program of three games on two kinds of board. Create turns the configured
 * subtype into a variant, and the constructor makes a mailbox for the Taito variants only; later
 * code tests comm_ to tell the boards apart. Open maps the matching bus, starts the chip and its
 * log, and boots the program. Play then delivers a code through the mailbox or through a latch
 * with an NMI, and on one variant the program switches its own ROM page through the YM2151's
 * output port.
 */
#include "drivers/taito/rainbow_driver.h"

#include <iterator>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/taito/taito_opm.h"
#include "drivers/taito/taito_sound_comm.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTaitoSubtypes[] = {"rainbow", "opwolf"};  // variants 1, 2
constexpr const char* kCapcomSubtypes[] = {"bionicc"};           // variant 3

const ssDriverTypeRecord kRecords[] = {
    {"taito", "rainbow", {"RAINBOW ISLANDS"}, {{"code", "program code"}}, {{"opm_mix", 192, "YM2151 mixing level"}}},
    {"taito", "opwolf", {"OPERATION WOLF"}, {{"code", "program code"}}, {{"opm_mix", 192, "YM2151 mixing level"}}},
    {"capcom",
     "bionicc",
     {"BIONIC COMMANDO", "TOP SECRET"},
     {{"code", "program code"}},
     {{"opm_mix", 192, "YM2151 mixing level"}}},
    {},
};

constexpr int kOpmMix = 192;
// Variants start at 1, so entry 0 only fills the gap.
constexpr const char* kTitles[] = {"", "RAINBOW ISLANDS", "OPERATION WOLF", "TOP SECRET"};

}  // namespace


void RainbowIslandsDriver::Register(ssDriverRegistry& registry) {
  registry.Register("taito", &RainbowIslandsDriver::Create, kRecords);
}

void RainbowIslandsDriver::RegisterCapcom(ssDriverRegistry& registry) {
  registry.Register("capcom", &RainbowIslandsDriver::Create, kRecords);
}

ssSoundDriver* RainbowIslandsDriver::Create(ssIfDriverConfig* config) {
  // The match index plus one is the variant: "rainbow" is index 0 and gives 1, "opwolf" gives 2.
  // The Capcom list is asked only if this leaves 0 or less, and its single entry gives 3. With no
  // match in either list, Create returns null and builds nothing.
  int variant = ssBoardMatchSubtype(config, "taito", kTaitoSubtypes, std::size(kTaitoSubtypes)) + 1;
  if (variant <= 0 && ssBoardMatchSubtype(config, "capcom", kCapcomSubtypes, std::size(kCapcomSubtypes)) == 0)
    variant = kBionicc;
  if (variant <= 0) return nullptr;
  return ssCreateDriverOnce(instance_, [&] { return new RainbowIslandsDriver(variant); });
}

RainbowIslandsDriver::RainbowIslandsDriver(int variant) : variant_(variant) {
  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()));
  // A null comm_ marks the Capcom board for OnTimer, Play and the mailbox handlers.
  if (variant_ != kBionicc) comm_ = Own(new TaitoSoundComm(0));
}

RainbowIslandsDriver::~RainbowIslandsDriver() { instance_ = nullptr; }

bool RainbowIslandsDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), kTitles[variant_], driver_cpu::kZ80, driver_cpu::kNone, "YM2151");
  const int opm_mix = ssBoardOptionOr(config, "opm_mix", kOpmMix);

  const ssBoardRegion regions[] = {{"code", program_, sizeof(program_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  vector_ = 0xFF;
  cpu_.Init(&z80_info, &RainbowIslandsDriver::AcknowledgeIrq);
  if (variant_ == kBionicc) {
    cpumem_set_bus16_be();
    cpumem_map_rom(0x0000, 0x7FFF, program_);
    cpumem_map_ram(0xC000, 0xC7FF, ram_);  // the first 2 KB
    // The status is read at 0x8001 only, while writes go to both addresses.
    cpumem_install_read(0x8001, 0x8001, &RainbowIslandsDriver::OpmRead);
    cpumem_install_write(0x8000, 0x8001, &RainbowIslandsDriver::OpmWrite);
    cpumem_install_read(0xA000, 0xA000, &RainbowIslandsDriver::LatchRead);
  } else {
    MapOpmBoard();
    cpumem_install_read(0xA000, 0xA001, &RainbowIslandsDriver::MailboxRead);
    cpumem_install_write(0xA000, 0xA001, &RainbowIslandsDriver::MailboxWrite);
  }
  FinishOpmBoard();

  // The chip and the log must get the same clock, or a logged tune would play back at another
  // pitch.
  const uint32_t clock = variant_ == kBionicc ? kBioniccOpmClock : kOpmClock;
  // Installed before the boot run, so that a page the program selects while booting is mapped at
  // once.
  opm_->SetPortWriteHandler(&RainbowIslandsDriver::SelectPage);
  opm_->SetVolume(0, 0, opm_mix);
  TaitoOpmStart(opm_, this, config, clock);
  s98_ = Own(TaitoOpmOpenLog(config, clock));

  cpu_.Execute(kBootCycles);
  if (comm_) Play(kFirstCode);
  return true;
}

void RainbowIslandsDriver::OnTimer(int id) {
  // On the mailbox boards a timer expiry goes through the relay, which can interrupt the Z80;
  // otherwise it only advances the chip's own timer.
  if (comm_) {
    if (id == kBoardFmTimerA || id == kBoardFmTimerB) vector_ = 0xFF;
    ssBoardFmInterruptRelay(cpu_, opm_, id);
  } else if (id == kBoardFmTimerA) {
    opm_->OnTimerA();  // Top Secret's YM2151 interrupt is not wired here
  } else if (id == kBoardFmTimerB) {
    opm_->OnTimerB();
  }
}

bool RainbowIslandsDriver::Play(int code) {
  if (comm_) {
    comm_->MasterWrite(code, 0);
  } else {
    // The latch is written before the NMI that makes the program read it, and keeps the low byte
    // only: 0x101 arrives as 0x01.
    latch_ = static_cast<uint8_t>(code);
    cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  }
  if (s98_) s98_->Start();
  return true;
}

bool RainbowIslandsDriver::Stop() {
  if (s98_) s98_->Close();
  return Play(0);
}

uint32_t RainbowIslandsDriver::MailboxRead(uint32_t address) {
  // Both addresses are installed for both directions, but a read answers only at 0xA001 and a
  // write counts only at 0xA000. The other address reads 0 or ignores the write.
  if (!instance_ || !instance_->comm_ || (address & 0xFFFF) != 0xA001) return 0;
  return instance_->comm_->SlaveRead();
}

void RainbowIslandsDriver::MailboxWrite(uint32_t address, uint32_t value) {
  if (instance_ && instance_->comm_ && (address & 0xFFFF) == 0xA000)
    instance_->comm_->SlaveSelect(static_cast<uint8_t>(value));
}

uint32_t RainbowIslandsDriver::LatchRead(uint32_t) { return instance_ ? instance_->latch_ : 0; }

void RainbowIslandsDriver::SelectPage(uint8_t data, uint8_t) {
  if (!instance_ || instance_->variant_ != kRainbow) return;
  // The page is in the top two bits: 0x80 selects page 2 and 0xC0 page 3, while 0x00 and 0x40 both
  // end up as page 1. The handler is installed for each variant, so the test above keeps the
  // others from being paged.
  const int page = (data >> 6) & 3;
  instance_->MapPage(page == 0 ? 1 : page);  // page 0 is the fixed half: taken as 1
}
