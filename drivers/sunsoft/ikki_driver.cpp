#include "drivers/sunsoft/ikki_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/sn76496.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "sunsoft";
constexpr const char* kSubtypes[] = {"ikki", "guiness", "pettanp"};
constexpr int kPsgMix = 192;

const ssDriverTypeRecord kRecords[] = {
    {kTag, "ikki", {"IKKI", "FARMERS REBELLION"}, {{"code", "program code"}},
     {{"ssg1_mix", kPsgMix, "SN76489 #1 mixing level"}, {"ssg2_mix", kPsgMix, "SN76489 #2 mixing level"}}},
    {kTag, "guiness", {"THE GUINESS", "STRENGTH & SKILL"}, {{"code", "program code"}},
     {{"ssg1_mix", kPsgMix, "SN76489 #1 mixing level"}, {"ssg2_mix", kPsgMix, "SN76489 #2 mixing level"}}},
    {kTag, "pettanp", {"PETTANPYUU", "BANBAM"}, {{"code", "program code"}},
     {{"ssg1_mix", kPsgMix, "SN76489 #1 mixing level"}, {"ssg2_mix", kPsgMix, "SN76489 #2 mixing level"}}},
    {},
};

constexpr uint8_t kIkkiTable[][3] = {
    {0x00, 0x00, 0x00}, {0x01, 0x06, 0x0D}, {0x02, 0x06, 0x0D}, {0x06, 0x06, 0x0D}, {0x07, 0x07, 0x0D},
    {0x0B, 0x08, 0x0F}, {0x0C, 0x05, 0x0E}, {0x0D, 0x07, 0x0E}, {0x0E, 0x06, 0x0F},
};
constexpr uint8_t kGuinessTable[][3] = {
    {0x00, 0x00, 0x00}, {0x01, 0x06, 0x0F}, {0x02, 0x06, 0x0F}, {0x03, 0x06, 0x0F},
    {0x06, 0x06, 0x0F}, {0x07, 0x06, 0x0F}, {0x08, 0x06, 0x0F}, {0x0E, 0x06, 0x0F},
};
constexpr uint8_t kPettanpTable[][3] = {
    {0x00, 0x00, 0x00}, {0x01, 0x06, 0x0F}, {0x02, 0x06, 0x0F}, {0x03, 0x06, 0x0F},
    {0x06, 0x06, 0x0F}, {0x07, 0x06, 0x0F}, {0x08, 0x06, 0x0F}, {0x0B, 0x02, 0x0F},
    {0x0C, 0x06, 0x0F}, {0x0D, 0x02, 0x0F}, {0x0F, 0x06, 0x0F},
};

// What differs between the three boards.
struct Board {
  const char* title;
  uint16_t program_end;  // the program is fetched and read from 0 up to here
  uint16_t ram_start, ram_end;  // RAM mapped straight (none when start > end)
  uint16_t handler_start;       // the handlers run from here to 0xDFFF
  IkkiDriver::Requests requests;
  int psg2_scale;  // the second chip's level, times the option
};
constexpr Board kBoards[] = {
    {"IKKI", 0x1FFF, 1, 0, 0xC000, {0xCEAD, 3, kIkkiTable, int(std::size(kIkkiTable)), 0xCEB0}, 1},
    {"THE GUINESS", 0x5FFF, 0xC800, 0xCFFF, 0xD000,
     {0xCEC2, 1, kGuinessTable, int(std::size(kGuinessTable)), 0xCEA0}, 2},
    {"PETTANPYU", 0x5FFF, 1, 0, 0xC000, {0xCEAD, 3, kPettanpTable, int(std::size(kPettanpTable)), 0xCEB0}, 2},
};

constexpr uint32_t kPsgClocks[2] = {2000000, 4000000};
// Written by the main processor at these addresses, the program reads the
// value one up.
constexpr uint16_t kBumped[] = {0xC800, 0xC801, 0xC810};

}  // namespace

SS_BOARD_FACTORY_INDEXED(IkkiDriver, kTag, kSubtypes, kRecords, 0);

IkkiDriver::IkkiDriver(int variant) : ssBoardDriver(kCpuClock), variant_(variant) {
  for (ssSN76496*& psg : psg_) psg = Own(new ssSN76496(ssSN76496::kSN76489));
  tick_ = OwnTimer(kTickTimerId, kTickPeriod);
}

bool IkkiDriver::Open(ssIfDriverConfig* config) {
  // The levels go by the names the driver list gives them.
  const int mixes[2] = {ssBoardOptionOr(config, "ssg1_mix", kPsgMix),
                        ssBoardOptionOr(config, "ssg2_mix", kPsgMix)};
  const Board& board = kBoards[variant_];
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), board.title, driver_cpu::kZ80, driver_cpu::kNone, "SN76489 x2");
  const ssBoardRegion regions[] = {{"code", program_, sizeof(program_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&z80_info, &IkkiDriver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, board.program_end, program_);
  if (board.ram_start <= board.ram_end) {
    cpumem_map_ram(board.ram_start, board.ram_end, ram_ + board.ram_start);
  }
  cpumem_install_read(board.handler_start, 0xDFFF, &IkkiDriver::HandlerRead);
  cpumem_install_write(board.handler_start, 0xDFFF, &IkkiDriver::HandlerWrite);
  requests_ = board.requests;
  StartCpu();

  for (int i = 0; i < 2; ++i) {
    task.StartChip(psg_[i], i == 0 ? mixes[0] : mixes[1] * board.psg2_scale, kPsgClocks[i]);
  }
  cpu_.Execute(kBootCycles);
  if (variant_ == kIkki) std::memset(ram_ + 0xCEAD, 0, 3);
  return true;
}

void IkkiDriver::OnTimer(int id) {
  if (id == kTickTimerId) cpu_.PulseLine(0);
}

bool IkkiDriver::Play(int code) {
  const Requests& r = requests_;
  const unsigned c = static_cast<unsigned>(code);
  if (c < unsigned(r.entries))
    std::memcpy(ram_ + r.address, r.table[c], size_t(r.length));
  else if (c < unsigned(r.entries + kFlagCodes))
    ram_[r.flags + (c - unsigned(r.entries))] = kFlagRaised;
  return true;
}

bool IkkiDriver::Stop() { return Play(0); }

// At the wait address the program counter tells the program's two loops
// apart: the one at 013Ah idles until the next slice, the one at 003Ch is
// told that the main processor is ready.
uint8_t IkkiDriver::ReadWait() {
  const int64_t pc = cpu_.GetRegister(1);
  if (pc == kReadyPc) return 1;
  if (pc == kWaitPc) {
    cpu_.EndSlice();
    return 0;
  }
  return ram_[kWaitAddress];
}

uint32_t IkkiDriver::HandlerRead(uint32_t address) {
  if (!instance_) return 0xFF;
  const uint16_t a = static_cast<uint16_t>(address);
  return a == kWaitAddress ? instance_->ReadWait() : instance_->ram_[a];
}

void IkkiDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t v = static_cast<uint8_t>(value);
  if (a == 0xD801 || a == 0xD802) {
    instance_->psg_[a - 0xD801]->Write(v);
    return;
  }
  for (uint16_t bumped : kBumped)
    if (a == bumped) {
      instance_->ram_[a] = static_cast<uint8_t>(v + 1);
      return;
    }
  instance_->ram_[a] = v;
}

// The acknowledge leaves the line as it is (the timer's pulse already
// dropped it).
int IkkiDriver::AcknowledgeIrq(int) { return 0; }
