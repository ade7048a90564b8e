#include "drivers/konami/trackfld_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "drivers/konami/konami_board.h"
#include "sound/chips/dac.h"
#include "sound/chips/sn76496.h"
#include "sound/chips/vlm5030.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
// Variants 0 to 2 in this order.
constexpr const char* kSubtypes[] = {"trackfld", "hyperspt", "sbasketb"};
constexpr const char* kTitles[] = {"TRACK & FIELD", "HYPER SPORTS", "SUPER BASKETBALL"};

// The field order is the one in which kListed and kOpenDefaults give their values.
struct Levels {
  int dcsg, dac, pcm;
};
// What the rows list, and what Open falls back to: the Hyper Sports and
// Super Basketball levels are the other board's row values.
constexpr Levels kListed[] = {{296, 232, 288}, {192, 96, 352}, {176, 128, 464}};
constexpr Levels kOpenDefaults[] = {{296, 232, 288}, {176, 128, 464}, {192, 96, 352}};

#define TRACKFLD_FILES {{"code", "program code"}, {"pcm", "PCM data for VLM5030"}}
#define TRACKFLD_OPTIONS(v)                                                                          \
  {{"dcsg_mix", kListed[v].dcsg, "SN76489 mixing level"}, {"dac_mix", kListed[v].dac, "DAC mixing level"}, \
   {"pcm_mix", kListed[v].pcm, "VLM5030 mixing level"}}
const ssDriverTypeRecord kRecords[] = {
    {kTag, "trackfld", {"TRACK & FIELD", "HYPER OLYMPIC"}, TRACKFLD_FILES, TRACKFLD_OPTIONS(0)},
    {kTag, "hyperspt", {"HYPER SPORTS", "HYPER OLYMPIC'84"}, TRACKFLD_FILES, TRACKFLD_OPTIONS(1)},
    {kTag, "sbasketb", {"SUPER BASKETBALL", ""}, TRACKFLD_FILES, TRACKFLD_OPTIONS(2)},
    {},
};
#undef TRACKFLD_FILES
#undef TRACKFLD_OPTIONS

// Track & Field's VLM5030 pins sit on address lines 8 and 9 at these.
constexpr uint16_t kTrackFieldPinAddresses[] = {0xE003, 0xE083, 0xE103, 0xE183, 0xE203};

}  // namespace

SS_BOARD_FACTORY_INDEXED(TrackFieldDriver, kTag, kSubtypes, kRecords, 0);

TrackFieldDriver::TrackFieldDriver(int variant) : ssBoardDriver(kCpuClock), variant_(variant) {}

// Loading comes first, so a failure creates no chips and the speech chip is initialised with its
// PCM data already in place.
bool TrackFieldDriver::Open(ssIfDriverConfig* config) {
  const ssBoardRegion regions[] = {
      {"code", image_, sizeof(image_), false},
      {"pcm", pcm_, sizeof(pcm_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), kTitles[variant_], driver_cpu::kZ80, driver_cpu::kNone, "SN76489", "DAC", "VLM5030");
  const Levels& fallback = kOpenDefaults[variant_];
  psg_ = Own(new ssSN76496(1));
  psg_->Init(kPsgClock, task.GetSettings().effective_sampling_rate());
  ssKonamiAddChip(psg_, ssBoardOptionOr(config, "dcsg_mix", fallback.dcsg));
  dac_ = Own(new ssDAC());
  dac_->Init();
  TimeDacWrites(*dac_, task.GetSettings().effective_sampling_rate());
  ssKonamiAddChip(dac_, ssBoardOptionOr(config, "dac_mix", fallback.dac));
  speech_ = Own(new ssVLM5030());
  speech_->Init(kSpeechClock, task.GetSettings().effective_sampling_rate(), pcm_, kPcmSize);
  ssKonamiAddChip(speech_, ssBoardOptionOr(config, "pcm_mix", fallback.pcm));
  pace_ = OwnTimer(kPaceId, kPacePeriod);

  cpu_.Init(&z80_info, &z80_irq_ack_clear);
  using Row = Z80MapRow;
  // The RAM at 0x4000 can be read and written but has no fetch row, and the ROM has no write row.
  // The read handler's range stops at 0xE002, the last address it answers.
  const Row rows[] = {
      {0x0000, 0x3FFF, Row::kFetch, image_},
      {0x0000, 0x43FF, Row::kRead, image_},
      {0x4000, 0x43FF, Row::kWrite, image_ + 0x4000},
      {0x6000, 0xE002, Row::kNone, nullptr, &TrackFieldDriver::HandlerRead},
      {0xA000, 0xFFFF, Row::kNone, nullptr, nullptr, &TrackFieldDriver::HandlerWrite},
  };
  MapZ80(rows, std::size(rows), &TrackFieldDriver::PortRead, nullptr);
  StartCpu();
  ssKonamiClearLines(cpu_);
  // Runs the program's start-up code here, so that it is past its first steps when a request
  // arrives.
  cpu_.Execute(kBootCycles);
  return true;
}

void TrackFieldDriver::OnTimer(int) {}

// A code with bit 7 set is played in two steps: the program first runs for a while with the code
// itself, then gets 0xFF with a second interrupt. Other codes are left for normal execution to
// pick up.
bool TrackFieldDriver::Play(int code) {
  latch_ = code;
  cpu_.SetLine(0, CPU_LINE_ASSERT);
  if (code & 0x80) {
    const uint64_t before = cpu_.ElapsedCycles();
    cpu_.Execute(kLongCodeCycles);
    // Adds the cycles really run, not the number asked for. Afterwards GetTimerCycles gives the
    // value it had before the extra run, so the program's timer does not jump ahead.
    uncounted_ += cpu_.ElapsedCycles() - before;
    latch_ = 0xFF;
    cpu_.SetLine(0, CPU_LINE_ASSERT);
  }
  return true;
}

bool TrackFieldDriver::Stop() { return Play(0); }

uint64_t TrackFieldDriver::GetTimerCycles() const { return cpu_.ElapsedCycles() - uncounted_; }

// One tick is 1024 cycles. At 5120 cycles there are 5 ticks: Track & Field reads 5, the other
// boards read 1, or 5 while speech is busy, since bit 2 is their busy flag.
uint8_t TrackFieldDriver::TimerValue(int variant, uint64_t cycles, bool speech_busy) {
  const uint64_t ticks = cycles / 1024;
  if (variant == kTrackField) return static_cast<uint8_t>(ticks & 0x0F);
  return static_cast<uint8_t>((speech_busy ? 4u : 0u) | (ticks & 3));
}

// The busy state is also given in bit 4 at 0xE002, which Track & Field needs because its timer
// value carries no busy bit.
uint32_t TrackFieldDriver::HandlerRead(uint32_t address) {
  if (!instance_) return 0xFF;
  TrackFieldDriver& d = *instance_;
  const bool busy = d.speech_ && d.speech_->ReadBusy();
  switch (static_cast<uint16_t>(address)) {
    case 0x6000: return static_cast<uint8_t>(d.latch_);
    case 0x8000: return TimerValue(d.variant_, d.GetTimerCycles(), busy);
    case 0xE002: return busy ? 0x10 : 0;
    default: return 0xFF;
  }
}

// The VLM5030's ST and RST lines on two address lines: a line is set only
// when its bit differs from the last pin write.
void TrackFieldDriver::SpeechPins(uint32_t pins, uint32_t start_bit, uint32_t reset_bit) {
  // Acting on changes alone means that repeated writes to one address do not trigger the pin
  // again.
  if ((pins ^ last_pins_) & start_bit) speech_->SetStart(pins & start_bit);
  if ((pins ^ last_pins_) & reset_bit) speech_->SetReset(pins & reset_bit);
  last_pins_ = pins;
}

// The DAC address is common to all boards; the rest depends on the variant. The SN76489 takes two
// writes: the first stores the byte in sn_latch_, the second passes it on, and the value of that
// second write is ignored.
void TrackFieldDriver::HandlerWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  TrackFieldDriver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t v = static_cast<uint8_t>(value);
  if (a == 0xE000) return d.dac_->WriteUnsigned8(v);
  if (d.variant_ == kTrackField) {
    for (uint16_t pin_address : kTrackFieldPinAddresses)
      if (a == pin_address) return d.SpeechPins(a & 0x380u, 0x100, 0x200);
    if (a == 0xA000) d.sn_latch_ = v;
    if (a == 0xC000) d.psg_->Write(d.sn_latch_);
    if (a == 0xE004) d.speech_->WriteData(v);
    return;
  }
  if (a == 0xA000) return d.speech_->WriteData(v);
  // Here the offset in the 8 KB range carries the pins: 0xC010 raises ST, 0xC020 raises RST and
  // 0xC000 lowers both.
  if (a >= 0xC000 && a <= 0xDFFF) return d.SpeechPins(a - 0xC000u, 0x10, 0x20);
  if (a == 0xE001) d.sn_latch_ = v;
  if (a == 0xE002) d.psg_->Write(d.sn_latch_);
}

uint8_t TrackFieldDriver::PortRead(uint16_t) { return 0; }
