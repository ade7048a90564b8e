/*
 * Runs a game's Z80 sound program against a YM2151 and a uPD7759, from loading its data to
 * answering its port accesses. Open loads the code and sample images, maps the CPU and adds both
 * chips to the sound task. A request is a byte latched in ports_ plus an NMI; the Z80 program then
 * drives the chips through the static port handlers, which forward to the current instance.
 */
#include "drivers/sega/sega_bingoc_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/upd7759.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "sega";
constexpr const char* kSubtypes[] = {"bingoc"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "bingoc",
     {"BINGO CIRCUS"},
     {{"code", "program code"}, {"adpcm", "ADPCM data"}},
     {{"opm_mix", 256, "YM2151 mixing level"},
      {"pcm_mix", 256, "ADPCM mixing level"},
      {"stop", 0, "stop code"}}},
    {},
};

constexpr int kVector = 0xFF;
constexpr uint32_t kOpmClock = 4000000;
constexpr uint32_t kPcmClock = 640000;
constexpr uint16_t kCodeEnd = 0x4FFF;
constexpr uint16_t kRamStart = 0xF800;

}  // namespace

SS_BOARD_FACTORY(BingoCDriver, kTag, kSubtypes, kRecords);

BingoCDriver::BingoCDriver()
    : ssBoardDriver(kCpuClock),
      opm_(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings())),
      pcm_(std::make_unique<ssuPD7759>(ssuPD7759::kStandalone)),
      memory_(std::make_unique<uint8_t[]>(kMemorySize)),
      adpcm_(std::make_unique<uint8_t[]>(kAdpcmSize)) {}

bool BingoCDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "BINGO CIRCUS", driver_cpu::kZ80, driver_cpu::kNone, "YM2151", "uPD7759");
  auto option = [&](const char* name, int def) { return ssBoardOptionOr(config, name, def); };
  const int opm_mix = option("opm_mix", 256);
  const int pcm_mix = option("pcm_mix", 256);
  // A title without a stop option stops with 0xFF, not the record's 0.
  stop_code_ = option("stop", kDefaultStopCode);

  const ssBoardRegion regions[] = {
      {"code", memory_.get(), kMemorySize, false},
      {"adpcm", adpcm_.get(), kAdpcmSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.Init(&z80_info, &BingoCDriver::Acknowledge);
  // Opcode fetches see all 64 KB, while data reads find the program image only up to 0x4FFF and
  // RAM from 0xF800. A row's pointer is the byte for its first address, hence the offset on the
  // last.
  const Z80MapRow rows[] = {
      {0x0000, 0xFFFF, Z80MapRow::kFetch, memory_.get()},
      {0x0000, kCodeEnd, Z80MapRow::kRead, memory_.get()},
      {kRamStart, 0xFFFF, Z80MapRow::kData, memory_.get() + kRamStart},
  };
  MapZ80(rows, std::size(rows), &BingoCDriver::PortRead, &BingoCDriver::PortWrite);
  cpu_.Reset();
  opened_ = true;

  opm_->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
  opm_->SetVolume(0, 0, opm_mix);
  task.AddChip(opm_.get());

  pcm_->Init(kPcmClock, task.GetSettings().effective_sampling_rate(), adpcm_.get(), kAdpcmSize);
  pcm_->SetVolume(0, 0, pcm_mix);
  task.AddChip(pcm_.get());
  return true;
}

// The YM2151's timers run the chip's own state only: they do not reach the
// Z80.
void BingoCDriver::OnTimer(int id) {
  if (id == kBoardFmTimerA) opm_->OnTimerA();
  else if (id == kBoardFmTimerB) opm_->OnTimerB();
}

// The latch is filled before the NMI so that the handler finds the new code. Only the low byte
// survives (0x1FF arrives as 0xFF), and a second call before the program reads the port replaces
// the first code.
bool BingoCDriver::Play(int code) {
  ports_[kCodePort] = static_cast<uint8_t>(code);
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

bool BingoCDriver::Stop() { return Play(stop_code_); }

// Bit 1 picks the bank copied over the start of the area the chip reads:
// what was loaded there is gone from then on.
void BingoCDriver::SwitchBank(uint8_t value) {
  // Value 0x02 copies 0x40000-0x5FFFF to 0-0x1FFFF, value 0x00 copies 0x20000-0x3FFFF. Neither
  // source overlaps the destination, as memcpy requires, and both stay intact for later switches.
  const uint32_t from = (value & 0x02) ? kHighBank : kLowBank;
  std::memcpy(adpcm_.get(), adpcm_.get() + from, kBankSize);
}

uint8_t BingoCDriver::ReadPort(uint8_t port) {
  switch (port) {
    case 0x00:
    case 0x01:
      return static_cast<uint8_t>(opm_->Read(port));
    case kSpeechPort:
      return pcm_->ReadBusy() ? 0x80 : 0x00;
    default:
      // Other ports give back the last byte stored, so 0xC0 returns the code from Play, and
      // reading does not clear it.
      return ports_[port];
  }
}

void BingoCDriver::WritePort(uint8_t port, uint8_t value) {
  ports_[port] = value;
  switch (port) {
    case 0x00:
    case 0x01:
      opm_->Write(port, value);
      break;
    case kBankPort:
      pcm_->SetReset(value & 0x01);
      SwitchBank(value);
      break;
    case kSpeechPort:
      pcm_->WritePort(value);
      // The start line drops and rises on every write, so repeating a sample number still gives
      // the chip a fresh edge.
      pcm_->SetStart(0);
      pcm_->SetStart(1);
      break;
    default:
      break;
  }
}

uint8_t BingoCDriver::PortRead(uint16_t port) {
  // The Z80 also drives the upper address half during IN and OUT, so only the low eight bits
  // count: 0x12C0 is port 0xC0.
  return instance_ ? instance_->ReadPort(static_cast<uint8_t>(port)) : 0xFF;
}

void BingoCDriver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->WritePort(static_cast<uint8_t>(port), value);
}

int BingoCDriver::Acknowledge(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, kVector) : kVector;
}
