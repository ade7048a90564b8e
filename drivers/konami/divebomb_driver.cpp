/*
 * Runs a game's Z80 sound program on six SN76489As, with a start-up loop and an NMI routine
 * written over the loaded code. Open must load before it patches, and patch before it starts the
 * processor. Play just fills latch_; the loop's next read of the latch port takes the code and
 * empties the latch. Timer ticks arrive separately through OnTimer as NMIs, and port writes reach
 * the chips through WritePort, which Stop also uses.
 */
#include "drivers/konami/divebomb_driver.h"

#include <algorithm>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "drivers/konami/konami_board.h"
#include "sound/chips/sn76496.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
constexpr const char* kSubtypes[] = {"divebomb"};
constexpr int kPsgMix = 100;
constexpr int kSn76489a = 2;
constexpr int kVectorFF = 0xFF;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "divebomb",
     {"Kyuukouka Bakugekitai", "Dive Bomber Squad"},
     {{"code", "program code"}},
     {{"psg_mix", kPsgMix, "SN76489A mixing level"}}},
    {},
};

// Clears the game's work RAM, initialises its sound code and posts request
// 7, then polls the latch and hands each code to the game at 0xE060.
constexpr uint8_t kBootLoop[] = {0xF3, 0xED, 0x56, 0x31, 0xFF, 0xFF, 0xAF, 0x32, 0x00, 0xE0, 0x21, 0x01, 0xE0,
                                 0x11, 0x02, 0xE0, 0x01, 0xFE, 0x1F, 0x36, 0x00, 0xED, 0xB0, 0xCD, 0x93, 0x21,
                                 0x3E, 0x07, 0x32, 0x60, 0xE0, 0xFB, 0xDB, 0x80, 0xB7, 0x20, 0x04, 0xD3, 0x80,
                                 0x18, 0xF7, 0x32, 0x60, 0xE0, 0xAF, 0xD3, 0x80, 0x18, 0xEF};
// The 49 bytes fill 0x0000 to 0x0030, clear of the NMI routine at 0x0066.
static_assert(sizeof(kBootLoop) == 49);
// NMI: the game's sound update with the registers swapped out.
constexpr uint8_t kNmiRoutine[] = {0x08, 0xD9, 0xCD, 0x29, 0x22, 0xD9, 0x08, 0xED, 0x45};
// The silencing bytes of each SN76489A: the three tones and the noise at
// attenuation 15.
constexpr uint8_t kSilence[] = {0x9F, 0xBF, 0xDF, 0xFF};

}  // namespace

SS_BOARD_FACTORY_INDEXED(DiveBombDriver, kTag, kSubtypes, kRecords, 0);

DiveBombDriver::DiveBombDriver(int variant) : ssBoardDriver(kCpuClock), variant_(variant) {
  // The reference lets the loop fill the array slots themselves rather than copies of the
  // pointers.
  for (ssSN76496*& psg : psg_) psg = Own(new ssSN76496(kSn76489a));
  timer_ = OwnTimer(kTimerId, kTimerPeriod);
}

bool DiveBombDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "DIVE BOMBER", driver_cpu::kZ80, driver_cpu::kNone, "SN76489A x6");
  const int psg_mix = ssBoardOptionOr(config, "psg_mix", kPsgMix);
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), true}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&z80_info, &DiveBombDriver::AcknowledgeIrq);
  using Row = Z80MapRow;
  const Row rows[] = {
      {0x0000, 0xFFFF, Row::kFetch, image_},
      {0x0000, 0x7FFF, Row::kRead, image_},
      {0xC000, 0xFFFF, Row::kData, image_ + 0xC000},
  };
  MapZ80(rows, std::size(rows), &DiveBombDriver::PortRead, &DiveBombDriver::PortWrite);
  std::copy(std::begin(kBootLoop), std::end(kBootLoop), image_);
  // A Z80 takes an NMI at the fixed address 0x0066, so the routine has to sit here.
  std::copy(std::begin(kNmiRoutine), std::end(kNmiRoutine), image_ + 0x0066);
  StartCpu();
  ssKonamiClearLines(cpu_);

  for (ssSN76496* psg : psg_) {
    psg->Init(kPsgClock, task.GetSettings().effective_sampling_rate());
    ssKonamiAddChip(psg, psg_mix);
  }
  return true;
}

void DiveBombDriver::OnTimer(int id) {
  if (id == kTimerId) cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

// A single slot: a second code sent before the loop reads the port replaces the first. The low
// byte alone is kept, so 0x100 stores 0, the same as an empty latch.
bool DiveBombDriver::Play(int code) {
  latch_ = static_cast<uint8_t>(code & 0xFF);
  return true;
}

// Resetting the processor does not write to the chips, so they are silenced first, with four bytes
// to each of the six. The program then starts again from the boot loop at address 0.
bool DiveBombDriver::Stop() {
  for (uint8_t port = 0; port < kPsgs; ++port)
    for (uint8_t b : kSilence) WritePort(port, b);
  cpu_.Reset();
  return true;
}

// Ports 0 to 5 are the six chips. Every written byte is also kept in ports_, whose 256 entries
// cover any uint8_t port.
void DiveBombDriver::WritePort(uint8_t port, uint8_t value) {
  ports_[port] = value;
  if (port < kPsgs) psg_[port]->Write(value);
  if (port == kLatchPort) cpu_.EndSlice();
}

// The Z80 also drives the upper half of the port address, so the low byte alone is compared.
// Reading the latch port empties it, which hands a code over once; another port gives back the
// last byte written to it.
uint8_t DiveBombDriver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  const uint8_t p = static_cast<uint8_t>(port);
  if (p != kLatchPort) return instance_->ports_[p];
  const uint8_t code = instance_->latch_;
  instance_->latch_ = 0;
  return code;
}

void DiveBombDriver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->WritePort(static_cast<uint8_t>(port), value);
}

int DiveBombDriver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, kVectorFF) : kVectorFF;
}
