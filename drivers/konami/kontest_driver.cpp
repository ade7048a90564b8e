#include "drivers/konami/kontest_driver.h"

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
constexpr const char* kSubtypes[] = {"kontest"};
constexpr int kPsgMix = 128;

const ssDriverTypeRecord kRecords[] = {
    {kTag, "kontest", {"KONAMI TEST BOARD"}, {{"code", "program code"}}, {{"sn_mix", kPsgMix, "SN76496 mixing level"}}},
    {},
};

// The NMI entry: CALL 3000h / RETN.
constexpr uint8_t kNmiEntry[] = {0xCD, 0x00, 0x30, 0xED, 0x45};
constexpr uint16_t kNmiAddress = 0x0066;
// Attenuation 15 on the four channels.
constexpr uint8_t kSilence[] = {0x9F, 0xBF, 0xDF, 0xFF};

}  // namespace

SS_BOARD_FACTORY(KonamiTestDriver, kTag, kSubtypes, kRecords);

KonamiTestDriver::KonamiTestDriver() : ssBoardDriver(kCpuClock) {
  psg_[0] = Own(new ssSN76496(2));
  psg_[1] = Own(new ssSN76496(2));
  frame_ = OwnTimer(kFrameId, kFramePeriod);
}

bool KonamiTestDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "KONAMI TEST", driver_cpu::kZ80, driver_cpu::kNone, "SN76489A x2");
  const int sn_mix = ssBoardOptionOr(config, "sn_mix", kPsgMix);
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&z80_info, &KonamiTestDriver::AcknowledgeIrq);
  using Row = Z80MapRow;
  const Row rows[] = {
      {0x0000, 0x7FFF, Row::kRom, image_},
      {0xE000, 0xFFFF, Row::kData, image_ + 0xE000},
  };
  MapZ80(rows, std::size(rows), &KonamiTestDriver::PortRead, &KonamiTestDriver::PortWrite);
  StartCpu();
  ssKonamiClearLines(cpu_);

  for (ssSN76496* psg : psg_) {
    psg->Init(kPsgClock, task.GetSettings().effective_sampling_rate());
    ssKonamiAddChip(psg, sn_mix);
  }
  pace_ = OwnTimer(kPaceId, 8.0 / task.GetSettings().effective_sampling_rate());
  // The stub goes in after the regions are loaded, since the load could overwrite it. It fills
  // 0x0066 to 0x006A, starting at the Z80's fixed NMI address.
  std::copy(std::begin(kNmiEntry), std::end(kNmiEntry), image_ + kNmiAddress);
  return true;
}

void KonamiTestDriver::OnTimer(int id) {
  if (id == kFrameId) cpu_.PulseLine(0);
}

bool KonamiTestDriver::Play(int) {
  cpu_.Reset();
  // 3000 cycles are 1 ms at 3 MHz, which gives the code at the reset address its turn before the
  // NMI breaks in.
  cpu_.Execute(kStartCycles);
  psg_[0]->WriteStereo(0xF0);  // a side each
  psg_[1]->WriteStereo(0x0F);
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

bool KonamiTestDriver::Stop() {
  // A chip holds its last tone until it is written again, so the channels are muted here as well
  // as resetting the CPU.
  for (ssSN76496* psg : psg_)
    for (uint8_t b : kSilence) psg->Write(b);
  cpu_.Reset();
  return true;
}

uint8_t KonamiTestDriver::PortRead(uint16_t) { return 0xFF; }

void KonamiTestDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  // The Z80 puts a register on the upper half of the port address, so the low byte alone selects
  // the chip.
  const uint8_t p = static_cast<uint8_t>(port);
  if (p == 0) instance_->psg_[0]->Write(value);
  if (p == 4) instance_->psg_[1]->Write(value);
}

int KonamiTestDriver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, 0xFF) : 0xFF;
}
