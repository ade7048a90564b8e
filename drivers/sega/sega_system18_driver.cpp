/*
 * Runs a Z80 sound program from a loaded image and connects it to two FM chips and a PCM chip.
 * Open builds the image, maps the bus and starts the CPU. After that, control enters through Play,
 * which leaves a code in a port latch and pulses the NMI, and through the first FM chip's timers,
 * which raise the interrupt. The bus hooks are static functions that find the board through
 * instance_. The Z80's map holds raw pointers into image_, so image_ must keep its size once Open
 * has mapped it.
 */
#include "drivers/sega/sega_system18_driver.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/rf5c68.h"
#include "sound/fm/ym2612.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "sega";
constexpr const char* kSubtypes[] = {"system18"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "system18",
     {"SEGA SYSTEM-18"},
     {{"code", "program code"}, {"pcm", "pcm data"}},
     {{"opn_mix", 320, "YM3438 mixing level"},
      {"pcm_mix", 512, "RF5C68 mixing level"},
      {"pcm_size", System18Driver::kDefaultPcmSize, "PCM size"},
      {"stop", 0, "stop code"}}},
    {},
};

constexpr int kVectorFF = 0xFF;
constexpr int kClassicEngine = 1;
constexpr uint8_t kBankPort = 0xA0;
// The RF5C68's registers at 0xC000-0xC008; 0xC009-0xC00F reach nothing.
constexpr uint32_t kPcmLastRegister = 8;
constexpr uint32_t kWaveWindowMask = ssRF5C68::kWindowSize - 1;

// Chip and port of a YM3438 port (0x80-0x83 the first chip, 0x90-0x93 the
// second); -1 for the other ports.
int OpnOf(uint8_t port) {
  // Masking with 0xFC drops the two low bits, which pick the port inside the chip: 0x92 & 0xFC is
  // 0x90, so it belongs to chip 1.
  if ((port & 0xFC) == 0x80) return 0;
  if ((port & 0xFC) == 0x90) return 1;
  return -1;
}

}  // namespace

SS_BOARD_FACTORY(System18Driver, kTag, kSubtypes, kRecords);

System18Driver::System18Driver()
    : ssBoardDriver(kZ80Clock),
      opn_{std::unique_ptr<ssYM2612>(
               ssYM2612::Create(kBoardFmTimerA, kBoardFmTimerB, ssYM2612::kYM3438, kClassicEngine, ssTaskChipSettings(), ssYM2612::kPlain)),
           std::unique_ptr<ssYM2612>(ssYM2612::Create(0, 0, ssYM2612::kYM3438, kClassicEngine, ssTaskChipSettings(), ssYM2612::kPlain))},
      pcm_(std::make_unique<ssRF5C68>()) {}

bool System18Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "SEGA SYSTEM18", driver_cpu::kZ80, driver_cpu::kNone, "YM3438 x2", "RF5C68");
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", 320);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", 512);
  // 256 banks of 8 KB from the image's start: no bank reaches past 2 MB.
  const int pcm_size = ssBoardOption(*this, config, "pcm_size", kDefaultPcmSize, 0, kMaxPcmSize);
  stop_code_ = ssBoardOptionOr(config, "stop", 0);

  // Zero-filled, so bytes that no file covers read as 0. With the default size the area is 0x80000
  // + 0x200000 = 0x280000 bytes, and the PCM data starts at bank 0x40, since 0x40 x 0x2000 =
  // 0x80000.
  image_.assign(kCodeAreaSize + static_cast<size_t>(pcm_size), 0);
  const ssBoardRegion regions[] = {
      {"code", image_.data(), kCodeAreaSize, false},
      {"pcm", image_.data() + kCodeAreaSize, static_cast<size_t>(pcm_size), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, pcm_size > 0 ? 2 : 1, ssBoardErrorStyle::kLenient)) return false;

  vector_ = kVectorFF;
  cpu_.Init(&z80_info, &System18Driver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, kBankWindow - 1, image_.data());
  // Until the program writes the bank port, the window shows bank 5 (5 x 0x2000 = 0xA000), so the
  // Z80 sees the image's first 48 KB in one piece.
  window_ = image_.data() + kBankWindow;
  cpumem_map_rom(kBankWindow, kBankWindow + kBankSize - 1, window_);
  cpumem_install_write(0xC000, 0xC00F, &System18Driver::PcmRegisterWrite);
  cpumem_install_read(0xD000, 0xDFFF, &System18Driver::WaveRead);
  cpumem_install_write(0xD000, 0xDFFF, &System18Driver::WaveWrite);
  cpumem_map_ram(0xE000, 0xFFFF, ram_);
  cpumem_set_port_read(&System18Driver::PortRead);
  cpumem_set_port_write(&System18Driver::PortWrite);
  StartCpu();

  for (int n = 0; n < 2; ++n) {
    ssYM2612& opn = *opn_[n];
    opn.Init(kChipClock, task.GetSettings().effective_sampling_rate());
    if (n == 0) opn.SetIrqTarget(this, kBoardFmIrqRelease);
    opn.SetVolume(0, 0, opn_mix);
    task.AddChip(&opn);
  }
  pcm_->Init(kChipClock, task.GetSettings().effective_sampling_rate());
  pcm_->SetVolume(0, 0, pcm_mix);
  task.AddChip(pcm_.get());
  for (auto& opn : opn_) {
    // Port 0 selects the register and port 1 takes its data, so the order of the two writes
    // matters.
    opn->Write(0, 0x29);
    opn->Write(1, 0x83);
  }
  return true;
}

void System18Driver::OnTimer(int id) {
  ssBoardFmInterruptRelay(cpu_, id);  // the YM3438's timer hooks do nothing
}

bool System18Driver::Play(int code) {
  // The Z80 fetches the code through PortRead, which returns the latch for this port. The low 8
  // bits survive: 0x181 arrives as 0x81. The latch is filled before the NMI so that the handler
  // does not find the previous code.
  ports_[kCodePort] = static_cast<uint8_t>(code);
  if (opened_) cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

bool System18Driver::Stop() { return Play(stop_code_); }

// The window moves to image area + bank x 8 KB. A window running past the
// area shows what is left of it, then zeros.
void System18Driver::SelectBank(uint8_t bank) {
  // With a pcm_size of 0x1000 the area ends at 0x81000. Bank 0x40 starts at 0x80000 and would end
  // at 0x82000, so 0x1000 bytes are copied to tail_ and the other 0x1000 stay zero.
  const size_t start = static_cast<size_t>(bank) * kBankSize;
  if (start + kBankSize <= image_.size()) {
    window_ = image_.data() + start;
  } else {
    // tail_ may still hold an earlier bank's bytes. A bank that starts past the area copies
    // nothing and shows zeros.
    std::memset(tail_, 0, sizeof(tail_));
    if (start < image_.size()) std::memcpy(tail_, image_.data() + start, image_.size() - start);
    window_ = tail_;
  }
  // The CPU reads through the mapped pointer, so changing window_ alone would leave the old bank
  // visible.
  cpumem_map_rom(kBankWindow, kBankWindow + kBankSize - 1, window_);
}

uint8_t System18Driver::PortRead(uint16_t port) {
  System18Driver* d = instance_;
  if (!d) return 0xFF;
  const uint8_t p = static_cast<uint8_t>(port);
  const int chip = OpnOf(p);
  // The chip answers at the first port of its group; 0x81-0x83 and 0x91-0x93 return the last byte
  // written there.
  if (chip >= 0 && (p & 3) == 0) return d->opn_[chip]->Read(p);
  return d->ports_[p];
}

void System18Driver::PortWrite(uint16_t port, uint8_t value) {
  System18Driver* d = instance_;
  if (!d) return;
  const uint8_t p = static_cast<uint8_t>(port);
  // The latch takes every write, so one to 0xC0 replaces the code Play left there.
  d->ports_[p] = value;
  const int chip = OpnOf(p);
  if (chip >= 0)
    d->opn_[chip]->Write(p, value);
  else if (p == kBankPort)
    d->SelectBank(value);
}

void System18Driver::PcmRegisterWrite(uint32_t address, uint32_t value) {
  const uint32_t reg = address & 0xF;
  if (instance_ && reg <= kPcmLastRegister) instance_->pcm_->Write(static_cast<int>(reg), static_cast<uint8_t>(value));
}

uint32_t System18Driver::WaveRead(uint32_t address) {
  return instance_ ? instance_->pcm_->ReadMemory(address & kWaveWindowMask) : 0xFF;
}

void System18Driver::WaveWrite(uint32_t address, uint32_t value) {
  if (instance_) instance_->pcm_->WriteMemory(address & kWaveWindowMask, static_cast<uint8_t>(value));
}

// The vector is 0xFF, which a Z80 in interrupt mode 0 executes as RST 38h.
int System18Driver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, instance_->vector_) : kVectorFF;
}
