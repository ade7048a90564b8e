/*
 * Runs one of two Z80 boards, chosen by variant_, with a YM2151 and an MSM6295. image_ holds the
 * whole 64 KB address space: program, RAM and the latch bytes through which Play and Stop pass a
 * code before raising an NMI. Accesses from 0xC000 up go through ReadHandler and WriteHandler,
 * which pick out the chip addresses of the variant and treat the rest as memory. Timer events of
 * the YM2151 reach the processor through OnTimer.
 */
#include "drivers/banpresto/ultraman_driver.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "banpresto";
constexpr const char* kSubtypes[] = {"ultraman", "dbz"};

// Ultraman's row lists 336 for pcm_mix; Open reads it with 256.
const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "ultraman",
        {"ULTRAMAN"},
        {{"code", "program code"}, {"pcm", "PCM data"}},
        {{"opm_mix", 256, "YM2151 mixing level"}, {"pcm_mix", 336, "MSM6295 mixing level"}},
    },
    {
        kTag,
        "dbz",
        {"DRAGONBALL Z", "DRAGONBALL Z2"},
        {{"code", "program code"}, {"pcm", "PCM data"}},
        {{"opm_mix", 512, "YM2151 mixing level"}, {"pcm_mix", 592, "MSM6295 mixing level"}, {"stop", 0, "stop code"}},
    },
    {},
};

struct Board {
  const char* title;
  int opm_mix, pcm_mix;  // the defaults Open reads
};
constexpr Board kBoards[] = {{"ULTRAMAN", 256, 256}, {"DRAGONBALL Z", 512, 592}};

constexpr int kBootCycles = 30000;

}  // namespace

SS_BOARD_FACTORY_INDEXED(ULTRAMANDriver, kTag, kSubtypes, kRecords, 0);

ULTRAMANDriver::ULTRAMANDriver(int variant) : ssBoardDriver(kCpuClock), variant_(variant) {
  // The class gives pcm_ no initial value, so this also defines the bytes that no loaded item
  // covers.
  std::memset(pcm_, 0x80, sizeof(pcm_));  // silent 8-bit level
  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()));
  oki_ = Own(new ssMSM6295());
}

bool ULTRAMANDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const Board& board = kBoards[variant_];
  ssBoardDescribe(task.GetDriverInfo(), board.title, driver_cpu::kZ80, driver_cpu::kNone, "YM2151", "MSM6295");
  // Passing the current value as the default keeps it at 0 when the title has no such option.
  if (variant_ == kDragonBallZ && config) stop_code_ = config->GetOption("stop", stop_code_);
  const int opm_mix = ssBoardOptionOr(config, "opm_mix", board.opm_mix);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", board.pcm_mix);

  const ssBoardRegion regions[] = {
      {"code", image_, sizeof(image_), false},
      {"pcm", pcm_, sizeof(pcm_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  vector_ = 0xFF;
  cpu_.Init(&z80_info, &ULTRAMANDriver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, 0x7FFF, image_);
  // RAM is part of the same array as the ROM, so each address is its own index; a code item longer
  // than 32 KB also presets RAM.
  cpumem_map_ram(0x8000, 0xBFFF, image_ + 0x8000);
  cpumem_install_read(0xC000, 0xFFFF, &ULTRAMANDriver::ReadHandler);
  cpumem_install_write(0xC000, 0xFFFF, &ULTRAMANDriver::WriteHandler);
  cpumem_set_port_read(&ULTRAMANDriver::PortRead);
  cpumem_set_port_write(&ULTRAMANDriver::PortWrite);
  StartCpu();

  opm_->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
  opm_->SetIrqTarget(this, kBoardFmIrqRelease);
  opm_->SetVolume(0, 0, opm_mix);
  task.AddChip(opm_);

  task.StartChip(oki_, pcm_mix, kOkiRate, pcm_, sizeof(pcm_));

  // An NMI cannot be masked, so the program gets 7.5 ms to set up its stack before Play can raise
  // one.
  cpu_.Execute(kBootCycles);
  return true;
}

void ULTRAMANDriver::OnTimer(int id) {
  if (id == kBoardFmTimerA || id == kBoardFmTimerB) vector_ = 0xFF;
  ssBoardFmInterruptRelay(cpu_, opm_, id);
}

bool ULTRAMANDriver::Play(int code) {
  if (variant_ == kUltraman) {
    image_[kUltramanLatch] = kUltramanStop;
    cpu_.PulseLine(CPU_INPUT_LINE_NMI);
    // The program has to take the stop code before the next line overwrites the byte. The wait is
    // run inside this call: 8,000,000 cycles at 4 MHz.
    cpu_.Execute(kStopRunCycles);
    image_[kUltramanLatch] = static_cast<uint8_t>(code & 0xFF);
  } else {
    // Both bytes are in place before the NMI: code 0x123 stores 0x23 at 0xE000 and 0x01 at 0xE001.
    image_[kDbzLatch] = static_cast<uint8_t>(code & 0xFF);
    image_[kDbzLatch + 1] = static_cast<uint8_t>((code >> 8) & 0xFF);
  }
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

bool ULTRAMANDriver::Stop() {
  if (variant_ == kUltraman) {
    image_[kUltramanLatch] = kUltramanStop;
  } else {
    // The stop code gives the low byte only: 0x1FF would be sent as 0xFF and 0x00.
    image_[kDbzLatch] = static_cast<uint8_t>(stop_code_ & 0xFF);
    image_[kDbzLatch + 1] = 0;
  }
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

uint32_t ULTRAMANDriver::ReadHandler(uint32_t address) {
  if (!instance_) return 0xFF;
  ULTRAMANDriver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  if (d.variant_ == kUltraman) {
    if (a == 0xE000) return d.oki_->ReadStatus();
    if (a == 0xF000 || a == 0xF001) return d.opm_->Read(a & 1);
  } else {
    if (a == 0xC000 || a == 0xC001) return d.opm_->Read(a & 1);
    if (a >= 0xD000 && a <= 0xD002) return d.oki_->ReadStatus();
  }
  return d.image_[a];  // the latch bytes among them
}

void ULTRAMANDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (!instance_) return;
  ULTRAMANDriver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t v = static_cast<uint8_t>(value);
  if (d.variant_ == kUltraman) {
    if (a == 0xE000) d.oki_->Write(0, v);
    // On the YM2151 an even address selects the register and an odd one writes its data.
    if (a == 0xF000 || a == 0xF001) d.opm_->Write(a & 1, v);
  } else {
    if (a == 0xC000 || a == 0xC001) d.opm_->Write(a & 1, v);
    if (a == 0xD000 || a == 0xD001) d.oki_->Write(a & 1, v);
  }
  d.image_[a] = v;  // the program may overwrite a latch byte
}

// No chip sits on the ports; a read returns the last value written, 0 at first.
uint8_t ULTRAMANDriver::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

void ULTRAMANDriver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->ports_[port & 0xFF] = value;
}

int ULTRAMANDriver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, instance_->vector_) : 0xFF;
}
