/*
 * Runs the game's program on an emulated Konami CPU and passes sound requests to it through shared
 * memory. Play leaves a code and a flag in image_, the CPU's flat 64 KB address space; the start
 * routine patched in at the reset address sees them and calls the sound entry. The program's chip
 * accesses come back through PageRead and PageWrite, and the YM2151's timers return through
 * OnTimer as interrupts. The CPU callbacks are static and find the driver through instance_, so
 * they do nothing useful while it is null.
 */
#include "drivers/konami/surpatk_driver.h"

#include <algorithm>
#include <iterator>

#include "core/sound_task.h"
#include "cpu/cores/konami/konami.h"
#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "drivers/base/driver_registry.h"
#include "drivers/konami/konami_board.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
constexpr const char* kSubtypes[] = {"surpatk"};
constexpr int kOpmMix = 256;

const ssDriverTypeRecord kRecords[] = {
    {kTag, "surpatk", {"SURPRISE ATTACK"}, {{"code", "program code"}}, {{"opm_mix", kOpmMix, "YM2151 mixing level"}}},
    {},
};

// ORCC #$D0 / LDS #$5900 / LDA #$59 / PSHS A / PULS DP / SETLN #$1B (sound
// bank) / JSR $2000 (sound set-up) / ANDCC #$AF; loop: LDA $5E00 / BEQ idle /
// LDA $5E01 / JSR entry; idle: CLR $5E00 (ends the slice) / BRA loop. The
// entry's two bytes depend on the program version.
constexpr uint8_t kStartRoutine[] = {0x3D, 0xD0, 0x48, 0x59, 0x00, 0x10, 0x59, 0x0C, 0x02, 0x0E, 0x08, 0x38, 0x1B,
                                     0xA9, 0x07, 0x20, 0x00, 0x3C, 0xAF, 0x12, 0x07, 0x5E, 0x00, 0x73, 0x08, 0x12,
                                     0x07, 0x5E, 0x01, 0xA9, 0x07, 0x00, 0x00, 0x82, 0x07, 0x5E, 0x00, 0x60, 0xEC};
static_assert(sizeof(kStartRoutine) == 39);
constexpr size_t kEntryHigh = 31;  // offsets of the sound entry's address
constexpr size_t kEntryLow = 32;

// With the bytes 0x1C, 0x12 at 0x8588 the word is 0x121C, and the sound entry becomes 0xE1C0.
constexpr uint16_t kVersionWord = 0x8588;  // little-endian in the image
struct Version {
  uint16_t word;
  uint8_t high, low;
};
constexpr Version kVersions[] = {{0x121C, 0xE1, 0xC0}, {0x5F36, 0xE1, 0xBD}};
constexpr Version kOtherVersion = {0, 0xE2, 0x35};

// Operand 0x1B gives 0x36000 and stays; 0x1C gives 0x38000 and folds to 0x8000.
constexpr uint32_t kFoldFrom = 0x38000;  // banks from here on fold back by 192 KB
constexpr uint32_t kFold = 0x30000;

struct RegisterRow {
  const char* name;
  int width;
  int number;  // CPU_INFO_REGISTER + number
};
constexpr RegisterRow kRegisterRows[] = {
    {"A", 1, KONAMI_A}, {"B", 1, KONAMI_B},   {"X", 2, KONAMI_X},   {"Y", 2, KONAMI_Y},  {"U", 2, KONAMI_U},
    {"S", 2, KONAMI_S}, {"PC", 2, KONAMI_PC}, {"DP", 1, KONAMI_DP}, {"CC", 1, KONAMI_CC},
};
constexpr int kViewRows = 2 * static_cast<int>(std::size(kRegisterRows));
static_assert(kViewRows == 18);

}  // namespace

std::string SurpriseAttackDriver::CPUInfo::GetName(int64_t) { return "KONAMI CUSTOM"; }

int SurpriseAttackDriver::CPUInfo::GetRegisterCount() { return kViewRows; }

// Fills the even rows only; the odd ones are the blank spacers of GetRegisterDefs, so both must
// keep the same 2 * i spacing.
void SurpriseAttackDriver::CPUInfo::GetRegisterValues(uint32_t values[DRIVER_INFO_MAX_REGISTERS]) {
  for (size_t i = 0; i < std::size(kRegisterRows); ++i) {
    values[2 * i] = static_cast<uint32_t>(
        cpu_get_int(konami_info, CPU_INFO_REGISTER + static_cast<uint32_t>(kRegisterRows[i].number)));
  }
}

void SurpriseAttackDriver::CPUInfo::GetRegisterDefs(ssRegisterDef defs[DRIVER_INFO_MAX_REGISTERS]) {
  for (size_t i = 0; i < std::size(kRegisterRows); ++i) {
    defs[2 * i] = {kRegisterRows[i].name, kRegisterRows[i].width, 0};
    defs[2 * i + 1] = {"", 0, 0};
  }
}

SS_BOARD_FACTORY(SurpriseAttackDriver, kTag, kSubtypes, kRecords);

// The ROM buffer starts zeroed, so bytes that no file fills read as 0. The two timer ids given to
// the chip are the ones OnTimer tells apart.
SurpriseAttackDriver::SurpriseAttackDriver() : ssBoardDriver(kCpuClock), view_(new CPUInfo()), rom_(new uint8_t[kRomSize]()) {
  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()));
}

// The driver info holds a bare pointer to view_, which dies with this object. It is taken back
// only if it is still ours, since another driver may have set its own by then.
SurpriseAttackDriver::~SurpriseAttackDriver() {
  if (ssSoundTask* task = ssSoundTask::InstanceIfCreated()) {
    if (ssDriverInfo* info = task->GetDriverInfo(); info && info->GetCpuView() == view_.get()) info->SetCpuView(nullptr, 0);
  }
}

// The view is registered before the ROM is loaded, so a failed Open leaves it in place until the
// destructor withdraws it.
bool SurpriseAttackDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  if (ssDriverInfo* info = task.GetDriverInfo()) {
    info->SetTitle("SURPRISE ATTACK");
    info->SetCpuView(view_.get(), 0);
    info->SetChipNames("YM2151", "", "");
  }
  const int opm_mix = ssBoardOptionOr(config, "opm_mix", kOpmMix);
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", task.GetSettings().romeo_ym2151_gain_fm);

  const ssBoardRegion regions[] = {{"code", rom_.get(), kRomSize, false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  cpu_.ForgetLines();
  cpu_.InitWithAck(&konami_info, &SurpriseAttackDriver::AcknowledgeIrq);
  cpu_info_value lines{};
  lines.p = reinterpret_cast<void*>(&SurpriseAttackDriver::SelectBank);
  konami_set_info(CPU_INFO_KONAMI_LINES_CALLBACK, &lines);

  cpumem_set_bus16_be();
  // Fetches use image_ for the whole address space, which is why SelectBank copies a bank into it
  // instead of moving a pointer.
  cpumem_map_fetch(0x0000, 0xFFFF, image_);
  cpumem_map_ram(0x0000, 0x1FFF, image_);
  cpumem_map_read(0x2000, 0x3FFF, image_ + 0x2000);
  cpumem_install_read(0x4000, 0x7FFF, &SurpriseAttackDriver::PageRead);
  cpumem_install_write(0x4000, 0x7FFF, &SurpriseAttackDriver::PageWrite);
  cpumem_map_read(0x8000, 0xFFFF, image_ + 0x8000);
  // This must come before WriteStartRoutine, which reads the version word and the reset vector
  // from the copied area. Patching the copy leaves rom_ intact for SelectBank.
  std::copy(rom_.get() + kTopCopy, rom_.get() + kRomSize, image_ + 0x8000);
  WriteStartRoutine();
  StartCpu();
  ssKonamiClearLines(cpu_);

  ssKonamiStartOpm(opm_, opm_mix, gain_fm);
  opm_->SetIrqTarget(this, kBoardFmIrqRelease);

  // Lets the start routine get through the sound set-up before the first request; 4,000,000 cycles
  // are about 1.3 seconds at 3 MHz.
  cpu_.Execute(kBootCycles);
  return true;
}

// The routine goes at the reset address. One that leaves no room for it
// below the top of the image gets no routine (the program runs as it is).
void SurpriseAttackDriver::WriteStartRoutine() {
  const uint16_t word = static_cast<uint16_t>(image_[kVersionWord] | image_[kVersionWord + 1] << 8);
  Version version = kOtherVersion;
  for (const Version& v : kVersions) {
    if (v.word == word) version = v;
  }
  // The vector is big-endian, unlike the version word above. The 39 bytes fit up to a start of
  // 0xFFD9.
  const size_t at = static_cast<size_t>(image_[0xFFFE] << 8 | image_[0xFFFF]);
  if (at + sizeof(kStartRoutine) > kImageSize) return;
  std::copy(std::begin(kStartRoutine), std::end(kStartRoutine), image_ + at);
  image_[at + kEntryHigh] = version.high;
  image_[at + kEntryLow] = version.low;
}

// Either timer runs the chip's own handler first and then raises the line; a separate release
// event lowers it again.
void SurpriseAttackDriver::OnTimer(int id) {
  switch (id) {
    case kBoardFmTimerA:
    case kBoardFmTimerB:
      if (id == kBoardFmTimerA) opm_->OnTimerA();
      else opm_->OnTimerB();
      cpu_.SetRememberedLine(kOpmLine, CPU_LINE_ASSERT);
      break;
    case kBoardFmIrqRelease: cpu_.SetRememberedLine(kOpmLine, CPU_LINE_CLEAR); break;
    default: break;
  }
}

// Stores straight into image_, past PageWrite, so setting the flag here does not end a slice. A
// second call before the loop looks replaces the first code.
bool SurpriseAttackDriver::Play(int code) {
  image_[kRequestFlag] = 1;
  image_[kRequestCode] = static_cast<uint8_t>(code & 0xFF);
  if (code >= 0x80) image_[kHighCodeFlag] = 2;
  return true;
}

bool SurpriseAttackDriver::Stop() { return Play(0); }

int SurpriseAttackDriver::AcknowledgeIrq(int line) {
  if (instance_) instance_->cpu_.AcknowledgeRemembered(line, 0);
  return 0;
}

// Offsets and the ROM size are multiples of 8 KB, so a bank is either wholly inside or wholly
// outside. Operand 0x38 gives 0x70000, folds to 0x40000 and leaves a window of zeros.
void SurpriseAttackDriver::SelectBank(int lines) {
  if (!instance_) return;
  uint32_t offset = static_cast<uint32_t>(lines) * kBankSize;
  if (offset >= kFoldFrom) offset -= kFold;
  // A window past the ROM's end shows what lies inside and zeros for the rest.
  uint8_t* window = instance_->image_ + kBankWindow;
  const uint32_t inside = offset < kRomSize ? std::min<uint32_t>(kBankSize, kRomSize - offset) : 0;
  // With nothing inside, the offset is multiplied by 0 so that the source pointer stays within the
  // buffer.
  std::copy_n(instance_->rom_.get() + offset * (inside > 0), inside, window);
  std::fill(window + inside, window + kBankSize, uint8_t{0});
}

uint32_t SurpriseAttackDriver::PageRead(uint32_t address) {
  if (!instance_) return 0;
  const uint16_t a = static_cast<uint16_t>(address);
  if (a == kOpmData) return instance_->opm_->Read(kOpmData);
  return instance_->image_[a];
}

// Each write is kept in image_ too, so addresses other than the chip's data port read back what
// was written. The start routine's CLR of the flag lands here and gives up the rest of the slice,
// as the loop has nothing more to do.
void SurpriseAttackDriver::PageWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  SurpriseAttackDriver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  const auto v = static_cast<uint8_t>(value);
  d.image_[a] = v;
  if (a == kRequestFlag) d.cpu_.EndSlice();
  else if (a == kOpmAddress || a == kOpmData) d.opm_->Write(a, v);
}
