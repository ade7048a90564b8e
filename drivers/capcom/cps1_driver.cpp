/*
 * Plays a game's own sound program on an emulated Z80 that drives a YM2151 and an MSM6295. Open
 * loads the ROM regions, builds the address map, resets the CPU and then starts the chips. From
 * then on the program's data accesses from 0xF000 up reach Read and Write through static handlers
 * that look up the single instance. Play leaves a code in the latches and returns; the program
 * picks it up when it next polls them. The FM timers arrive in OnTimer, which turns them into CPU
 * interrupts. The S98 log and the two filters exist only when asked for, so their pointers may
 * stay null.
 */
#include "drivers/capcom/cps1_driver.h"

#include <cstring>
#include <iterator>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/lowpass.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "capcom";
constexpr const char* kSubtypes[] = {"cps1"};

// The default levels and cutoffs appear again as literals in Open, which reads these options;
// change both together.
const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "cps1",
        {"CAPCOM CPS-1"},
        {{"code", "program code"}, {"pcm", "ADPCM data"}},
        {
            {"opm_mix", 208, "YM2151 mixing level"},
            {"pcm_mix", 112, "MSM6295 mixing level"},
            {"opm_lpf_freq", 0, "YM2151 LPF (Hz, 0:LPF ignore)"},
            {"pcm_lpf_freq", 0, "MSM6295 LPF (Hz, 0:LPF ignore)"},
        },
    },
    {},
};

// Timer ids: the YM2151's timers and interrupt release (the FM interrupt
// relay) and the S98 log's tick.
constexpr int kS98TickId = 4;

// The Z80 acknowledge puts 0xFF on the bus (RST 38h in mode 0).
constexpr int kVectorFF = 0xFF;

}  // namespace

SS_BOARD_FACTORY(Cps1Driver, kTag, kSubtypes, kRecords);

Cps1Driver::Cps1Driver() : Z80VectorBoard(kCpuClock) {
  // The array has no initializer, so this fill also decides what a sample ROM shorter than 256 KB
  // leaves in the rest of the region.
  std::memset(pcm_, 0x80, sizeof(pcm_));  // silent 8-bit level
  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()));
  oki_ = Own(new ssMSM6295());
}

bool Cps1Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssSettings& settings = task.GetSettings();
  ssBoardDescribe(task.GetDriverInfo(), "CAPCOM CPS-1", driver_cpu::kZ80, driver_cpu::kNone, "YM2151", "MSM6295");
  const int opm_mix = ssBoardOptionOr(config, "opm_mix", 208);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", 112);
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", settings.romeo_ym2151_gain_fm);

  // Program items start at the region's first byte whatever their offset;
  // sample items go to their offset. Neither reads past its region.
  const ssBoardRegion regions[] = {
      {"code", code_, sizeof(code_), true},
      {"pcm", pcm_, sizeof(pcm_), false},
  };
  // A failed load returns before the CPU, the map or the mixer has been touched.
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kStrict)) return false;

  cpu_.Init(&z80_info, nullptr);
  {
    cpu_info_value v{};
    v.irq_callback = &Cps1Driver::AcknowledgeIrq;
    // Init was given no acknowledge callback, so it is installed through the core's own set-info
    // entry, if the core has one.
    if (cpu_set_info_fn set = cpu_get_info(&z80_info, CPU_INFO_SET_INFO).set_info) set(CPU_INFO_IRQ_CALLBACK, &v);
  }
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, 0x7FFF, code_);
  cpumem_map_rom(0x8000, 0xBFFF, code_ + 0x8000);  // bank 0
  // Opcode fetches from 0xC000 up come straight from the image, while data accesses from 0xF000 up
  // go through the handlers. Code running there therefore neither reaches the chips nor empties a
  // latch by being fetched.
  cpumem_map_fetch(0xC000, 0xFFFF, image_ + 0xC000);
  cpumem_map_ram(0xC000, 0xEFFF, image_ + 0xC000);
  cpumem_install_read(0xF000, 0xFFFF, &Cps1Driver::ReadHandler);
  cpumem_install_write(0xF000, 0xFFFF, &Cps1Driver::WriteHandler);
  cpumem_finish_map();
  cpumem_set_port_read(&Cps1Driver::PortRead);
  cpumem_set_port_write(&Cps1Driver::PortWrite);
  // Set before the reset so that the program's first poll finds no code waiting.
  image_[kLatchCode] = 0xFF;
  cpu_.Reset();
  opened_ = true;

  opm_->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
  opm_->SetIrqTarget(this, kBoardFmIrqRelease);
  opm_->SetVolume(0, 0, opm_mix);
  opm_->SetRealChipFmGain(gain_fm);
  task.AddChip(opm_);

  if (settings.s98enable) {
    s98_ = Own(new S98Writer(kS98TickId, 10, 1000));
    s98_->AddDevice(S98Writer::kYM2151, static_cast<int32_t>(kOpmClock), 0, 0);
    auto* entry = dynamic_cast<ssDriverConfig*>(config);
    s98_->Open(entry ? entry->archive : std::string("cps1"));
  }

  // The MSM6295 starts at the high rate and stays there until the program writes 0xF006 with bit 0
  // clear.
  task.StartChip(oki_, pcm_mix, kOkiRateHigh, pcm_, sizeof(pcm_));

  const int opm_lpf = ssBoardOptionOr(config, "opm_lpf_freq", 0);
  const int pcm_lpf = ssBoardOptionOr(config, "pcm_lpf_freq", 0);
  const int rate = settings.effective_sampling_rate();
  // The YM2151's filter must be added before the MSM6295's, because FilterOutput tells the groups
  // apart by this order.
  if (opm_lpf != 0) {
    opm_filter_ = Own(new ssLowPassFilter());
    opm_filter_->Init(opm_->GetOutputFormat(0), rate, 1, opm_lpf);
    task.AddFilterChip(opm_);
  }
  if (pcm_lpf != 0) {
    oki_filter_ = Own(new ssLowPassFilter());
    oki_filter_->Init(oki_->GetOutputFormat(0), rate, 1, pcm_lpf);
    task.AddFilterChip(oki_);
  }
  return true;
}

void Cps1Driver::OnTimer(int id) {
  // The vector is set before the relay runs, since the relay may raise the line and the
  // acknowledge then needs the value. Other ids go to the relay with the vector unchanged.
  if (id == kBoardFmTimerA || id == kBoardFmTimerB) vector_ = kVectorFF;
  ssBoardFmInterruptRelay(cpu_, opm_, id);
}

bool Cps1Driver::Play(int code) {
  // Only the low byte counts, and a code the program has not read yet is overwritten. Code 0x123
  // puts 0x23 in the code latch and 0 in the high latch; 0xF0 puts 0xF0 in both.
  const uint8_t c = static_cast<uint8_t>(code & 0xFF);
  image_[kLatchCode] = c;
  image_[kLatchHigh] = c >= kStopCode ? c : 0;
  if (s98_) s98_->Start();
  return true;
}

bool Cps1Driver::Stop() {
  if (s98_) s98_->Close();
  return Play(kStopCode);
}

void Cps1Driver::FilterOutput(int group, void** outputs, unsigned frames) {
  // Groups follow the order the filters were added: the YM2151's first.
  ssLowPassFilter* filter = nullptr;
  // With only pcm_lpf_freq set, group 0 is the MSM6295 and gets its filter. With both set, group 0
  // is the YM2151 and group 1 the MSM6295. A group without a filter passes through unchanged.
  if (group == 0)
    filter = opm_filter_ ? opm_filter_ : oki_filter_;
  else if (group == 1 && opm_filter_)
    filter = oki_filter_;
  if (filter) filter->Apply(outputs, frames);
}

uint8_t Cps1Driver::Read(uint16_t address) {
  switch (address) {
    case 0xF000:
    case 0xF001:
      return opm_->Read(address & 1);  // odd address: timer status
    case 0xF002:
      return oki_->ReadStatus();
    case kLatchCode:
    case kLatchHigh: {
      // A latch reads once, then 0xFF until the next code.
      const uint8_t v = image_[address];
      image_[address] = 0xFF;
      return v;
    }
    default:
      // Gives back the last byte written, as Write stores each byte before acting on it; this
      // covers the bank and rate registers too.
      return image_[address];
  }
}

void Cps1Driver::Write(uint16_t address, uint8_t value) {
  image_[address] = value;
  switch (address) {
    case 0xF000:
    case 0xF001:
      opm_->Write(address & 1, value);
      if (s98_) s98_->Write(0, address & 1, value);
      break;
    case 0xF002:
      oki_->Write(address, value);
      break;
    case 0xF004:
      SelectBank(value);
      break;
    case 0xF006:
      oki_->SetRate((value & 1) ? kOkiRateHigh : kOkiRateLow);
      break;
    default:
      break;
  }
}

void Cps1Driver::SelectBank(uint8_t value) {
  // The 64 KB region holds two 16 KB banks; higher values keep their bit 0.
  bank_ = value & 1;
  // Value 3 gives bank 1, at 0xC000 in the region; its last byte is 0xFFFF, the region's end.
  const uint8_t* bank = code_ + 0x8000 + 0x4000 * bank_;
  cpumem_map_rom(0x8000, 0xBFFF, bank);
}

uint32_t Cps1Driver::ReadHandler(uint32_t address) {
  return instance_ ? instance_->Read(static_cast<uint16_t>(address)) : 0xFF;
}

void Cps1Driver::WriteHandler(uint32_t address, uint32_t value) {
  if (instance_) instance_->Write(static_cast<uint16_t>(address), static_cast<uint8_t>(value));
}

// The Z80 also drives the upper half of the address during port accesses, so only the low byte
// picks the port. The ports are plain storage with no chip behind them.
uint8_t Cps1Driver::PortRead(uint16_t port) { return instance_ ? instance_->ports_[port & 0xFF] : 0xFF; }

void Cps1Driver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->ports_[port & 0xFF] = value;
}
