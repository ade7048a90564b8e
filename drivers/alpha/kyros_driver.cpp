/*
 * Serves four Z80 sound boards with one class: Create turns tag and subtype into a variant number,
 * which picks the memory map in kBoards and the chips and timer rates in MakeChips. Play puts a
 * code in the latch; the program fetches it through ReadHandler, or through the PSG's port A by
 * ReadLatch, and clears it by a memory or port write. Open makes the chips before it runs the boot
 * cycles, because PortWrite uses the first PSG unchecked. The static handlers find the driver
 * through instance_.
 */
#include "drivers/alpha/kyros_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/dac.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

// Kyros and Super Stingray are Alpha titles, Jongbou and Meijinsen SNK's;
// one factory answers both tags.
constexpr const char* kAlphaTag = "alpha";
constexpr const char* kSnkTag = "snk";
constexpr const char* kAlphaSubtypes[] = {"sstingry", "kyros"};  // variants 1, 2
constexpr const char* kSnkSubtypes[] = {"jongbou", "meijinsn"};   // variants 3, 4

const ssDriverTypeRecord kRecords[] = {
    {kAlphaTag,
     "kyros",
     {"KYROS NO YAKATA"},
     {{"code", "program code"}},
     {{"opn_mix", 88, "YM2203 mixing level"},
      {"ssg_mix", 120, "YM2203 SSG mixing level"},
      {"psg1_mix", 96, "AY-3-8910 #1 mixing level"},
      {"psg2_mix", 96, "AY-3-8910 #2 mixing level"},
      {"dac_mix", 320, "DAC mixing level"}}},
    {kAlphaTag,
     "sstingry",
     {"SUPER STINGRAY"},
     {{"code", "program code"}},
     {{"opn_mix", 88, "YM2203 mixing level"},
      {"ssg_mix", 120, "YM2203 SSG mixing level"},
      {"psg1_mix", 96, "AY-3-8910 #1 mixing level"},
      {"psg2_mix", 96, "AY-3-8910 #2 mixing level"},
      {"dac_mix", 320, "DAC mixing level"}}},
    {kSnkTag, "jongbou", {"JONGBOU"}, {{"code", "program code"}}, {{"psg_mix", 96, "AY-3-8910 mixing level"}}},
    {kSnkTag,
     "meijinsn",
     {"MEIJINSEN"},
     {{"code", "program code"}},
     {{"psg_mix", 96, "AY-3-8910 mixing level"}, {"dac_mix", 320, "DAC mixing level"}}},
    {},
};

// For a Z80 in interrupt mode 0 this byte is the opcode RST 38h, which leads to the same address
// as mode 1.
constexpr int kVectorFF = 0xFF;
constexpr int kIrqTimerId = 1;
constexpr int kNmiTimerId = 2;
// The YM2203's timers report as id 0, which does nothing.
constexpr int kOpnTimerId = 0;
constexpr int kPsgEngine = 0;

// The map of one variant: the code and RAM ends, and the handler window
// with its latch, clear and DAC addresses (none when `handlers` is 0).
struct Board {
  const char* title;
  const char* chip_names[3];
  // The ends are inclusive. code_end must stay below kCodeSize and the RAM span within ram_'s
  // 0x800 bytes, as MapBoard lays both ranges straight onto those arrays.
  uint16_t code_end;
  uint16_t ram_start;
  uint16_t ram_end;
  uint16_t handlers;
  uint16_t latch, clear, dac;
};
// Indexed by variant, which starts at 1, so row 0 is an empty filler.
constexpr Board kBoards[] = {
    {},
    {"SUPER STINGRAY", {"YM2203", "AY-3-8910 x2", "DAC"}, 0x7FFF, 0x8000, 0x87FF, 0xC000, 0xC100, 0xC102, 0xC104},
    {"KYROS NO YAKATA", {"YM2203", "AY-3-8910 x2", "DAC"}, 0xBFFF, 0xC000, 0xC7FF, 0xE000, 0xE000, 0xE002, 0xE004},
    {"JONGBOU", {"AY-3-8910", "", ""}, 0x7FFF, 0x8000, 0x83FF, 0, 0, 0, 0},
    {"MEIJINSEN", {"AY-3-8910", "DAC", ""}, 0x7FFF, 0x8000, 0x87FF, 0, 0, 0, 0},
};

}  // namespace

void KyrosDriver::Register(ssDriverRegistry& registry) {
  registry.Register(kAlphaTag, &KyrosDriver::Create, kRecords);
  // No records are passed here, since kRecords above already holds the entries of both tags.
  registry.Register(kSnkTag, &KyrosDriver::Create);
}

ssSoundDriver* KyrosDriver::Create(ssIfDriverConfig* config) {
  // The order of the subtype arrays is tied to Variant: "kyros" has index 1 and becomes 2. A
  // negative index, for no match, ends at 0 or below and moves on to the SNK tag, where "meijinsn"
  // becomes 1 + 3 = 4.
  int variant = ssBoardMatchSubtype(config, kAlphaTag, kAlphaSubtypes, std::size(kAlphaSubtypes)) + 1;
  if (variant <= 0) {
    const int snk = ssBoardMatchSubtype(config, kSnkTag, kSnkSubtypes, std::size(kSnkSubtypes));
    if (snk < 0) return nullptr;
    variant = snk + kJongbou;
  }
  return ssCreateDriverOnce(instance_, [&] { return new KyrosDriver(variant); });
}

KyrosDriver::KyrosDriver(int variant) : ssBoardDriver(kCpuClock), variant_(variant) {}

// Static handlers called after this find no driver and fall back to their defaults.
KyrosDriver::~KyrosDriver() { instance_ = nullptr; }

bool KyrosDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const Board& b = kBoards[variant_];
  ssBoardDescribe(task.GetDriverInfo(), b.title, driver_cpu::kZ80, driver_cpu::kNone, b.chip_names[0], b.chip_names[1], b.chip_names[2]);
  const ssBoardRegion regions[] = {{"code", code_, sizeof(code_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&z80_info, &KyrosDriver::AcknowledgeIrq);
  MapBoard();
  StartCpu();
  MakeChips(config);
  // Two million cycles are half a second at 4 MHz.
  cpu_.Execute(kBootCycles);
  return true;
}

void KyrosDriver::MapBoard() {
  const Board& b = kBoards[variant_];
  latch_address_ = b.latch;
  clear_address_ = b.clear;
  dac_address_ = b.dac;
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, b.code_end, code_);
  cpumem_map_ram(b.ram_start, b.ram_end, ram_);
  // Jongbou and Meijinsen have no window and get the latch through the PSG. The window is 4 KB, so
  // the latch, clear and DAC addresses must lie within 0x0FFF of its start, as 0xC104 does for
  // 0xC000.
  if (b.handlers) {
    cpumem_install_read(b.handlers, b.handlers + 0x0FFF, &KyrosDriver::ReadHandler);
    cpumem_install_write(b.handlers, b.handlers + 0x0FFF, &KyrosDriver::WriteHandler);
  }
  cpumem_set_port_read(&KyrosDriver::PortRead);
  cpumem_set_port_write(&KyrosDriver::PortWrite);
}

ssTimer* KyrosDriver::MakeTimer(int id, double period) {
  auto* timer = OwnTimer(id, period);
  return timer;
}

void KyrosDriver::MakeChips(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  // Unlike add_dac, this leaves AddChip to the caller, which lets the one-PSG boards set their
  // port handler before the chip joins the task.
  auto add_psg = [this, &task](int slot, int level) {
    ssAY8910* psg = Own(ssAY8910::Create(ssAY8910::kAY8910, kPsgEngine, slot, task.GetChipSettings()));
    psg->Init(kChipClock, task.GetSettings().effective_sampling_rate(), 0, 0);
    psg->SetVolume(0, 0, level);
    return psg;
  };
  auto add_dac = [this, &task](int level) {
    dac_ = Own(new ssDAC());
    dac_->Init();
    TimeDacWrites(*dac_, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
    dac_->SetVolume(0, 0, level);
    task.AddChip(dac_);
  };
  if (variant_ == kSuperStingray || variant_ == kKyros) {
    timer_[0] = MakeTimer(kIrqTimerId, 1.0 / 120);
    // At 4 MHz the NMI comes every 1000 cycles and the interrupt above about every 33,333.
    timer_[1] = MakeTimer(kNmiTimerId, 1.0 / 4000);
    const int psg1_mix = ssBoardOptionOr(config, "psg1_mix", 96);
    const int psg2_mix = ssBoardOptionOr(config, "psg2_mix", 96);
    const int opn_mix = ssBoardOptionOr(config, "opn_mix", 88);
    const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", 120);
    opn_ = Own(ssYM2203::Create(kOpnTimerId, kOpnTimerId, 1, true, false, SS_ENGINE_SETTING, task.GetChipSettings()));
    opn_->Init(kChipClock, task.GetSettings().effective_sampling_rate());
    opn_->SetVolume(0, 0, opn_mix);
    opn_->SetVolume(1, 0, ssg_mix);
    task.AddChip(opn_);
    psg_[0] = add_psg(1, psg1_mix);
    task.AddChip(psg_[0]);
    psg_[1] = add_psg(2, psg2_mix);
    task.AddChip(psg_[1]);
    add_dac(ssBoardOptionOr(config, "dac_mix", 256));
    return;
  }
  // Jongbou and Meijinsen: one PSG whose port A reads the latch.
  timer_[0] = MakeTimer(kIrqTimerId, variant_ == kJongbou ? 1.0 / 9600 : 1.0 / 8400);
  psg_[0] = add_psg(1, ssBoardOptionOr(config, "psg_mix", 96));
  psg_[0]->SetPortReadHandler(0, &KyrosDriver::ReadLatch);
  task.AddChip(psg_[0]);
  if (variant_ == kMeijinsen) add_dac(ssBoardOptionOr(config, "dac_mix", 320));
}

void KyrosDriver::OnTimer(int id) {
  if (id == kIrqTimerId) {
    cpu_.PulseLine(0);
  } else if (id == kNmiTimerId) {
    cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  }
}

bool KyrosDriver::Play(int code) {
  latch_ = static_cast<uint8_t>(code);
  return true;
}

bool KyrosDriver::Stop() { return Play(kStopCode); }

// Serves the PSG's port A; without a driver it gives 0, the same as a cleared latch.
uint8_t KyrosDriver::ReadLatch() { return instance_ ? instance_->latch_ : 0; }

uint32_t KyrosDriver::ReadHandler(uint32_t address) {
  if (!instance_) return 0;
  return (address & 0xFFFF) == instance_->latch_address_ ? instance_->latch_ : 0;
}

void KyrosDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint32_t a = address & 0xFFFF;
  if (a == instance_->clear_address_) {
    instance_->latch_ = 0;
  } else if (a == instance_->dac_address_ && instance_->dac_) {
    // The byte goes to the DAC as it is; the Equites and Exciting Soccer boards multiply theirs by
    // four first.
    instance_->dac_->WriteOffset8(static_cast<uint8_t>(value));
  }
}

uint8_t KyrosDriver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  const uint8_t p = port & 0xFF;
  // Port 0x00 selects the register that is read here. On the one-PSG boards, choosing port A's
  // register brings in ReadLatch and so the sound code.
  if (p == 0x01 && instance_->psg_[0]) return instance_->psg_[0]->Read();
  // Other ports read back the last byte written to them, or 0 if there was none.
  return instance_->ports_[p];
}

void KyrosDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  KyrosDriver& d = *instance_;
  const uint8_t p = port & 0xFF;
  // The PSGs' data and register ports: 0x00/0x01 register then data, and
  // 0x80/0x81 (0x90/0x91 for the second) the other way round.
  switch (p) {
    // MakeChips gives each variant a first PSG. The second PSG, the DAC and the YM2203 are absent
    // on some boards, which is why the cases below test their pointers.
    case 0x00:
    case 0x01: d.psg_[0]->Write(p & 1, value); break;
    case 0x80: d.psg_[0]->Write(1, value); break;
    case 0x81: d.psg_[0]->Write(0, value); break;
    case 0x90: if (d.psg_[1]) d.psg_[1]->Write(1, value); break;
    case 0x91: if (d.psg_[1]) d.psg_[1]->Write(0, value); break;
    // Answers on each board, and is the way to clear the latch where no handler window is mapped.
    case 0x02: d.latch_ = 0; break;
    case 0x04: if (d.dac_) d.dac_->WriteOffset8(value); break;
    case 0x10:
    case 0x11: if (d.opn_) d.opn_->Write(p & 1, value); break;
    default: break;
  }
  // Reached for handled and unhandled ports alike, so that PortRead can give the byte back.
  d.ports_[p] = value;
}

int KyrosDriver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, kVectorFF) : kVectorFF;
}
