/*
 * Runs a 6809 sound program with a YM2151 and a C140 for three board variants, which differ here
 * in title, subtype and C140 type. Open loads the code and PCM data, builds the map, starts the
 * chips and takes the program through a short boot sequence of RAM writes and CPU runs. Play turns
 * a code into a request address and stores the low byte and a mark there for the program to pick
 * up. Interrupts come from a periodic FIRQ pulse, not from the YM2151.
 */
#include "drivers/namco/system2_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/namco/namco_opm.h"
#include "sound/chips/c140.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "namco";
constexpr const char* kSubtypes[] = {"system2", "system21", "system21b"};  // variants 1-3

constexpr int kOpmMix = 384;
constexpr int kPcmMix = 256;

#define NAMCO_S2_FILES {{"code", "program code"}, {"pcm", "PCM data"}}
// The default 28928 is 0x7100, the same address as kDefaultRequest, which applies when there is no
// configuration.
#define NAMCO_S2_OPTIONS                                                                 \
  {"opm_mix", kOpmMix, "YM2151 mixing level"}, {"pcm_mix", kPcmMix, "C140 mixing level"}, \
      {"codeaddr", 28928, "request code address", {"0x7100, 0x7110, 0x7111"}}, {"stop", 0, "stop code"}

const ssDriverTypeRecord kRecords[] = {
    {kTag, "system2", {"NAMCO SYSTEM-2"}, NAMCO_S2_FILES,
     {NAMCO_S2_OPTIONS, {"fortrax", 0, "if non-zero, for FOURTRAX"}}},
    {kTag, "system21", {"NAMCO SYSTEM-21"}, NAMCO_S2_FILES, {NAMCO_S2_OPTIONS}},
    {kTag, "system21b", {"NAMCO SYSTEM-21 (B-Type)"}, NAMCO_S2_FILES, {NAMCO_S2_OPTIONS}},
    {},
};

#undef NAMCO_S2_OPTIONS
#undef NAMCO_S2_FILES

// Indexed by variant, as is kPcmTypes below. Variants start at 1, so entry 0 is a filler that
// keeps the index direct.
constexpr const char* kTitles[] = {"", "NAMCO SYSTEM2", "NAMCO SYSTEM21", "NAMCO SYSTEM21B"};
constexpr int kPcmTypes[] = {0, ssC140::kC140Linear19, ssC140::kC140Linear20, ssC140::kC140Swapped};

// Offsets from the request address of the two request bytes, by the code's
// bits 8 and up (0 to 4), and the value left at 0x7FF9 (-1: untouched).
struct RequestSlot {
  int offset;
  int bank_flag;
};
// With the default request address 0x7100, code 0x0105 uses entry 1: 0x80 goes to 0x7FF9, 0x05 to
// 0x7200 and the mark to 0x7201. Entries 0 and 1 share an offset and differ in the flag alone;
// code 0x0205 uses entry 2 and writes at 0x7100, leaving the flag as it was.
constexpr RequestSlot kSlots[] = {{0x100, 0x00}, {0x100, 0x80}, {0x000, -1}, {0x200, -1}, {0x300, -1}};

}  // namespace

SS_BOARD_FACTORY_INDEXED(System2Driver, kTag, kSubtypes, kRecords, 1);

System2Driver::System2Driver(int variant) : ssBoardDriver(kCpuClock), variant_(variant) {
  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()));
}

bool System2Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), kTitles[variant_], driver_cpu::kM6809, driver_cpu::kNone, "YM2151", "C140");
  // Open reads "fourtrax" (default on) although the record lists "fortrax".
  int fourtrax = 1, opm_mix = kOpmMix, pcm_mix = kPcmMix;
  if (config) {
    request_ = config->GetOption("codeaddr", request_);
    stop_code_ = config->GetOption("stop", stop_code_);
    fourtrax = config->GetOption("fourtrax", fourtrax);
    opm_mix = config->GetOption("opm_mix", opm_mix);
    pcm_mix = config->GetOption("pcm_mix", pcm_mix);
  }
  const ssBoardRegion regions[] = {{"code", code_, sizeof(code_), false}, {"pcm", pcm_rom_, sizeof(pcm_rom_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.ForgetLines();
  cpu_.InitWithAck(&m6809_info, &System2Driver::Acknowledge);
  cpumem_set_bus16_be();
  MapBank(0);
  cpumem_map_ram(0x7000, 0x9FFF, memory_ + 0x7000);
  cpumem_map_rom(0xC000, 0xFFFF, code_);
  // The handlers look at address bit 0 alone, so the chip's two ports repeat through the whole 4
  // KB window: 0x4002 acts as 0x4000.
  cpumem_install_read(0x4000, 0x4FFF, &System2Driver::OpmRead);
  cpumem_install_write(0x4000, 0x4FFF, &System2Driver::OpmWrite);
  cpumem_install_read(0x5000, 0x6FFF, &System2Driver::PcmRead);
  cpumem_install_write(0x5000, 0x6FFF, &System2Driver::PcmWrite);
  cpumem_install_write(0xC000, 0xC001, &System2Driver::BankWrite);
  StartCpu();

  timer_ = OwnTimer(kFirqTimerId, kFirqPeriod);

  // No release id is passed, in keeping with OnTimer, which moves no CPU line for the YM2151's
  // timers.
  NamcoOpmStart(opm_, this, config, -1, opm_mix);
  pcm_ = Own(new ssC140(kPcmTypes[variant_]));
  task.StartChip(pcm_, pcm_mix, kPcmRate, pcm_rom_, sizeof(pcm_rom_));

  if (fourtrax) memory_[0x75FF] = 0x65;
  memory_[0x703A] = 0xA6;
  // The program runs here after pcm_ has been created, since PcmWrite drops writes while that
  // pointer is null. The order of stores and runs matters: the program gets 4096 cycles, about 1.3
  // ms, with 0xA6 at 0x703A, then as many again with 0xA6 at 0x77FD, before that byte changes to
  // 0x6A.
  cpu_.Execute(kBootCycles);
  memory_[0x77FD] = 0xA6;
  cpu_.Execute(kBootCycles);
  memory_[0x77FD] = 0x6A;
  return true;
}

void System2Driver::MapBank(int bank) {
  // Sixteen banks give a mask of 15, so the four bits BankWrite extracts can reach the whole code
  // region.
  bank_ = bank & (kCodeSize / kBankSize - 1);
  const uint8_t* base = code_ + kBankSize * bank_;
  cpumem_map_rom(0x0000, 0x3FFF, base);
}

void System2Driver::OnTimer(int id) {
  switch (id) {
    case kBoardFmTimerA:
      opm_->OnTimerA();
      break;
    case kBoardFmTimerB:
      opm_->OnTimerB();
      break;
    case kFirqTimerId:
      // A pulse with no cycles run between its two edges; Acknowledge later answers through the
      // same remembered-line mechanism.
      cpu_.SetRememberedLine(M6809_FIRQ_LINE, CPU_LINE_ASSERT);
      cpu_.SetRememberedLine(M6809_FIRQ_LINE, CPU_LINE_CLEAR);
      break;
    default:
      break;
  }
}

void System2Driver::Store(int64_t address, uint8_t value) {
  if (address >= 0 && address < kMemorySize) memory_[address] = value;
}

bool System2Driver::Play(int code) {
  const unsigned slot = static_cast<unsigned>(code) >> 8;
  // The unsigned shift turns a negative code into a huge slot number, so negative codes and those
  // from 0x500 up are ignored yet still report success.
  if (slot >= std::size(kSlots)) return true;
  const RequestSlot& s = kSlots[slot];
  if (s.bank_flag >= 0) memory_[kBankFlag] = static_cast<uint8_t>(s.bank_flag);
  // Computed in 64 bits because the configured address can be any int, and adding the offset could
  // overflow one. Store then drops whatever falls outside memory.
  const int64_t at = static_cast<int64_t>(request_) + s.offset;
  Store(at, static_cast<uint8_t>(code));
  Store(at + 1, kRequestMark);
  return true;
}

// The stop code follows the same slot rules as a song. The default 0 clears the flag at 0x7FF9 and
// writes 0 and the mark at the slot's address.
bool System2Driver::Stop() { return Play(stop_code_); }

uint32_t System2Driver::OpmRead(uint32_t address) {
  return instance_ ? instance_->opm_->Read(static_cast<int>(address & 1)) : 0;
}

void System2Driver::OpmWrite(uint32_t address, uint32_t value) {
  if (instance_) instance_->opm_->Write(static_cast<int>(address & 1), static_cast<int>(value & 0xFF));
}

uint32_t System2Driver::PcmRead(uint32_t address) {
  // The C140 is addressed from the start of its window: 0x5123 reads chip offset 0x123.
  return instance_ && instance_->pcm_ ? instance_->pcm_->Read((address & 0xFFFF) - 0x5000) : 0;
}

void System2Driver::PcmWrite(uint32_t address, uint32_t value) {
  if (instance_ && instance_->pcm_) instance_->pcm_->Write((address & 0xFFFF) - 0x5000, static_cast<uint8_t>(value));
}

void System2Driver::BankWrite(uint32_t, uint32_t value) {
  if (instance_) instance_->MapBank(static_cast<int>((value >> 4) & 0x0F));
}

int System2Driver::Acknowledge(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeRemembered(line, 0) : 0;
}
