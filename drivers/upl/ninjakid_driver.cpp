/*
 * Emulates a Z80 sound board whose program polls a latch and drives two YM2203 objects and a
 * sample player. Open loads code and PCM, prepares the CPU, converts the PCM in place and attaches
 * the sound objects, without running the program itself. Play only stores the code; the program
 * picks it up through LatchRead. Chip timers come back through OnTimer to the CPU's interrupt
 * line, and the static handlers reach the driver through instance_.
 */
#include "drivers/upl/ninjakid_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/chips/dac.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "upl";
constexpr const char* kSubtypes[] = {"ninjakid2"};
constexpr int kMix = 128;
constexpr int kClassicEngine = 1;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "ninjakid2",
     {"NINJA KID 2"},
     {{"code", "program code"}, {"pcm", "PCM data for SAMPLES"}},
     {{"opn1_mix", kMix, "YM2203 #1 mixing level"},
      {"opn2_mix", kMix, "YM2203 #2 mixing level"},
      {"pcm_mix", kMix, "SAMPLES mixing level"}}},
    {},
};

}  // namespace

SS_BOARD_FACTORY(NinjaKidDriver, kTag, kSubtypes, kRecords);

// The player exists from construction on, so Open and StartSample use samples_ without a null
// test.
NinjaKidDriver::NinjaKidDriver() : UplBoardOf(kCpuClock) { samples_ = Own(new ssSamples(0)); }

bool NinjaKidDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "NINJA KID 2", driver_cpu::kZ80, driver_cpu::kNone, "YM2203 x2", "SAMPLES");
  const int opn_mix[2] = {ssBoardOptionOr(config, "opn1_mix", kMix), ssBoardOptionOr(config, "opn2_mix", kMix)};
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kMix);
  // Only a real chip behind a chip object uses the gain; both take it.
  const int real_gain = ssBoardOptionOr(config, "romeo_ym2203_gain_fm", task.GetSettings().romeo_ym2203_gain_fm);

  const ssBoardRegion regions[] = {
      {"code", code_, sizeof(code_), false},
      {"pcm", reinterpret_cast<uint8_t*>(pcm_), sizeof(pcm_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&z80_info, &NinjaKidDriver::AcknowledgeIrq);
  // Opcodes are fetched from the first 32 KB only; 0x8000-0xBFFF can be read as data but not
  // executed. The rest of code_ above 0xBFFF is not mapped.
  const Z80MapRow rows[] = {
      {0x0000, 0x7FFF, Z80MapRow::kRom, code_},
      {0x8000, 0xBFFF, Z80MapRow::kRead, code_ + 0x8000},
      {0xC000, 0xC7FF, Z80MapRow::kData, ram_},
      {0xE000, 0xEFFF, Z80MapRow::kNone, nullptr, &NinjaKidDriver::LatchRead},
      {0xF000, 0xF000, Z80MapRow::kNone, nullptr, nullptr, &NinjaKidDriver::SampleWrite},
  };
  MapZ80(rows, std::size(rows), &NinjaKidDriver::PortRead, &NinjaKidDriver::PortWrite);
  cpu_.Reset();
  opened_ = true;

  // Must run exactly once after each load: a second pass would take the finished samples for raw
  // bytes.
  ConvertPcm();

  // Both chips report their timers under the same ids.
  for (int k = 0; k < 2; ++k) {
    opn_[k] = Own(ssYM2203::Create(kBoardFmTimerA, kBoardFmTimerB, k + 1, true, false, kClassicEngine,
                                       task.GetChipSettings()));
    opn_[k]->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
    opn_[k]->SetIrqTarget(this, kBoardFmIrqRelease);
    opn_[k]->SetVolume(0, 0, opn_mix[k]);
    opn_[k]->SetRealChipFmGain(real_gain);
    task.AddChip(opn_[k]);
  }
  samples_->Init(task.GetSettings().effective_sampling_rate());
  samples_->SetVolume(0, 0, pcm_mix);
  task.AddChip(samples_);
  return true;
}

// Downward, so that every byte is read before its sample overwrites it.
void NinjaKidDriver::ConvertPcm() {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pcm_);
  // Byte 3 becomes pcm_[3], which covers bytes 6 and 7, both already read at n = 6 and n = 7.
  // Bytes count as unsigned, so 255 becomes 32640, which fits, and 0 stays 0 and can still end a
  // sample.
  for (int n = kSamples - 1; n >= 0; --n) pcm_[n] = static_cast<int16_t>(bytes[n] * 128);
}

void NinjaKidDriver::StartSample(uint8_t number) {
  // Number 2 starts at sample 512. The highest number, 255, starts at 65280, still inside the
  // 65536 samples, and the scan below stops at the end of the array if it meets no zero.
  const int first = number * kSampleStep;
  int end = first;
  while (end < kSamples && pcm_[end] != 0) ++end;
  // A sample that begins with zero has no length, so its number serves as a stop command.
  if (end == first)
    samples_->Stop();
  else
    samples_->Play(pcm_ + first, static_cast<uint32_t>(end - first), kSampleRate, false);
}

// Either chip's release clears the line, even while the other's interrupt
// is still up.
void NinjaKidDriver::OnTimer(int id) {
  ssBoardFmInterruptRelay(cpu_, id);
}

bool NinjaKidDriver::Play(int code) {
  // No interrupt announces the code; it stays in the latch and reads the same until the next Play
  // or Stop.
  latch_ = static_cast<uint8_t>(code);
  return true;
}

bool NinjaKidDriver::Stop() { return Play(0); }

uint32_t NinjaKidDriver::LatchRead(uint32_t address) {
  if (!instance_) return 0xFF;
  // The handler row spans 0xE000-0xEFFF, but the latch answers at its first address alone.
  return static_cast<uint16_t>(address) == 0xE000 ? instance_->latch_ : 0xFF;
}

void NinjaKidDriver::SampleWrite(uint32_t, uint32_t value) {
  if (instance_) instance_->StartSample(static_cast<uint8_t>(value));
}

// Reads give back the last byte written to the port, or 0 before any write, for the chip ports as
// well.
uint8_t NinjaKidDriver::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

void NinjaKidDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  const uint8_t p = static_cast<uint8_t>(port);
  instance_->ports_[p] = value;
  const int chip = p == 0x00 || p == 0x01 ? 0 : p == 0x80 || p == 0x81 ? 1 : -1;
  // Here the even port is address 0 and the odd one address 1: port 0x81 becomes Write(1) on the
  // second chip.
  if (chip >= 0 && instance_->opn_[chip]) instance_->opn_[chip]->Write(p & 1, value);
}

// The board answers the acknowledge with 0 and leaves the line to the chips.
int NinjaKidDriver::AcknowledgeIrq(int) { return 0; }
