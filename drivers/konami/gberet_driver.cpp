/*
 * One driver class plays three games, and variant_ decides the memory map, the clocks, the number
 * of chips and the way a request arrives. Two of the games get a tick timer whose counter thins
 * the ticks down to NMIs, and Play posts a flag and a code in their RAM. For Circus Charlie, Play
 * fills a latch and raises an interrupt, and the program reads time from the cycles of the running
 * slice. Update therefore notes the start of each slice before it runs the processor.
 */
#include "drivers/konami/gberet_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/konami/konami_board.h"
#include "sound/chips/sn76496.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
// Variants 1 to 3 in this order.
constexpr const char* kSubtypes[] = {"gberet", "mrgoemon", "circusc"};
constexpr int kPsgMix = 320;
constexpr int kCircusPsgMix = 256;

const ssDriverTypeRecord kRecords[] = {
    {kTag, "gberet", {"GREEN BERET"}, {{"code", "program code"}}, {{"psg_mix", kPsgMix, "SN76489A mixing level"}}},
    {kTag, "mrgoemon", {"MR. GOEMON"}, {{"code", "program code"}}, {{"psg_mix", kPsgMix, "SN76489A mixing level"}}},
    {kTag,
     "circusc",
     {"CIRCUS CHARLIE"},
     {{"code", "program code"}},
     {{"psg1_mix", kCircusPsgMix, "SN76489A #1 mixing level"},
      {"psg2_mix", kCircusPsgMix, "SN76489A #2 mixing level"}}},
    {},
};

// Indexed by variant_, which starts at 1, so entry 0 is a filler.
constexpr const char* kTitles[] = {"", "GREEN BERET", "MR. GOEMON", "CIRCUS CHARLIE"};
// The request a game's sound code polls: a flag, then the code at 0xD81B.
constexpr uint16_t kGreenBeretFlag = 0xD81A;
constexpr uint16_t kMrGoemonFlag = 0xD819;
// Both games use this cell. Play turns such addresses into ram_ indexes by taking off 0xC000:
// 0xD81B becomes 0x181B.
constexpr uint16_t kRequestCode = 0xD81B;
constexpr uint16_t kBankWindow = 0xF800;

}  // namespace

SS_BOARD_FACTORY_INDEXED(GreenBeretDriver, kTag, kSubtypes, kRecords, 1);

// The base class gets a clock of 0.0; Update passes the variant's own clock to RunFor instead.
GreenBeretDriver::GreenBeretDriver(int variant) : ssBoardDriver(0.0), variant_(variant) {
  psg_[0] = Own(new ssSN76496(2));
  // Returning here leaves tick_ null and the tick counters at 0: this variant has no timer NMI.
  if (variant_ == kCircusCharlie) {
    psg_[1] = Own(new ssSN76496(2));
    return;
  }
  tick_counter_ = tick_reload_ = variant_ == kGreenBeret ? 31 : 15;
  tick_ = OwnTimer(kTickId, kTickPeriod);
}

bool GreenBeretDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const bool circus = variant_ == kCircusCharlie;
  ssBoardDescribe(task.GetDriverInfo(), kTitles[variant_], driver_cpu::kZ80, driver_cpu::kNone, circus ? "SN76489A x2" : "SN76489A");
  // Each board reads the levels of the chips it has.
  const int psg_mix = circus ? 0 : ssBoardOptionOr(config, "psg_mix", kPsgMix);
  const int psg1_mix = circus ? ssBoardOptionOr(config, "psg1_mix", kCircusPsgMix) : 0;
  const int psg2_mix = circus ? ssBoardOptionOr(config, "psg2_mix", kCircusPsgMix) : 0;
  const ssBoardRegion regions[] = {{"code", code_, sizeof(code_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  vector_ = 0xFF;
  cpu_.Init(&z80_info, &GreenBeretDriver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  if (circus)
    MapCircus();
  else
    MapGame();
  StartCpu();
  ssKonamiClearLines(cpu_);

  if (circus) {
    psg_[0]->Init(kCircusPsgClock, task.GetSettings().effective_sampling_rate());
    ssKonamiAddChip(psg_[0], psg1_mix);
    psg_[1]->Init(kCircusPsgClock, task.GetSettings().effective_sampling_rate());
    ssKonamiAddChip(psg_[1], psg2_mix);
  } else {
    psg_[0]->Init(kGamePsgClock, task.GetSettings().effective_sampling_rate());
    ssKonamiAddChip(psg_[0], psg_mix);
  }
  // Execute does not go through Update, so the slice start is noted by hand for the timer in
  // CircusRead. The boot run of 61440000 cycles is 20 seconds at kGameClock, all spent before Open
  // returns.
  slice_start_ = cpu_.ElapsedCycles();
  cpu_.Execute(kBootCycles);
  return true;
}

void GreenBeretDriver::MapGame() {
  cpumem_map_rom(0x0000, 0xBFFF, code_);
  cpumem_map_ram(0xC000, 0xDFFF, ram_);
  cpumem_map_ram(0xE000, 0xE03F, ram_ + 0x2000);
  cpumem_install_write(0xE040, 0xE044, &GreenBeretDriver::GameWrite);
  cpumem_install_write(0xF000, 0xF000, &GreenBeretDriver::GameWrite);
  cpumem_install_read(0xF200, 0xF200, &GreenBeretDriver::GameRead);
  cpumem_install_read(0xF400, 0xF400, &GreenBeretDriver::GameRead);
  cpumem_install_write(0xF400, 0xF400, &GreenBeretDriver::GameWrite);
  if (variant_ == kMrGoemon) MapBank(0);
}

void GreenBeretDriver::MapCircus() {
  cpumem_map_rom(0x0000, 0x3FFF, code_);
  cpumem_map_ram(0x4000, 0x43FF, ram_);
  cpumem_install_read(0x6000, 0x8000, &GreenBeretDriver::CircusRead);
  cpumem_install_write(0xA000, 0xA07F, &GreenBeretDriver::CircusWrite);
}

// Mr. Goemon's window 0xF800-0xFFFF onto the code from 0xC000 in 2 KB steps.
void GreenBeretDriver::MapBank(uint8_t value) {
  // The top three bits give 0 to 7. A value of 0x60 gives 3, so the window starts at 0xC000 +
  // 0x1800 = 0xD800; bank 7 starts at 0xF800 and ends with the last byte of code_.
  const uint8_t* window = code_ + 0xC000 + (value >> 5) * 0x800u;
  cpumem_map_rom(kBankWindow, 0xFFFF, window);
}

void GreenBeretDriver::Update(double step_seconds, double) {
  slice_start_ = cpu_.ElapsedCycles();
  cpu_.RunFor(step_seconds, variant_ == kCircusCharlie ? kCircusClock : kGameClock);
}

// The NMI comes on the ticks where the counter is odd before it drops:
// 16 of every 31 on Green Beret (two back to back around the reload), 8 of
// every 15 on Mr. Goemon.
void GreenBeretDriver::OnTimer(int id) {
  if (id != kTickId || variant_ == kCircusCharlie) return;
  // The counter drops on every tick, enabled or not, so switching the NMI off and on does not
  // shift its pattern. With 960 ticks a second this averages about 495 NMIs on Green Beret and 512
  // on Mr. Goemon.
  if ((tick_counter_ & 1) && nmi_enabled_) cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  if (--tick_counter_ <= 0) tick_counter_ = tick_reload_;
}

bool GreenBeretDriver::Play(int code) {
  const uint8_t b = static_cast<uint8_t>(code);
  if (variant_ == kCircusCharlie) {
    // The latch is filled before the interrupt is raised, so the program finds the new code when
    // it reads 0x6000.
    latch_ = b;
    vector_ = 0xFF;
    cpu_.PulseLine(0);
    return true;
  }
  ram_[(variant_ == kGreenBeret ? kGreenBeretFlag : kMrGoemonFlag) - 0xC000] = 1;
  ram_[kRequestCode - 0xC000] = b;
  return true;
}

bool GreenBeretDriver::Stop() { return Play(0); }

uint32_t GreenBeretDriver::GameRead(uint32_t) { return 0; }

void GreenBeretDriver::GameWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  GreenBeretDriver& d = *instance_;
  const uint8_t v = static_cast<uint8_t>(value);
  switch (static_cast<uint16_t>(address)) {
    case 0xE044:
      // Bit 0 gates the NMI in OnTimer. The IRQ bit differs by game: bit 2 on Green Beret, bit 1
      // on Mr. Goemon.
      d.nmi_enabled_ = (v & 1) != 0;
      d.irq_enabled_ = (v & (d.variant_ == kGreenBeret ? 4 : 2)) != 0;
      break;
    case 0xF000:
      if (d.variant_ == kMrGoemon) d.MapBank(v);
      break;
    case 0xF400: d.psg_[0]->Write(v); break;
    default: break;
  }
}

uint32_t GreenBeretDriver::CircusRead(uint32_t address) {
  if (!instance_) return 0xFF;
  GreenBeretDriver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  if (a == 0x6000) return d.latch_;
  // A 4-bit timer that steps every 582.5 cycles of the slice. Multiplying by 4 before the division
  // keeps the half cycle: after 10000 cycles, 40000 / 2330 is 17, which wraps to 1.
  if (a == 0x8000) return static_cast<uint32_t>(((d.cpu_.ElapsedCycles() - d.slice_start_) * 4 / 2330) & 0x0F);
  return 0xFF;
}

void GreenBeretDriver::CircusWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  if (a == 0xA001) instance_->psg_[0]->Write(static_cast<int>(value & 0xFF));
  // The constructor makes psg_[1] for this variant alone, and MapCircus is what installs this
  // handler.
  if (a == 0xA002) instance_->psg_[1]->Write(static_cast<int>(value & 0xFF));
}

int GreenBeretDriver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, instance_->vector_) : 0xFF;
}
