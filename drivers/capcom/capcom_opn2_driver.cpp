/*
 * Drives three related boards, each a Z80 with two YM2203, from one table of clocks, addresses and
 * stop codes. The variant chosen at creation picks the table row, and Open builds the memory map
 * around that row's chip window. A 240 Hz timer raises the interrupt line, which AcknowledgeIrq
 * lowers again when the processor takes it. Play and Stop just store a byte in the latch, a cell
 * of the 64 KB image that the program reads like any other memory.
 */
#include "drivers/capcom/capcom_opn2_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "capcom";
// Variant numbers are the index + 1.
constexpr const char* kSubtypes[] = {"opn2", "sidearms", "commando"};

constexpr int kOpnMix = 96;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "opn2",
     {"GHOSTS'N GOBLINS", "GUN SMOKE", "etc..."},
     {{"code", "program code"}},
     {{"opn_mix", kOpnMix, "YM2203 mixing level"}, {"stop", 0, "stop code"}}},
    {kTag, "sidearms", {"SIDE ARMS"}, {{"code", "program code"}}, {{"opn_mix", kOpnMix, "YM2203 mixing level"}}},
    {kTag, "commando", {"COMMANDO"}, {{"code", "program code"}}, {{"opn_mix", kOpnMix, "YM2203 mixing level"}}},
    {},
};

// Each row gives title, processor clock, YM2203 clock, first and last address of the chip window,
// latch address and stop code. The rows must stay in the order of kSubtypes, since the variant
// number indexes both.
constexpr CapcomDriver::Board kBoards[] = {
    {"CAPCOM OPN2", 3000000.0, 1500000, 0xE000, 0xEFFF, 0xC800, 0},
    {"SIDEARMS", 4000000.0, 4000000, 0xF000, 0xFFFF, 0xD000, 0},
    {"COMMANDO", 3000000.0, 1500000, 0x8000, 0x80FF, 0x6000, 0x2D},
};

// Timer ids of the two YM2203s; their hooks raise nothing on these boards.
constexpr int kOpn1TimerA = 1;
constexpr int kOpn1TimerB = 2;
constexpr int kOpn2TimerA = 3;
constexpr int kOpn2TimerB = 4;
constexpr int kVectorFF = 0xFF;

}  // namespace

SS_BOARD_FACTORY_INDEXED(CapcomDriver, kTag, kSubtypes, kRecords, 1);

// The base gets a clock of 0 because the real one depends on the variant; Update takes it from the
// board's row instead.
CapcomDriver::CapcomDriver(int variant) : ssBoardDriver(0.0), variant_(variant) {
  opn_[0] = Own(ssYM2203::Create(kOpn1TimerA, kOpn1TimerB, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()));
  opn_[1] = Own(ssYM2203::Create(kOpn2TimerA, kOpn2TimerB, 2, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()));
  timer_ = OwnTimer(kIrqTimerId, 1.0 / 240.0);
}

// Variants count from 1: variant 3, "commando", is kBoards[2].
const CapcomDriver::Board& CapcomDriver::GetBoard() const { return kBoards[variant_ - 1]; }

bool CapcomDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssSettings& settings = task.GetSettings();
  ssDriverInfo* info = task.GetDriverInfo();
  if (info) {
    info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);
    info->SetChipNames("YM2203 x2", "", "");
  }
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2203_gain_fm", settings.romeo_ym2203_gain_fm);
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", kOpnMix);

  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), true}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  const Board& board = GetBoard();
  stop_code_ = board.stop_code;
  // Just the opn2 variant lets the title override the stop code; the other two keep the one in the
  // table.
  if (variant_ == kOpn2) stop_code_ = ssBoardOptionOr(config, "stop", stop_code_);
  // The latch lies inside the loaded image, so a byte the load left there would look like a sound
  // code once the program runs.
  image_[board.latch] = 0;

  cpu_.Init(&z80_info, &CapcomDriver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  cpumem_map_fetch(0x0000, 0xFFFF, image_);
  // Memory is mapped on both sides of the window, leaving the window to the handlers. For opn2
  // that is 0x0000-0xDFFF and 0xF000-0xFFFF.
  if (board.window_start > 0) {
    cpumem_map_ram(0x0000, board.window_start - 1u, image_);
  }
  // The sidearms window ends at 0xFFFF, so nothing lies above it; without this test the range
  // would start at 0x10000, past the bus and the image.
  if (board.window_end < 0xFFFF) {
    cpumem_map_ram(board.window_end + 1u, 0xFFFF, image_ + board.window_end + 1);
  }
  cpumem_install_read(board.window_start, board.window_end, &CapcomDriver::WindowRead);
  cpumem_install_write(board.window_start, board.window_end, &CapcomDriver::WindowWrite);
  if (info) info->SetTitle(board.title);
  cpumem_set_port_read(&CapcomDriver::PortRead);
  cpumem_set_port_write(&CapcomDriver::PortWrite);
  StartCpu();

  for (ssYM2203* opn : opn_) {
    opn->Init(board.opn_clock, task.GetSettings().effective_sampling_rate());
    opn->SetVolume(0, 0, opn_mix);
    opn->SetVolume(1, 0, opn_mix);
    opn->SetRealChipFmGain(gain_fm);
    task.AddChip(opn);
  }
  return true;
}

void CapcomDriver::Update(double step_seconds, double) {
  // A step of 1/240 s at 3 MHz runs 12500 cycles.
  cpu_.Execute(static_cast<int>(step_seconds * GetBoard().cpu_clock));
}

void CapcomDriver::OnTimer(int id) {
  // Ids 1-4 are the YM2203 timers, which raise nothing here.
  if (id == kIrqTimerId) cpu_.SetLine(0, CPU_LINE_ASSERT);
}

bool CapcomDriver::Play(int code) {
  // No interrupt goes with the code. A new code replaces one the program has not read yet.
  image_[GetBoard().latch] = static_cast<uint8_t>(code & 0xFF);
  return true;
}

bool CapcomDriver::Stop() { return Play(stop_code_); }

uint32_t CapcomDriver::WindowRead(uint32_t address) {
  if (!instance_) return 0xFF;
  CapcomDriver& d = *instance_;
  const uint32_t low = address & 0xFF;
  // Bit 1 picks the chip and bit 0 its port: 0xE003 is port 1 of the second YM2203. As just the
  // low byte is tested, the four addresses repeat every 256 bytes of the window, so 0xE100 reaches
  // the first chip again.
  if (low < 4) return d.opn_[low >> 1]->Read(static_cast<int>(address & 1));
  return d.image_[address & 0xFFFF];
}

void CapcomDriver::WindowWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  CapcomDriver& d = *instance_;
  const uint32_t low = address & 0xFF;
  if (low < 4) d.opn_[low >> 1]->Write(static_cast<int>(address & 1), static_cast<int>(value & 0xFF));
  // Chip writes are stored too, though WindowRead answers those four addresses from the chips; the
  // rest of the window works as RAM.
  d.image_[address & 0xFFFF] = static_cast<uint8_t>(value);
}

uint8_t CapcomDriver::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

// Ports are 256 bytes of plain memory, indexed by the low byte of the port address; they drive no
// chip.
void CapcomDriver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->ports_[port & 0xFF] = value;
}

// The 240 Hz request is cleared when the interrupt is taken.
int CapcomDriver::AcknowledgeIrq(int line) {
  if (!instance_) return kVectorFF;
  // OnTimer raises the line but never lowers it; left up, it would interrupt again as soon as the
  // program re-enabled interrupts.
  instance_->cpu_.SetLine(line, CPU_LINE_CLEAR);
  return kVectorFF;
}
