/*
 * Runs a Z80 sound program behind two small resident routines and feeds it sound codes through an
 * array of port bytes. Open loads the program, maps it, starts the chips and lays the resident
 * routines over the image before the Z80 is reset. Play and Stop run no Z80 code: they leave a
 * code and a request byte in ports_, which the resident loop finds at its next poll. The static
 * port and acknowledge callbacks reach the driver through instance_, and OnTimer turns the FM
 * chip's timer events into Z80 interrupts.
 */
#include "drivers/sega/sega_ufo_catcher_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/upd7759.h"
#include "sound/fm/ym2612.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "sega";
constexpr const char* kSubtypes[] = {"newufo", "ufo21"};

const ssDriverTypeRecord kRecords[] = {
    {kTag, "newufo", {"UFO CATCHER"}, {{"code", "program code"}}, {{"opn_mix", 256, "YM3438 mixing level"}}},
    {kTag,
     "ufo21",
     {"UFO CATCHER21"},
     {{"code", "program code"}, {"pcm", "program code"}},
     {{"opn_mix", 256, "YM3438 mixing level"}, {"pcm_mix", 256, "PCM    mixing level"}}},
    {},
};

constexpr int kClassicEngine = 1;
constexpr int kVectorFF = 0xFF;
// 0xE000 to 0xFFFF is 0x2000 bytes, exactly kRamSize, because Open maps ram_ whole from here. Move
// one and the other must follow.
constexpr uint16_t kRamStart = 0xE000;
constexpr int kPcmLevel = 256;  // whatever pcm_mix says
constexpr uint8_t kPcmDataPort = 0x20;
constexpr uint8_t kPcmStartPort = 0x60;
constexpr uint8_t kPcmBusyPort = 0x61;

// Reset: DI / IM 1 / LD SP,0FFFFh / CALL 4003h / (0F009h) = 0FFh / EI /
// poll: IN A,(02h) until not 0 / IN A,(03h) / DI / (0F009h) = A + 80h /
// OUT (02h),0 / EI / repeat.
constexpr uint8_t kReset[] = {0xF3, 0xED, 0x56, 0x31, 0xFF, 0xFF, 0xCD, 0x03, 0x40, 0x3E, 0xFF, 0x32,
                              0x09, 0xF0, 0xFB, 0xDB, 0x02, 0xB7, 0x28, 0xFB, 0xDB, 0x03, 0xF3, 0xC6,
                              0x80, 0x32, 0x09, 0xF0, 0xAF, 0xD3, 0x02, 0xFB, 0x18, 0xED};
// Interrupt at 0038h: DI / push all / CALL 4000h / pop all / EI / RET.
constexpr uint16_t kInterruptAt = 0x0038;
// The reset routine is 34 bytes long and ends at 0x0021, so it stays clear of this one, which
// fills 0x0038 to 0x004D. A longer reset routine must still end below 0x0038.
constexpr uint8_t kInterrupt[] = {0xF3, 0xF5, 0xE5, 0xD5, 0xC5, 0xDD, 0xE5, 0xFD, 0xE5, 0xCD, 0x00,
                                  0x40, 0xFD, 0xE1, 0xDD, 0xE1, 0xC1, 0xD1, 0xE1, 0xF1, 0xFB, 0xC9};

}  // namespace

SS_BOARD_FACTORY_INDEXED(SegaUfoCatcherDriver, kTag, kSubtypes, kRecords, 1);

SegaUfoCatcherDriver::SegaUfoCatcherDriver(int variant)
    : ssBoardDriver(kZ80Clock),
      variant_(variant),
      opn_(ssYM2612::Create(kBoardFmTimerA, kBoardFmTimerB, ssYM2612::kYM3438, kClassicEngine, ssTaskChipSettings(), ssYM2612::kPlain)),
      image_(kImageSize, 0),
      samples_(kSampleSize, 0) {}

bool SegaUfoCatcherDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo* info = task.GetDriverInfo();
  if (info) {
    info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);
    info->SetChipNames("YM3438", "", "");
  }
  auto option = [&](const char* name, int def) { return ssBoardOptionOr(config, name, def); };
  const int opn_mix = option("opn_mix", 256);
  // UFO Catcher 21 reads pcm_mix but mixes the uPD7759 at a fixed level. The
  // first cabinet has no sample chip: it neither reads the option nor loads
  // "pcm" items.
  const bool has_pcm = variant_ == 2;
  if (has_pcm) option("pcm_mix", 256);

  // The sample region stands last so that a count of 1 leaves it out for the first cabinet.
  const ssBoardRegion regions[] = {
      {"code", image_.data(), image_.size(), false},
      {"pcm", samples_.data(), samples_.size(), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, has_pcm ? 2 : 1, ssBoardErrorStyle::kLenient)) return false;

  // The resident program selects IM 1, where the Z80 goes to 0x0038 whatever byte the acknowledge
  // returns.
  vector_ = kVectorFF;
  cpu_.Init(&z80_info, &SegaUfoCatcherDriver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  // The map points into image_, so the vector must keep its size from here on. Image bytes from
  // 0xC000 up are loaded but not mapped.
  cpumem_map_rom(0x0000, 0xBFFF, image_.data());
  cpumem_map_code_ram(kRamStart, 0xFFFF, ram_);
  cpumem_set_port_read(&SegaUfoCatcherDriver::PortRead);
  cpumem_set_port_write(&SegaUfoCatcherDriver::PortWrite);
  cpumem_finish_map();

  opn_->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
  opn_->SetIrqTarget(this, kBoardFmIrqRelease);
  opn_->SetVolume(0, 0, opn_mix);
  task.AddChip(opn_.get());

  if (!has_pcm) {
    if (info) info->SetTitle("UFO CATCHER");
  } else {
    if (info) {
      info->SetTitle("UFO CATCHER21");
      info->AddChipName("uPD7759");
    }
    pcm_ = std::make_unique<ssuPD7759>(ssuPD7759::kStandalone);
    pcm_->Init(kPcmClock, task.GetSettings().effective_sampling_rate(), samples_.data(), samples_.size());
    pcm_->SetVolume(0, 0, kPcmLevel);
    task.AddChip(pcm_.get());
  }

  // This has to follow the load, which would otherwise put the game's own first bytes back over
  // the routines, and precede the reset that starts them.
  InstallResidentProgram();
  stop_code_ = kStopCode;
  cpu_.Reset();
  opened_ = true;
  // The first write selects register 0x29 and the second gives it its value, so the pair must stay
  // together and in this order.
  opn_->Write(0, 0x29);
  opn_->Write(1, 0x83);
  return true;
}

void SegaUfoCatcherDriver::InstallResidentProgram() {
  std::memcpy(image_.data(), kReset, sizeof(kReset));
  std::memcpy(image_.data() + kInterruptAt, kInterrupt, sizeof(kInterrupt));
}

void SegaUfoCatcherDriver::OnTimer(int id) {
  if (opened_) ssBoardFmInterruptRelay(cpu_, id);  // the YM3438's timer hooks do nothing
}

// A second code sent before the program polls replaces the first, as there is no queue. The
// program adds 0x80 in eight bits: code 0x01 reaches the game as 0x81, and code 0x80 wraps to
// 0x00.
bool SegaUfoCatcherDriver::Play(int code) {
  ports_[kRequestPort] = 1;
  ports_[kCodePort] = static_cast<uint8_t>(code);
  return true;
}

// The stop code 0x7F becomes 0x7F + 0x80 = 0xFF at 0xF009, the same value the reset routine stores
// there before its first poll.
bool SegaUfoCatcherDriver::Stop() {
  ports_[kCodePort] = static_cast<uint8_t>(stop_code_);
  ports_[kRequestPort] = 1;
  return true;
}

// Every poll of the request ends the execute call: the idle loop waits for
// the next Update.
uint8_t SegaUfoCatcherDriver::ReadRequest() {
  cpu_.EndSlice();
  return ports_[kRequestPort];
}

uint8_t SegaUfoCatcherDriver::PortRead(uint16_t port) {
  SegaUfoCatcherDriver* d = instance_;
  if (!d) return 0xFF;
  const uint8_t p = static_cast<uint8_t>(port);
  if (p == kRequestPort) return d->ReadRequest();
  // Ports 0x40 to 0x43 go to the FM chip by their low two bits, so 0x42 reads chip port 2.
  if ((p & 0xFC) == 0x40) return d->opn_->Read(p & 3);
  if (p == kPcmBusyPort) {
    // Without a sample chip this port acts as a second request poll and ends the slice too. With
    // one, only bit 0 of the answer changes.
    if (!d->pcm_) return d->ReadRequest();
    return d->pcm_->ReadBusy() ? 0xFF : 0xFE;
  }
  return d->ports_[p];
}

void SegaUfoCatcherDriver::PortWrite(uint16_t port, uint8_t value) {
  SegaUfoCatcherDriver* d = instance_;
  if (!d) return;
  const uint8_t p = static_cast<uint8_t>(port);
  // Every write is stored before it is decoded. This is how the program's OUT of 0 to port 0x02
  // clears the request that Play raised; without it the same code would be taken again and again.
  d->ports_[p] = value;
  if ((p & 0xFC) == 0x40)
    d->opn_->Write(p & 3, value);
  else if (p == kPcmDataPort && d->pcm_)
    d->pcm_->WritePort(value);
  else if (p == kPcmStartPort && d->pcm_)
    d->pcm_->SetStart(value & 1);
}

int SegaUfoCatcherDriver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, instance_->vector_) : kVectorFF;
}
