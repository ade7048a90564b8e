/*
 * Emulates a sound board whose 80286 sees a 1 MB address space held in one array, image_, which
 * serves as program, work RAM and latch together. Open loads that array, resets the processor,
 * installs the static bus callbacks and starts the two chips. Update then turns elapsed time into
 * processor clocks, and each bus access comes back through the callbacks and instance_. Play
 * reaches the program only by changing two bytes of image_, so a code takes effect when the
 * program next looks at them.
 */
#include "drivers/tatsumi/apache3_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "drivers/base/board_sound_driver.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "machines/cpu286/i286.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "tatsumi";
constexpr const char* kSubtypes[] = {"apache3"};

const ssDriverTypeRecord kRecords[] = {
    {kTag, "apache3", {"APACHE 3"}, {{"code", "program code"}, {"pcm", "PCM data for MSM6295"}},
     {{"opm_mix", 384, "YM2151 mixing level"}, {"pcm_mix", 256, "MSM6295 mixing level"}}},
    {},
};

// These are the fallbacks when the configuration gives no level. The option rows in kRecords
// repeat the same numbers, so change both together.
constexpr int kOpmMix = 384, kPcmMix = 256;

constexpr uint32_t kRamEnd = 0x01FFF;
constexpr uint32_t kRam2Start = 0x04000, kRam2End = 0x04003;
constexpr uint32_t kOpmStart = 0x08000, kOpmStatus = 0x08001;
constexpr uint32_t kOki = 0x0A000;
constexpr uint32_t kLatch = 0x0E000;
constexpr uint32_t kProgramStart = 0xF0000;

// Where the program polls the chips' status, as CS x 16 + IP.
constexpr uint32_t kOpmReadyAt[] = {0x029FE, 0x02ACA, 0xF9721};
constexpr uint32_t kOkiIdleAt[] = {0x02A9B, 0x02ADC, 0x02BA3};
constexpr uint32_t kOkiBusyAt[] = {0x02ACC, 0x02B70, 0x02BB5, 0xF9881};

template <size_t N>
bool Listed(const uint32_t (&list)[N], uint32_t at) {
  for (uint32_t a : list)
    if (a == at) return true;
  return false;
}

// Forms the 20-bit real-mode address: CS 0xF000 with IP 0x9721 gives 0xF9721, the last entry of
// kOpmReadyAt. Different CS and IP pairs with the same sum match the same entry.
uint32_t ProgramLocation() { return (uint32_t(i286_state.cs) * 16 + i286_state.ip) & 0xFFFFF; }
bool IsRam(uint32_t a) { return a <= kRamEnd || (a >= kRam2Start && a <= kRam2End); }

}  // namespace

SS_BOARD_FACTORY(Apache3Driver, kTag, kSubtypes, kRecords);

Apache3Driver::Apache3Driver()
    : opm_(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings())), oki_(new ssMSM6295()) {}

Apache3Driver::~Apache3Driver() {
  // The processor core is global and keeps pointers to this class's static functions, so an empty
  // callback table replaces them, but only if Open got as far as installing them.
  if (opened_) {
    const I286HostCallbacks none{};
    i286_set_host_callbacks(&none);
  }
  delete oki_;
  delete opm_;
  instance_ = nullptr;
}

bool Apache3Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssSettings& settings = task.GetSettings();
  ssBoardDescribe(task.GetDriverInfo(), "APACHE 3", driver_cpu::kHostV20, driver_cpu::kNone, "YM2151", "MSM6295");
  const int opm_mix = ssBoardOptionOr(config, "opm_mix", kOpmMix);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", settings.romeo_ym2151_gain_fm);

  const ssBoardRegion regions[] = {
      {"code", image_, sizeof(image_), false},
      {"pcm", pcm_, sizeof(pcm_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  i286_initialize();
  i286_reset();
  I286HostCallbacks callbacks{};
  callbacks.read8 = &Apache3Driver::Read8;
  callbacks.read16 = &Apache3Driver::Read16;
  callbacks.write8 = &Apache3Driver::Write8;
  callbacks.write16 = &Apache3Driver::Write16;
  i286_set_host_callbacks(&callbacks);
  opened_ = true;

  opm_->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
  opm_->SetVolume(0, 0, opm_mix);
  opm_->SetRealChipFmGain(gain_fm);
  task.AddChip(opm_);
  task.StartChip(oki_, pcm_mix, kOkiRate, pcm_, sizeof(pcm_));
  return true;
}

void Apache3Driver::Update(double step_seconds, double) {
  // The fraction of a clock is cut off: a step of 1/1024 s is 7812.5 clocks and runs 7812. A step
  // shorter than one clock runs nothing.
  const int32_t clocks = static_cast<int32_t>(step_seconds * kCpuClock);
  if (clocks > 0) i286_execute(clocks);
}

// The chip's timers reach the processor only while it takes interrupts; an
// expiry with IF clear is not kept for later.
void Apache3Driver::OnTimer(int id) {
  if (id == kBoardFmTimerA)
    opm_->OnTimerA();
  else if (id == kBoardFmTimerB)
    opm_->OnTimerB();
  else
    return;
  if (i286_state.flags & I286_IF) i286_interrupt(kTimerVector);
}

bool Apache3Driver::Play(int code) {
  // The two cells are not adjacent, and the high byte has the lower address: code 0x0123 puts 0x23
  // at 0x1A15 and 0x01 at 0x1A0A. Bits above the sixteenth are dropped.
  image_[kCodeLow] = static_cast<uint8_t>(code & 0xFF);
  image_[kCodeHigh] = static_cast<uint8_t>((code >> 8) & 0xFF);
  return true;
}

bool Apache3Driver::Stop() { return Play(kStopCode); }

uint8_t Apache3Driver::OpmStatus() {
  if (Listed(kOpmReadyAt, ProgramLocation())) return 0x80;
  return opm_->Read(1);
}

uint8_t Apache3Driver::OkiStatus() {
  const uint32_t at = ProgramLocation();
  if (Listed(kOkiIdleAt, at)) return 0x00;
  // The low four bits of an MSM6295 status each stand for one voice, so 0x0F reports all four as
  // playing whatever the chip is doing.
  if (Listed(kOkiBusyAt, at)) return 0x0F;
  return oki_->ReadStatus();
}

uint8_t Apache3Driver::Read8(uint32_t address) {
  if (!instance_) return 0;
  Apache3Driver& d = *instance_;
  const uint32_t a = address & 0xFFFFF;
  // The mask keeps the index inside image_. Addresses that belong to neither memory nor a chip
  // read as 0.
  if (IsRam(a) || a == kLatch || a >= kProgramStart) return d.image_[a];
  if (a == kOpmStatus) return d.OpmStatus();
  if (a == kOki) return d.OkiStatus();
  return 0;
}

uint16_t Apache3Driver::Read16(uint32_t address) {
  if (!instance_) return 0;
  Apache3Driver& d = *instance_;
  const uint32_t a = address & 0xFFFFF;
  // Both bytes must lie in the same kind of memory. A word at 0x01FFF would run into 0x02000,
  // which is not RAM, and the upper bound keeps a + 1 inside image_ at the very top. The low byte
  // comes first: 0x34 then 0x12 reads as 0x1234.
  if ((IsRam(a) && IsRam(a + 1)) || (a >= kProgramStart && a < kImageSize - 1))
    return static_cast<uint16_t>(d.image_[a] | d.image_[a + 1] << 8);
  if (a == kOpmStatus) return d.OpmStatus();
  if (a == kOki) return d.OkiStatus();
  return 0;
}

void Apache3Driver::Write8(uint32_t address, uint8_t value) {
  if (!instance_) return;
  Apache3Driver& d = *instance_;
  const uint32_t a = address & 0xFFFFF;
  // The program area is left out here on purpose of the mapping: bytes from 0xF0000 up can be read
  // but a write to them is dropped.
  if (IsRam(a) || a == kLatch)
    d.image_[a] = value;
  else if (a == kOpmStart || a == kOpmStatus)
    d.opm_->Write(a & 1, value);
  else if (a == kOki)
    d.oki_->Write(0, value);
}

void Apache3Driver::Write16(uint32_t address, uint16_t value) {
  if (!instance_) return;
  const uint32_t a = address & 0xFFFFF;
  // Word writes are accepted for RAM alone, and only when both bytes fall inside it.
  if (IsRam(a) && IsRam(a + 1)) {
    instance_->image_[a] = static_cast<uint8_t>(value);
    instance_->image_[a + 1] = static_cast<uint8_t>(value >> 8);
  }
}
