/*
 * Runs two Konami 053260 boards under one Z80 core, with the variant chosen at construction
 * deciding the memory map, the timer period and whether a YM2151 exists. Open reads the options,
 * loads the regions, maps the address space, starts the chips and then runs the program through
 * its start-up. After that Play leaves a code in the 053260 and raises the interrupt, while Update
 * gives the CPU its time. The program reaches the chips through static handlers that find the
 * board by instance_. Its NMI requests only set a flag, which Update turns into a pulse.
 */
#include "drivers/konami/parodius_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/konami/konami_board.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/k053260.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
// The names stand in the same order as the values of Variant: "053260" is 0 and "glfgreat" is 1.
constexpr const char* kSubtypes[] = {"053260", "glfgreat"};
constexpr int kOpmMix = 256;
constexpr int kPcmMix = 179;
constexpr int kPcmSize = 0x80000;
// The 053260 reaches bank x 0x10000 with an 8-bit bank.
constexpr size_t kPcmLimit = 0x1000000;
constexpr int kVectorFF = 0xFF;
constexpr uint32_t kTop = 0xFFFF;
// This is the distance from the first register to the last, so the installed length is kPcmSpan +
// 1 = 48 bytes; from 0xFC00 the range ends at 0xFC2F.
constexpr uint32_t kPcmSpan = 47;  // registers 0x00-0x2F
constexpr double kOptionMapPeriod = 0.0005;
constexpr double kGolfPeriod = 0.002;
constexpr uint16_t kGolfFlag = 0xF080;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "053260",
     {"PARODIUS DA!", "TRIGON", "etc..."},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"opm_mix", kOpmMix, "YM2151 mixing level"},
      {"pcm_mix", kPcmMix, "053260 mixing level"},
      {"pcm_size", kPcmSize, "053260 PCM data size"},
      {"ram_addr", 61440, "Z80 RAM start address"},
      {"ram_size", 2048, "Z80 RAM size"},
      {"opm_addr", 63488, "YM2151 address", "if 0, disable"},
      {"opm_mirror", 0, "YM2151 mirror address"},
      {"pcm_addr", 64512, "053260 address"},
      {"irq_addr", 64000, "NMI request address", "if 0, disable"},
      {"bank_addr", 0, "bank switch address", "if 0, disable"},
      {"pcm_lpf_freq", 0, "PCM LPF (Hz, 0:LPF ignore)"},
      {"pcm_lpf_order", 0, "PCM LPF Order(1-16, 0: LPF ignore)"},
      {"stop", 0, "stop code"}}},
    {kTag,
     "glfgreat",
     {"GOLFING GREATS"},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"pcm_mix", kPcmMix, "053260 mixing level"},
      {"pcm_lpf_freq", 0, "PCM LPF (Hz, 0:LPF ignore)"},
      {"pcm_lpf_order", 0, "PCM LPF Order(1-16, 0: LPF ignore)"},
      {"stop", 0, "stop code"}}},
    {},
};

// The last address of a range of `length` bytes from `start`, cut at the top
// of the Z80's space; false when the range is empty or starts past it.
bool RangeEnd(uint32_t start, uint32_t length, uint32_t& end) {
  if (length == 0 || start > kTop) return false;
  // Comparing length - 1 with the room left avoids a 32-bit overflow in the sum. With start 0xFFFF
  // and length 2 the room is 0, so the end is cut to 0xFFFF; with start 0xF000 and length 2048 it
  // is 0xF7FF.
  end = length - 1 > kTop - start ? kTop : start + length - 1;
  return true;
}

}  // namespace

SS_BOARD_FACTORY_INDEXED(ParodiusDriver, kTag, kSubtypes, kRecords, 0);

ParodiusDriver::ParodiusDriver(int variant) : ssKonamiBoard(kCpuClock), variant_(variant), code_(new uint8_t[kCodeSize]()) {
  // On Golfing Greats opm_ stays null, and Open, OnTimer and the YM2151 handlers test for that.
  if (variant_ == kOptionMap) opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()));
  pcm_chip_ = Own(new ss053260(0));
  timer_ = OwnTimer(kTimerId, variant_ == kOptionMap ? kOptionMapPeriod : kGolfPeriod);
}

bool ParodiusDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  if (variant_ == kOptionMap)
    ssBoardDescribe(task.GetDriverInfo(), "KONAMI 053260", driver_cpu::kZ80, driver_cpu::kNone, "YM2151", "k53260");
  else
    ssBoardDescribe(task.GetDriverInfo(), "GOLFING GREATS", driver_cpu::kZ80, driver_cpu::kNone, "k53260");
  auto option = [config](const char* name, int fallback) { return ssBoardOptionOr(config, name, fallback); };
  // A negative option becomes a value far above 0xFFFF. As the address of a range or of a single
  // port it is then refused and nothing is installed there; as ram_size it makes the RAM run up to
  // 0xFFFF.
  auto address = [&option](const char* name, uint32_t fallback) {
    return static_cast<uint32_t>(option(name, static_cast<int>(fallback)));
  };
  // Golfing Greats has a fixed map, a fixed sample area and no YM2151: the
  // options that place them mean nothing there and are not read.
  const bool option_map = variant_ == kOptionMap;
  const int opm_mix = option_map ? option("opm_mix", kOpmMix) : kOpmMix;
  const int pcm_mix = option("pcm_mix", kPcmMix);
  pcm_size_ = option_map ? ssKonamiPcmSize(option("pcm_size", kPcmSize), kPcmLimit) : kGolfPcmSize;
  if (option_map) {
    map_.opm_mirror = address("opm_mirror", 0);
    map_.ram_addr = address("ram_addr", map_.ram_addr);
    map_.ram_size = address("ram_size", map_.ram_size);
    map_.opm_addr = address("opm_addr", map_.opm_addr);
    map_.pcm_addr = address("pcm_addr", map_.pcm_addr);
    map_.irq_addr = address("irq_addr", map_.irq_addr);
    map_.bank_addr = address("bank_addr", map_.bank_addr);
  }
  stop_code_ = option("stop", 0);

  // One byte is allocated even for size 0, so the pointer stays valid while the region and the
  // chip are still told the true size.
  pcm_.reset(new uint8_t[pcm_size_ ? pcm_size_ : 1]());
  const ssBoardRegion regions[] = {
      {"code", code_.get(), kCodeSize, false},
      {"pcm", pcm_.get(), pcm_size_, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  BeginZ80();
  cpumem_set_bus16_le();
  if (variant_ == kOptionMap)
    MapOptionBoard();
  else
    MapGolfingGreats();
  StartProcessor();

  if (opm_) {
    opm_->Init(kKonamiOpmClock, task.GetSettings().effective_sampling_rate());
    ssKonamiAddChip(opm_, opm_mix);
  }
  pcm_chip_->Init(kChipClock, task.GetSettings().effective_sampling_rate(), pcm_.get(), pcm_size_);
  ssKonamiAddChip(pcm_chip_, pcm_mix);
  ssKonamiAddFilteredChip(pcm_chip_, filter_, option("pcm_lpf_order", 0), option("pcm_lpf_freq", 0));

  // Cleared before the boot run and not after it: a request the program makes while starting up
  // survives and is delivered by the first Update. The boot run of 40000000 cycles is about 6.7
  // seconds of program time.
  nmi_pending_ = 0;
  cpu_.Execute(kBootCycles);
  return true;
}

// The rows in the order of the board's table; ranges placed by options are
// cut at 0xFFFF.
void ParodiusDriver::MapOptionBoard() {
  cpumem_map_rom(0x0000, 0xEFFF, code_.get());
  uint32_t end = 0;
  // RangeEnd reuses the one variable end, so each result is copied before the next call. The
  // copies have a meaning only where the matching flag is true.
  const bool opm = map_.opm_addr != 0 && RangeEnd(map_.opm_addr, 2, end);
  const uint32_t opm_end = end;
  // opm_mirror is added to opm_addr, not used as an address itself, and the sum wraps at 16 bits:
  // 0xF800 with a mirror of 0x100 gives a second pair at 0xF900-0xF901.
  const uint32_t mirror = (map_.opm_addr + map_.opm_mirror) & kTop;
  const bool opm_mirror = map_.opm_addr != 0 && map_.opm_mirror != 0 && RangeEnd(mirror, 2, end);
  const uint32_t mirror_end = end;
  if (opm) cpumem_install_read(map_.opm_addr, opm_end, &ParodiusDriver::OpmRead);
  if (opm_mirror) cpumem_install_read(mirror, mirror_end, &ParodiusDriver::OpmRead);
  const bool pcm = RangeEnd(map_.pcm_addr, kPcmSpan + 1, end);
  const uint32_t pcm_end = end;
  if (pcm) cpumem_install_read(map_.pcm_addr, pcm_end, &ParodiusDriver::PcmRead);
  if (RangeEnd(map_.ram_addr, map_.ram_size, end)) {
    // The RAM lies in image_ at its own CPU address, so driver code can index image_ directly with
    // an address the program uses.
    cpumem_install_read(map_.ram_addr, end, image_ + map_.ram_addr);
    cpumem_install_write(map_.ram_addr, end, image_ + map_.ram_addr);
  }
  if (opm) cpumem_install_write(map_.opm_addr, opm_end, &ParodiusDriver::OpmWrite);
  if (opm_mirror) cpumem_install_write(mirror, mirror_end, &ParodiusDriver::OpmWrite);
  if (map_.irq_addr != 0 && map_.irq_addr <= kTop)
    cpumem_install_write(map_.irq_addr, map_.irq_addr, &ParodiusDriver::NmiRequest);
  if (map_.bank_addr != 0 && map_.bank_addr <= kTop)
    cpumem_install_write(map_.bank_addr, map_.bank_addr, &ParodiusDriver::BankWrite);
  if (pcm) cpumem_install_write(map_.pcm_addr, pcm_end, &ParodiusDriver::PcmWrite);
}

void ParodiusDriver::MapGolfingGreats() {
  cpumem_map_rom(0x0000, 0x7FFF, code_.get());
  // This block must cover kGolfFlag (0xF080), because OnTimer sets the flag in image_ and the
  // program sees it only through this mapping.
  cpumem_map_ram(0xF000, 0xF7FF, image_ + 0xF000);
  cpumem_install_read(0xF800, 0xF82F, &ParodiusDriver::PcmRead);
  cpumem_install_write(0xF800, 0xF82F, &ParodiusDriver::PcmWrite);
  cpumem_install_write(0xFA00, 0xFA00, &ParodiusDriver::NmiRequest);
}

void ParodiusDriver::Update(double step_seconds, double) {
  if (nmi_pending_) {
    // The program gets 100 more cycles, about 17 microseconds, between its request and the NMI.
    // The flag is cleared after the pulse, so a further request made within those cycles is merged
    // into the same NMI; one made during RunFor waits for the next Update.
    cpu_.Execute(kNmiDelayCycles);
    cpu_.PulseLine(CPU_INPUT_LINE_NMI);
    nmi_pending_ = 0;
  }
  cpu_.RunFor(step_seconds, kCpuClock);
}

void ParodiusDriver::OnTimer(int id) {
  // The YM2151's timers are offered the id first; an id it takes goes no further.
  if (opm_ && ssKonamiOpmTimer(opm_, id)) return;
  // Every 2 ms bit 0 of the flag byte is set and the other bits are kept. No interrupt is raised
  // for it.
  if (id == kTimerId && variant_ == kGolfingGreats) image_[kGolfFlag] |= 1;
}

bool ParodiusDriver::Play(int code) {
  // The code must be in the chip before the interrupt is raised, or the handler could read the
  // previous one. Only the low 8 bits are sent.
  pcm_chip_->Write(0, static_cast<uint8_t>(code & 0xFF));
  if (variant_ == kOptionMap) {
    vector_ = kVectorFF;
    // The line stays asserted until the program reads one of the registers 0-7, where ReadPcm
    // releases it.
    cpu_.SetLine(0, CPU_LINE_ASSERT);
    return true;
  }
  const uint8_t c = pcm_chip_->Read(1);
  pcm_chip_->Write(1, static_cast<uint8_t>(~c & 0xFF));
  // A Z80 takes a maskable interrupt only while IFF1 is set. Forcing it lets the pulse below
  // through even if the program has interrupts disabled at this moment.
  cpu_set_int(cpu_.Info(), CPU_INFO_REGISTER + Z80_IFF1, 1);
  vector_ = kVectorFF;
  cpu_.PulseLine(0);
  return true;
}

bool ParodiusDriver::Stop() { return Play(stop_code_); }

void ParodiusDriver::FilterOutput(int group, void** outputs, unsigned frames) {
  if (group == 0) filter_.Apply(outputs, frames);
}

uint8_t ParodiusDriver::ReadPcm(uint16_t a) {
  const int r = a & 0xFF;
  // Any of the registers 0-7 releases the interrupt, not just register 0, which holds the code.
  if (r < 8) cpu_.SetLine(0, CPU_LINE_CLEAR);
  return pcm_chip_->Read(r);
}

uint32_t ParodiusDriver::OpmRead(uint32_t address) {
  return instance_ && instance_->opm_ ? instance_->opm_->Read(address & 0xFF) : 0xFF;
}

void ParodiusDriver::OpmWrite(uint32_t address, uint32_t value) {
  if (instance_ && instance_->opm_) instance_->opm_->Write(address & 0xFF, value & 0xFF);
}

// The register number is the low byte of the address, not the distance from pcm_addr, so register
// 0 is reached only if the range includes an address ending in 00. Without an instance, reads give
// 0xFF and writes are dropped.
uint32_t ParodiusDriver::PcmRead(uint32_t address) {
  return instance_ ? instance_->ReadPcm(static_cast<uint16_t>(address)) : 0xFF;
}

void ParodiusDriver::PcmWrite(uint32_t address, uint32_t value) {
  if (instance_) instance_->pcm_chip_->Write(address & 0xFF, value & 0xFF);
}

void ParodiusDriver::NmiRequest(uint32_t, uint32_t) {
  if (instance_) instance_->nmi_pending_ = 1;
}

void ParodiusDriver::BankWrite(uint32_t, uint32_t value) {
  // Three bits select the bank: value 5 gives offset 0x14000, and the highest, 7, gives 0x1C000,
  // which leaves exactly 0x4000 bytes before the end of the 0x20000-byte image.
  if (instance_) ssKonamiMapZ80Window(instance_->code_.get(), kCodeSize, (value & 7) * 0x4000);
}
