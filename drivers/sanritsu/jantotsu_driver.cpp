#include "drivers/sanritsu/jantotsu_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/msm5205.h"
#include "sound/chips/sn76496.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "sanritsu";
constexpr const char* kSubtypes[] = {"jantotsu"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "jantotsu",
     {"Jantotsu"},
     {{"code", "program code"}, {"adpcm", "adpcm data"}},
     {{"dcsg0_mix", 128, "SN76489 #0 mixing level"},
      {"dcsg1_mix", 128, "SN76489 #1 mixing level"},
      {"adpcm_mix", 128, "MSM5205 mixing level"}}},
    {},
};

constexpr int kVector = 0xFF;
constexpr int kDefaultMix = 128;
constexpr uint32_t kPsgClock = 3072000;
constexpr uint32_t kAdpcmRate = 6000;
constexpr int kAdpcmVolume = 15;
constexpr uint16_t kLowRam = 0xC000;
constexpr uint16_t kLowRamEnd = 0xC7FF;
constexpr uint16_t kHighRam = 0xE000;
constexpr uint32_t kHighRamOffset = 0x0800;
constexpr uint8_t kStartPort = 0x02;
constexpr uint8_t kTriggerPort = 0x03;

// The samples of the ADPCM ROM, found by the page the program writes.
constexpr JantotsuDriver::Sample kSamples[] = {
    {0x0000, 1776}, {0x0700, 1264}, {0x0C00, 1008}, {0x1000, 1008}, {0x1400, 1008}, {0x1800, 1008},
    {0x1C00, 1008}, {0x4000, 752},  {0x4300, 3056}, {0x4F00, 240},  {0x5000, 752},  {0x5300, 1264},
    {0x5800, 1520}, {0x5E00, 496},  {0x8000, 2032}, {0x8800, 2043}, {0x9000, 1520}, {0x9600, 2288},
    {0x9F00, 240},  {0xC000, 2288}, {0xC900, 1008}, {0xCD00, 752},  {0xD000, 1008}, {0xD400, 1008},
    {0xD800, 1008}, {0xDC00, 1008},
};

// What Open writes into the program: a jump to 0x033C at 0x0216, one byte
// at 0x43FF, and at 0x042E the command loop. It waits for the pending flag
// at 0xC021, clears it and takes the code at 0xC020: 0xFF calls the stop
// routine at 0x9116 and tests what it returns in A as a code again, codes
// below 0x80 call the effect routine at 0x9000 (D = E = 0), the others the
// tune routine at 0x43AA with the low four bits in A and bits 4-5 plus one
// at 0xC350. Bit 7 of 0xC001 is set while a code is handled.
constexpr uint8_t kSkipStartUp[] = {0xC3, 0x3C, 0x03};
constexpr uint8_t kCommandLoop[] = {
    0xAF, 0x22, 0x20, 0xC0, 0x22, 0x21, 0xC0, 0xAF, 0x32, 0x01, 0xC0, 0x3A, 0x21, 0xC0, 0xB7, 0x28, 0xF6, 0xAF, 0x32,
    0x21, 0xC0, 0x3A, 0x20, 0xC0, 0xFE, 0xFF, 0x28, 0x29, 0x21, 0x01, 0xC0, 0xCB, 0xFE, 0xFE, 0x80, 0x30, 0x09, 0x16,
    0x00, 0x1E, 0x00, 0xCD, 0x00, 0x90, 0x18, 0xDD, 0xDD, 0x21, 0x50, 0xC3, 0x4F, 0x0F, 0x0F, 0x0F, 0x0F, 0xE6, 0x03,
    0x3C, 0xDD, 0x77, 0x00, 0x79, 0xE6, 0x0F, 0xCD, 0xAA, 0x43, 0x18, 0xC2, 0xCD, 0x16, 0x91, 0x18, 0xCE,
};
constexpr uint8_t kTuneFix[] = {0x90};

struct Patch {
  uint16_t address;
  const uint8_t* bytes;
  size_t size;
};
constexpr Patch kPatches[] = {
    {0x0216, kSkipStartUp, std::size(kSkipStartUp)},
    {0x042E, kCommandLoop, std::size(kCommandLoop)},
    {0x43FF, kTuneFix, std::size(kTuneFix)},
};

}  // namespace

const JantotsuDriver::Sample* JantotsuDriver::FindSample(uint32_t start) {
  for (const Sample& s : kSamples)
    if (s.start == start) return &s;
  return nullptr;
}

SS_BOARD_FACTORY(JantotsuDriver, kTag, kSubtypes, kRecords);

JantotsuDriver::JantotsuDriver()
    : Z80VectorBoard(kCpuClock),
      psg_{std::make_unique<ssSN76496>(ssSN76496::kSN76489), std::make_unique<ssSN76496>(ssSN76496::kSN76489)},
      adpcm_(std::make_unique<ssMSM5205>()),
      nmi_(std::make_unique<ssTimer>(kNmiTimerId)),
      program_(std::make_unique<uint8_t[]>(kProgramSize)),
      samples_(std::make_unique<uint8_t[]>(kAdpcmSize)) {
  ssBoardArmTimer(*nmi_, kNmiPeriod);
}

bool JantotsuDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "Jantotsu", driver_cpu::kZ80, driver_cpu::kNone, "SN76489x2", "MSM5205");
  auto option = [&](const char* name) { return ssBoardOptionOr(config, name, kDefaultMix); };
  const int psg_mix[2] = {option("dcsg0_mix"), option("dcsg1_mix")};
  const int adpcm_mix = option("adpcm_mix");

  const ssBoardRegion regions[] = {
      {"code", program_.get(), kProgramSize, false},
      {"adpcm", samples_.get(), kAdpcmSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  const Z80MapRow rows[] = {
      {0x0000, kProgramSize - 1, Z80MapRow::kRom, program_.get()},
      {kLowRam, kLowRamEnd, Z80MapRow::kData, ram_},
      {kHighRam, 0xFFFF, Z80MapRow::kData, ram_ + kHighRamOffset},
  };
  StartZ80(rows, kVector, &JantotsuDriver::PortRead, &JantotsuDriver::PortWrite);

  for (int i = 0; i < 2; ++i) {
    psg_[i]->Init(kPsgClock, task.GetSettings().effective_sampling_rate());
    psg_[i]->SetVolume(0, 0, psg_mix[i]);
    task.AddChip(psg_[i].get());
  }
  adpcm_->Init(kAdpcmRate, task.GetSettings().effective_sampling_rate(), samples_.get(), kAdpcmSize);
  adpcm_->SetVolume(0, 0, adpcm_mix);
  adpcm_->SetVolume(kAdpcmVolume);
  task.AddChip(adpcm_.get());

  PatchProgram();
  ports_[0x00] = 0x00;
  ports_[0x01] = 0x80;
  return true;
}

void JantotsuDriver::PatchProgram() {
  for (const Patch& p : kPatches) std::memcpy(program_.get() + p.address, p.bytes, p.size);
}

void JantotsuDriver::OnTimer(int id) {
  if (id == kNmiTimerId) cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

// The command loop's mailbox in work RAM.
void JantotsuDriver::Hand(uint8_t code) {
  ram_[kCodeAddress - kLowRam] = code;
  ram_[kPendingAddress - kLowRam] = 1;
}

bool JantotsuDriver::Play(int code) {
  Hand(static_cast<uint8_t>(code));
  return true;
}

bool JantotsuDriver::Stop() {
  Hand(kStopCode);
  adpcm_->Stop();
  return true;
}

uint8_t JantotsuDriver::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

void JantotsuDriver::PortWrite(uint16_t port, uint8_t value) {
  JantotsuDriver* d = instance_;
  if (!d) return;
  switch (port & 0xFF) {
    case 0x00:
    case 0x01:
      d->psg_[port & 1]->Write(value);
      break;
    case kStartPort:
      d->ports_[kStartPort] = value;
      break;
    case kTriggerPort: {
      d->ports_[kTriggerPort] = value;
      const Sample* s = FindSample(uint32_t(d->ports_[kStartPort]) << 8);
      if (s && s->length > 0) d->adpcm_->Play(s->start, s->length);
      break;
    }
    default:
      break;
  }
}
