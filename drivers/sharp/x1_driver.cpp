/*
 * Runs a Z80 program with a CTC and the sound chips of the chosen variant, and feeds it songs
 * through its I/O ports. Open fills main, port and song memory from the archive, then starts the
 * processor, creates the chips and gives the program a boot run. Play leaves a command and a song
 * number in port memory; a write to port 1 makes RequestData copy that song and its voices into
 * main memory and clear the command. Update and StepVariable both cut time at the CTC's
 * interrupts, so processor and counters stay in step.
 */
#include "drivers/sharp/x1_driver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "archive/unzip.h"
#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/board_driver.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/memory_dump.h"
#include "sound/fm/ym2151.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "x1";
constexpr const char* kSubtypes[] = {"opm", "psg", "opmx2", "opn"};

// Both macros are expanded in the records below, so that the variants share one list of file types
// and base options; a record adds just its FM mixing levels.
#define X1_FILES                                                                                    \
  {{"code", "main memory"},                                                                        \
   {"data", "I/O port memory"},                                                                    \
   {"bgm", "BGM data", {"offset means BGM number"}},                                               \
   {"voice", "FM voice data", {"offset means voice file number"}}}
#define X1_COMMON_OPTIONS                                                                          \
  {"init_pc", 0, "initial procedure address"}, {"mdata_addr", 16384, "music data load address"},   \
      {"mdata_size", 8192, "music data size"}, {"mfile_size", 8192, "music data file size"},       \
      {"mdata_num", 64, "number of music data"}, {"vdata_addr", 57344, "voice data load address"}, \
      {"vdata_size", 1024, "voice data size"}, {"vfile_size", 1024, "voice data file size"},       \
      {"debug_mem", 0, "memory dump for debug"}, {"debug_io", 0, "I/O dump for debug"},            \
      {"ctc0", 0, "CTC ch0 TCR value"}, {"ctc1", 0, "CTC ch1 TCR value"},                          \
      {"ctc2", 0, "CTC ch2 TCR value"}, {"ctc3", 128, "CTC ch3 TCR value"},                        \
      {"use_psgpcm", 0, "use PSGPCM"}, {"classic_psg", 1, "use classic's YM2149 sound engine"},    \
      {"psg_mix", 239, "YM2149 mixing level"}

const ssDriverTypeRecord kRecords[] = {
    {kTag, "opm", {"SHARP X1turboZ"}, X1_FILES, {X1_COMMON_OPTIONS, {"opm_mix", 128, "YM2151 mixing level"}}},
    {kTag, "psg", {"SHARP X1turbo"}, X1_FILES, {X1_COMMON_OPTIONS}},
    {kTag,
     "opmx2",
     {"SHARP X1turboZ with Customized FM Sound Board (YM2151x2)"},
     X1_FILES,
     {X1_COMMON_OPTIONS, {"opm_mix", 128, "YM2151 #1 mixing level"}, {"opm2_mix", 128, "YM2151 #2 mixing level"}}},
    {kTag,
     "opn",
     {"SHARP X1turbo with YM2203 (for THE RETURN OF ISHTAR X1)"},
     X1_FILES,
     {X1_COMMON_OPTIONS, {"opn_mix", 128, "YM2203 mixing level"}}},
    {},
};

#undef X1_FILES
#undef X1_COMMON_OPTIONS

// Panel texts by variant: title and the three chip names.
struct PanelText {
  const char* title;
  const char* chips[3];
};
// Open indexes this table with variant_, so the rows must keep the order of kSubtypes.
constexpr PanelText kPanel[] = {
    {"X1turboZ", {"YM2149, YM2151", "", ""}},
    {"X1turbo", {"AY-3-8910", "", ""}},
    {"X1turboZ", {"YM2149, YM2151", "CZ-8BS1", ""}},
    {"X1turbo", {"AY-3-8910", "YM2203", ""}},
};

// The program's contract ports.
constexpr uint16_t kCommandPort = 0x0000;
// The port has two meanings: Play stores the low byte of the code here for the program to read,
// while a write by the program asks RequestData for that number.
constexpr uint16_t kRequestPort = 0x0001;
constexpr uint16_t kCodeHighPort = 0x000F;
constexpr uint8_t kCommandPlay = 1;
constexpr uint8_t kCommandStop = 2;
// As a request this value just clears the command, so the numbers that can fetch a song are 0 to
// 254.
constexpr uint8_t kRequestClear = 0xFF;

constexpr int kS98Log2151 = 2151;  // `s98enable` value: log YM2151 #1 alone
constexpr double kIdleTimerPeriod = 1.0 / 120.0;
constexpr uint32_t kDebugViewSize = 4096;

// Register-view rows: names and widths (0: a label or a blank row).
constexpr ssRegisterDef kRegisterDefs[X1Driver::kRegisterViewRows] = {
    {"AF", 2, 0},  {"AF'", 2, 0}, {"BC", 2, 0},  {"BC'", 2, 0}, {"DE", 2, 0},  {"DE'", 2, 0}, {"HL", 2, 0},
    {"HL'", 2, 0}, {"IX", 2, 0},  {"", 0, 0},    {"IY", 2, 0},  {"", 0, 0},    {"PC", 2, 0},  {"", 0, 0},
    {"SP", 2, 0},  {"", 0, 0},    {"I", 1, 0},   {"", 0, 0},    {"R", 1, 0},   {"", 0, 0},    {"IM", 1, 0},
    {"IFF", 1, 0}, {"", 0, 0},    {"", 0, 0},    {"", 0, 0},    {"", 0, 0},    {"ch0", 0, 0}, {"IVR", 1, 0},
    {"CCR", 1, 0}, {"PRS", 1, 0}, {"TCR", 1, 0}, {"DC", 1, 0},  {"ch1", 0, 0}, {"", 0, 0},    {"CCR", 1, 0},
    {"PRS", 1, 0}, {"TCR", 1, 0}, {"DC", 1, 0},  {"ch2", 0, 0}, {"", 0, 0},    {"CCR", 1, 0}, {"PRS", 1, 0},
    {"TCR", 1, 0}, {"DC", 1, 0},  {"ch3", 0, 0}, {"", 0, 0},    {"CCR", 1, 0}, {"PRS", 1, 0}, {"TCR", 1, 0},
    {"DC", 1, 0},
};
// Z80 register numbers of rows 0-21; 0 marks a blank row.
constexpr int kRegisterRows[22] = {Z80_AF, Z80_AF2, Z80_BC, Z80_BC2, Z80_DE, Z80_DE2, Z80_HL, Z80_HL2,
                                   Z80_IX, 0,       Z80_IY, 0,       Z80_PC, 0,       Z80_SP, 0,
                                   Z80_I,  0,       Z80_R,  0,       Z80_IM, Z80_IFF1};
// Row 26 is the "ch0" label in kRegisterDefs. A channel takes six rows, so channel 2 starts at 26
// + 2 * 6 = 38; adding rows above the CTC block means changing this number.
constexpr int kCtcFirstRow = 26;
constexpr int kCtcRowsPerChannel = 6;

// A copy of at most `length` bytes from `src` (of `src_size`) at `from` to
// `dst` (of `dst_size`) at `to`, cut at both ends.
void CopyInside(uint8_t* dst, size_t dst_size, size_t to, const uint8_t* src, size_t src_size, size_t from,
                size_t length) {
  // The early return keeps the subtractions below from wrapping. Copying 0x2000 bytes to 0xF000 in
  // a block of 0x10000 is cut to 0x1000.
  if (to >= dst_size || from >= src_size) return;
  length = std::min({length, dst_size - to, src_size - from});
  std::memcpy(dst + to, src + from, length);
}

}  // namespace

SS_BOARD_FACTORY_INDEXED(X1Driver, kTag, kSubtypes, kRecords, 0);

// io_ is longer than the port space: the kRegisterArea bytes behind it hold the chip register
// dumps that the first view shows, out of reach of the program's port accesses.
X1Driver::X1Driver(int variant)
    : ssBoardDriver(0.0),
      variant_(static_cast<Variant>(variant)),
      main_(new uint8_t[kAddressSpace]()),
      io_(new uint8_t[kAddressSpace + kRegisterArea]()) {
  views_[0] = new ssMemoryDump(kRegisterArea);
  views_[1] = new ssMemoryDump(kAddressSpace);
  views_[2] = new ssMemoryDump(kAddressSpace);
  ctc_.SetLineHandler(&X1Driver::CtcLine, this);
}

X1Driver::~X1Driver() {
  // Unbinds the CTC just when this driver's is still the bound one, so that another driver's
  // binding is left alone.
  if (Z80Ctc::Bound() == &ctc_) Z80Ctc::Bind(nullptr);
  delete psg_;
  delete opm_[0];
  delete opm_[1];
  delete opn_;
  for (ssMemoryDump* view : views_) delete view;
  if (s98_) s98_->Close();
  delete s98_;
  delete timer_;
  delete cpu_view_;
}

bool X1Driver::ReadOptions(ssIfDriverConfig* config) {
  const ssSettings& settings = ssSoundTask::GetInstance().GetSettings();
  // Read before psg_mix, whose default depends on it: 100 with the classic engine, 239 without.
  classic_psg_ = ssBoardOptionOr(config, "classic_psg", 1);
  psg_mix_ = ssBoardOptionOr(config, "psg_mix", classic_psg_ ? 100 : 239);
  opm_mix_ = ssBoardOptionOr(config, "opm_mix", 128);
  opm2_mix_ = ssBoardOptionOr(config, "opm2_mix", 128);
  opn_mix_ = ssBoardOptionOr(config, "opn_mix", 128);
  mdata_addr_ = static_cast<uint16_t>(ssBoardOptionOr(config, "mdata_addr", 0x4000));
  vdata_addr_ = static_cast<uint16_t>(ssBoardOptionOr(config, "vdata_addr", 0xE000));
  init_pc_ = static_cast<uint16_t>(ssBoardOptionOr(config, "init_pc", 0));
  debug_mem_ = static_cast<uint16_t>(ssBoardOptionOr(config, "debug_mem", 0));
  debug_io_ = static_cast<uint16_t>(ssBoardOptionOr(config, "debug_io", 0));
  static const char* const kCtcNames[] = {"ctc0", "ctc1", "ctc2", "ctc3"};
  for (int n = 0; n < Z80Ctc::kChannels; ++n) ctc_constant_[n] = ssBoardOptionOr(config, kCtcNames[n], n == 3 ? 128 : 0);
  use_psgpcm_ = ssBoardOptionOr(config, "use_psgpcm", 0);
  opm_gain_ = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", settings.romeo_ym2151_gain_fm);
  opn_gain_ = ssBoardOptionOr(config, "romeo_ym2203_gain_fm", settings.romeo_ym2203_gain_fm);
  s98enable_ = settings.s98enable;

  // The table sizes come from the title: negative counts and sizes, and
  // buffers beyond the limit, are refused rather than wrapped.
  constexpr const char* kSizeNames[] = {"mdata_size", "mfile_size", "vdata_size", "vfile_size", "mdata_num"};
  const int32_t sizes[] = {ssBoardOptionOr(config, "mdata_size", 8192), ssBoardOptionOr(config, "mfile_size", 8192), ssBoardOptionOr(config, "vdata_size", 1024),
                           ssBoardOptionOr(config, "vfile_size", 1024), ssBoardOptionOr(config, "mdata_num", 64)};
  for (size_t i = 0; i < std::size(sizes); ++i) {
    if (sizes[i] < 0) {
      SetError(kErrorText,
               "Invalid option: " + std::string(kSizeNames[i]) + "=" + std::to_string(sizes[i]) + " is negative");
      return false;
    }
  }
  mdata_size_ = static_cast<uint16_t>(sizes[0]);
  mfile_size_ = static_cast<uint16_t>(sizes[1]);
  vdata_size_ = static_cast<uint16_t>(sizes[2]);
  vfile_size_ = static_cast<uint16_t>(sizes[3]);
  mdata_num_ = static_cast<uint32_t>(sizes[4]);
  // One slot per song number plus one whole transfer, so that a copy starting in the last slot can
  // run past its end. The defaults give 8192 * 64 + 8192 = 532480 bytes. The sum is made in 64
  // bits, so a large product is compared with the limit before it can wrap.
  const uint64_t bgm = uint64_t(mfile_size_) * mdata_num_ + mdata_size_;
  const uint64_t voice = uint64_t(vfile_size_) * mdata_num_ + vdata_size_;
  if (bgm > kBufferLimit || voice > kBufferLimit) {
    SetError(kErrorText, "Invalid option: mdata_num x mfile_size or vfile_size is too large");
    return false;
  }
  bgm_size_ = static_cast<size_t>(bgm);
  voice_size_ = static_cast<size_t>(voice);
  return true;
}

bool X1Driver::LoadItems(ssIfDriverConfig* config, const std::string& archives) {
  ssUnZip zip;
  if (!zip.Open(archives)) {
    SetError(kErrorArchiveOpen, archives);
    return false;
  }
  // Every file here has any length: a missing, unreadable or empty one is
  // named, and a title whose listed program gave nothing does not open.
  ssBoardLoadReport report(*this);
  // When bytes arrived, their count is also given as the expected size, so a file shorter than its
  // room is not reported; otherwise the full room is given and the item is named.
  auto note = [&report](const ssRomEntry& item, int32_t got, size_t room, bool program) {
    report.Note(item, got, got > 0 ? static_cast<size_t>(got) : room, program);
  };
  bool program_listed = false;
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  if (entry) {
    for (const ssRomEntry& item : entry->roms) {
      // A negative offset turns into a large unsigned number and fails the range checks below.
      const uint32_t offset = static_cast<uint32_t>(item.offset);
      if (item.type == "code" || item.type == "data") {
        const bool program = item.type == "code";
        // Noted before the offset is checked, so a program placed outside memory still counts as
        // listed and the title is refused if no other program loads.
        program_listed = program_listed || program;
        // An offset past the address space reads nothing.
        if (offset >= kAddressSpace) {
          report.NoteOutside(item, item.type, program);
          continue;
        }
        uint8_t* base = program ? main_.get() : io_.get();
        note(item, zip.ReadFile(item.file, base + offset, kAddressSpace - offset, 0, item.crc32),
             kAddressSpace - offset, program);
      } else if (item.type == "bgm" || item.type == "voice") {
        const bool bgm = item.type == "bgm";
        // For these types the offset is a song number, not an address, and picks a slot: number 3
        // with 8192-byte slots begins at 24576.
        if (offset >= mdata_num_) continue;
        const size_t slot = bgm ? mfile_size_ : vfile_size_;
        (bgm ? bgm_present_ : voice_present_)[offset] = 1;
        if (slot == 0) continue;
        note(item, zip.ReadFile(item.file, (bgm ? bgm_ : voice_).get() + size_t(offset) * slot, slot, 0, item.crc32),
             slot, false);
      }
    }
  }
  zip.Close();
  return !program_listed || report.ProgramLoaded();
}

void X1Driver::OpenLog(const std::string& archives) {
  if (!s98enable_) return;
  // Logging forces the timer that Open arms later to one period per output sample, so this must
  // run before the period is worked out.
  use_psgpcm_ = 1;
  s98_ = new S98Writer(kS98TickId, 10, 1000);
  // The order of the AddDevice calls fixes the numbers that Write passes to Log: 0 for the first
  // device, 2 for the second, 4 for the third. A YM2151 logged alone is the first device and so is
  // written as 0. A device inserted here shifts the numbers after it.
  if (variant_ == kOpn) {
    s98_->AddDevice(S98Writer::kAY38910, kPsgClock, 0, 0);
    s98_->AddDevice(S98Writer::kYM2203, kFmClock, 0, 0);
  } else if (s98enable_ == kS98Log2151) {
    s98_->AddDevice(S98Writer::kYM2151, kFmClock, 0, 0);
  } else {
    s98_->AddDevice(S98Writer::kAY38910, kPsgClock, 0, 0);
    s98_->AddDevice(S98Writer::kYM2151, kFmClock, 0, 0);
    if (variant_ == kOpmX2) s98_->AddDevice(S98Writer::kYM2151, kFmClock, 0, 0);
  }
  s98_->Open(archives);
}

void X1Driver::InitCpu() {
  // DaisyChain is static and takes no object, so this driver's CTC has to be bound before the
  // processor is given the chain.
  Z80Ctc::Bind(&ctc_);
  // The board helper fetches the control functions; the init is then given
  // the CTC's daisy chain, and the acknowledge is installed after it.
  cpu_.InitWithAck(&z80_info, nullptr);
  if (cpu_init_fn init = cpu_get_info(&z80_info, CPU_INFO_INIT).init) init(0, 0, Z80Ctc::DaisyChain(), nullptr);
  if (cpu_set_info_fn set = cpu_get_info(&z80_info, CPU_INFO_SET_INFO).set_info) {
    cpu_info_value v{};
    v.irq_callback = &X1Driver::AcknowledgeIrq;
    set(CPU_INFO_IRQ_CALLBACK, &v);
  }
  cpumem_set_bus16_be();
  cpumem_map_code_ram(0x0000, 0xFFFF, main_.get());
  cpumem_set_port_read(&X1Driver::ReadPort);
  cpumem_set_port_write(&X1Driver::WritePort);
  StartCpu();
}

void X1Driver::CreateChips() {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const bool ym2149 = variant_ == kOpm || variant_ == kOpmX2;
  psg_ = ssAY8910::Create(ym2149 ? ssAY8910::kYM2149 : ssAY8910::kAY8910,
                          classic_psg_ ? SS_ENGINE_CLASSIC : SS_ENGINE_FMSYN, 1, task.GetChipSettings());
  psg_->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
  psg_->SetVolume(0, 0, psg_mix_);
  // Selects register 7, the mixer, and writes 0x38. Its bits switch sources off: bits 3-5 set
  // silence the noise of the three channels, bits 0-2 clear leave their tones on.
  psg_->Write(0, 7);
  psg_->Write(1, 0x38);
  task.AddChip(psg_);

  if (variant_ == kOpm || variant_ == kOpmX2) {
    opm_[0] = ssYM2151::Create(0, 0, 1, SS_ENGINE_FMX, task.GetChipSettings());
    opm_[0]->Init(kFmClock, task.GetSettings().effective_sampling_rate());
    opm_[0]->SetVolume(0, 0, opm_mix_);
    opm_[0]->SetRealChipFmGain(opm_gain_);
    task.AddChip(opm_[0]);
  }
  if (variant_ == kOpn) {
    opn_ = ssYM2203::Create(0, 0, 1, true, false, SS_ENGINE_SETTING, task.GetChipSettings());
    opn_->Init(kFmClock, task.GetSettings().effective_sampling_rate());
    opn_->SetVolume(0, 0, opn_mix_);
    opn_->SetVolume(1, 0, opn_mix_);
    opn_->SetPartVolume(0, 0);
    opn_->SetPartVolume(1, 0);
    opn_->SetRealChipFmGain(opn_gain_);
    task.AddChip(opn_);
  }
  if (variant_ == kOpmX2) {
    opm_[1] = ssYM2151::Create(0, 0, 2, SS_ENGINE_FMX, task.GetChipSettings());
    task.StartChip(opm_[1], opm2_mix_, kFmClock);
  }
}

bool X1Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  if (ssDriverInfo* info = task.GetDriverInfo()) {
    if (!cpu_view_) cpu_view_ = new CPUInfo(this);
    info->SetCpuView(cpu_view_, 0);
    const PanelText& text = kPanel[variant_];
    info->SetTitle(text.title);
    info->SetChipNames(text.chips[0], text.chips[1], text.chips[2]);
  }
  if (!ReadOptions(config)) return false;
  // The cast keeps the low eight bits, so an option of 256 is loaded as 0.
  for (int n = 0; n < Z80Ctc::kChannels; ++n) ctc_.LoadConstant(n, static_cast<uint8_t>(ctc_constant_[n]));

  // The flags start at zero, so RequestData ignores a number for which the title lists no BGM
  // item.
  bgm_present_.reset(new uint8_t[mdata_num_ ? mdata_num_ : 1]());
  voice_present_.reset(new uint8_t[mdata_num_ ? mdata_num_ : 1]());
  bgm_.reset(new uint8_t[bgm_size_ ? bgm_size_ : 1]);
  voice_.reset(new uint8_t[voice_size_ ? voice_size_ : 1]);
  if (!timer_) timer_ = new ssTimer(kTimerId);

  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  const std::string archives = entry ? entry->archive : std::string();
  if (!LoadItems(config, archives)) return false;
  OpenLog(archives);
  InitCpu();

  views_[0]->SetMemory(io_.get() + kAddressSpace, kRegisterArea);
  // The view is cut at the end of memory: a debug_mem of 0xF800 leaves 0x800 bytes instead of
  // 4096.
  views_[1]->SetMemory(main_.get() + debug_mem_, std::min<uint32_t>(kDebugViewSize, kAddressSpace - debug_mem_));
  views_[2]->SetMemory(io_.get() + debug_io_, std::min<uint32_t>(kDebugViewSize, kAddressSpace - debug_io_));
  for (ssMemoryDump* view : views_) task.AddChip(view);

  // The chips must exist before the boot run below, because Write skips a chip whose pointer is
  // null and the program's set-up writes would be lost.
  CreateChips();

  // A use_psgpcm of 2 at 48000 Hz gives 2 / 48000 s, one expiry for two output samples. With 0 the
  // timer idles at 120 expiries a second.
  const double period = use_psgpcm_ ? double(use_psgpcm_) / task.GetSettings().effective_sampling_rate()
                                    : kIdleTimerPeriod;
  ssBoardArmTimer(*timer_, period);

  // Set after InitCpu has started the processor and before its first cycles, so that the title's
  // start address replaces the one from the start-up.
  cpu_set_int(&z80_info, CPU_INFO_REGISTER + Z80_PC, init_pc_);
  cpu_.Execute(kBootCycles);
  return true;
}

void X1Driver::Update(double step_seconds, double) {
  const double cycles = std::trunc(step_seconds * kCpuClock);
  // Written as a negated test so that NaN is turned away together with zero and negative steps.
  if (!(cycles > 0)) return;
  // In runs that end at the CTC's interrupts, as StepVariable steps, so
  // that no interrupt and no count is lost in a long step.
  for (auto left = static_cast<uint32_t>(std::min(cycles, 2147483647.0)); left > 0;) {
    // With 1000 cycles left and an interrupt due in 300, the first run is 300 cycles and the next
    // is taken from the remaining 700. The CTC must answer at least 1, or the loop would not end.
    const uint32_t run = std::min(left, ctc_.CyclesToNextInterrupt());
    RunCycles(run);
    left -= run;
  }
}

void X1Driver::RunCycles(uint32_t run) {
  // The Z80 runs first and the CTC catches up afterwards, so an interrupt due at the end of this
  // run is served in the next one.
  cpu_.Execute(static_cast<int>(run));
  // The CTC counts every cycle the Z80 ran, also those after an interrupt
  // that the program raised by reprogramming it in the middle of the run.
  for (uint32_t done = 0; done < run;) done += ctc_.Advance(run - done).run;
}

// Runs up to the request or the CTC's next interrupt, whichever is nearer, and reports the seconds
// used in result[0]. The return value is true when the whole request was used up, false when an
// interrupt cut it short.
bool X1Driver::StepVariable(double longest_seconds, double result[4]) {
  // Less than a cycle is carried to the next request and reported as used,
  // so that the sound task's step can end.
  const double wanted = (longest_seconds > 0 ? longest_seconds * kCpuClock : 0.0) + carry_cycles_;
  const double whole = std::trunc(std::min(wanted, 2147483647.0));
  // Three requests of 0.4 cycle show the carry: the first two run nothing and leave 0.4 and 0.8,
  // the third reaches 1.2, runs one cycle and leaves 0.2.
  if (whole < 1.0) {
    carry_cycles_ = wanted;
    if (result) result[0] = longest_seconds > 0 ? longest_seconds : 0.0;
    return true;
  }
  const auto cycles = static_cast<uint32_t>(whole);
  bool whole_request;
  const uint32_t next = ctc_.CyclesToNextInterrupt();
  const uint32_t run = std::min(cycles, next);
  RunCycles(run);
  // An interrupt due exactly at the end still counts as a whole request, since the wanted cycles
  // were run.
  whole_request = cycles <= next;
  if (result) {
    if (whole_request) {
      result[0] = longest_seconds;
      carry_cycles_ = wanted - whole;
    } else {
      // The carried part was reported as used by an earlier call, so it is taken off here. With
      // 0.5 cycle carried and an interrupt after 4, the caller is told 3.5 cycles, and the carry
      // is spent.
      result[0] = (run - carry_cycles_) / kCpuClock;
      carry_cycles_ = 0.0;
    }
  }
  // The dumps are renewed on steps that ran cycles; the return for less than a cycle leaves them
  // as they were.
  RefreshRegisterArea();
  return whole_request;
}

void X1Driver::RefreshRegisterArea() {
  // Layout of the area: the PSG at 0, the first YM2151 or the YM2203 at 0x100, the second YM2151
  // at 0x200. The first two FM chips can share a place because CreateChips makes one or the other.
  // Clearing first leaves zeros where the variant has no chip.
  uint8_t* area = io_.get() + kAddressSpace;
  std::memset(area, 0, kRegisterArea);
  if (psg_) psg_->DumpRegisters(area, 16, 0);
  if (opm_[0]) opm_[0]->DumpRegisters(area + 0x100, 256, 0);
  if (opn_) opn_->DumpRegisters(area + 0x100, 256, 0);
  if (opm_[1]) opm_[1]->DumpRegisters(area + 0x200, 256, 0);
}

bool X1Driver::Play(int code) {
  // The code packs three values: bits 0-7 the song number, bits 8-23 a byte offset into its data,
  // bits 24-31 a byte for port 0x000F. 0x02010005 is song 5 from offset 0x0100 with 2 in that
  // port. The command is stored after them, so it does not stand beside the values of an earlier
  // song.
  const auto c = static_cast<uint32_t>(code);
  io_[kRequestPort] = static_cast<uint8_t>(c);
  io_[kCodeHighPort] = static_cast<uint8_t>(c >> 24);
  bgm_offset_ = static_cast<uint16_t>(c >> 8);
  io_[kCommandPort] = kCommandPlay;
  if (s98_) s98_->Start();
  return true;
}

bool X1Driver::Stop() {
  io_[kCommandPort] = kCommandStop;
  if (s98_) s98_->Close();
  return true;
}

void X1Driver::RequestData(uint8_t number) {
  if (number == kRequestClear) {
    io_[kCommandPort] = 0;
    return;
  }
  // A number beyond the table or without a BGM item copies nothing and leaves the command
  // standing.
  if (number >= mdata_num_ || !bgm_present_[number]) return;
  // Number 2 with 8192-byte slots and an offset of 0x100 is read from 16384 + 256 = 16640.
  // CopyInside cuts the transfer at the end of the buffer and of main memory.
  CopyInside(main_.get(), kAddressSpace, mdata_addr_, bgm_.get(), bgm_size_,
             size_t(number) * mfile_size_ + bgm_offset_, mdata_size_);
  // The voice file goes by the same number as the song, but Play's offset does not apply to it.
  // Without one, the voice data already in main memory stays.
  if (voice_present_[number])
    CopyInside(main_.get(), kAddressSpace, vdata_addr_, voice_.get(), voice_size_, size_t(number) * vfile_size_,
               vdata_size_);
  io_[kCommandPort] = 0;
}

void X1Driver::Log(int c, int phase, int value) {
  if (s98_) s98_->Write(c, phase, value);
}

uint8_t X1Driver::Read(uint16_t port) {
  switch (port) {
    case 0x0000:
      // Reading the command ends the processor's slice, so a polling loop does not use up the rest
      // of the run. The read does not clear the command; RequestData does that.
      cpu_.EndSlice();
      return io_[port];
    case 0x00E0:
    case 0x00E1: return opn_ ? opn_->Read(port & 1) : 0xFF;
    case 0x0700:
    case 0x0701: return opm_[0] ? opm_[0]->Read(port & 1) : 0xFF;
    // This port gives back the byte last stored in it when the YM2151 is there, and 0xFF when the
    // variant has none; 0x070C does the same for the second chip.
    case 0x0704: return opm_[0] ? io_[port] : 0xFF;
    case 0x0708:
    case 0x0709: return opm_[1] ? opm_[1]->Read(port & 1) : 0xFF;
    case 0x070C: return opm_[1] ? io_[port] : 0xFF;
    case 0x0705:
    case 0x0706:
    case 0x0707:
    case 0x070D:
    case 0x070E:
    case 0x070F: return 0xFF;
    case 0x1A01: return 0x00;
    default: break;
  }
  if (port >= 0x1B00 && port <= 0x1CFF) return psg_ ? psg_->Read() : 0xFF;
  if (port >= 0x1FA0 && port <= 0x1FA3) return ctc_.ReadCounter(port & 3);
  // Ports without a device act as memory: they return what a "data" item loaded or what was last
  // written.
  return io_[port];
}

void X1Driver::Write(uint16_t port, uint8_t value) {
  const bool only2151 = s98enable_ == kS98Log2151;
  switch (port) {
    case 0x0001: RequestData(value); break;
    case 0x00E0:
    case 0x00E1:
      if (opn_) {
        opn_->Write(port & 1, value);
        Log(2, port & 1, value);
      }
      break;
    case 0x0700:
    case 0x0701:
      if (opm_[0]) {
        opm_[0]->Write(port & 1, value);
        Log(only2151 ? 0 : 2, port & 1, value);
      }
      break;
    case 0x0708:
    case 0x0709:
      if (opm_[1]) {
        opm_[1]->Write(port & 1, value);
        if (!only2151) Log(4, port & 1, value);
      }
      break;
    default:
      if (port >= 0x1B00 && port <= 0x1CFF) {
        // The high byte of the port is 0x1C for a register select and 0x1B for data. The chip gets
        // that byte itself, while the log gets 0 or 1.
        if (psg_) psg_->Write(port >> 8, value);
        if (!only2151) Log(0, (port >> 8) == 0x1C ? 0 : 1, value);
      } else if (port >= 0x1FA0 && port <= 0x1FA3) {
        ctc_.Write(port & 3, value);
      }
      break;
  }
  // Writes to device ports are kept here too. For port 1 this replaces the song number Play had
  // left, so the program must read the number before it writes a request.
  io_[port] = value;
}

uint8_t X1Driver::ReadPort(uint16_t port) { return instance_ ? instance_->Read(port) : 0xFF; }

void X1Driver::WritePort(uint16_t port, uint8_t value) {
  if (instance_) instance_->Write(port, value);
}

int X1Driver::AcknowledgeIrq(int line) {
  // Just a line in the hold state is released by the acknowledge. The CTC asserts its line
  // instead, so that one stays up until the CTC lowers it through CtcLine.
  if (instance_ && cpu_input_state(&z80_info, line) == CPU_LINE_HOLD) instance_->cpu_.SetLine(line, CPU_LINE_CLEAR);
  return 0xFF;
}

void X1Driver::CtcLine(void* context, int state) {
  // The context is the driver the constructor registered, so this callback works without
  // instance_.
  static_cast<X1Driver*>(context)->cpu_.SetLine(0, state ? CPU_LINE_ASSERT : CPU_LINE_CLEAR);
}

void X1Driver::CPUInfo::GetRegisterValues(uint32_t values[DRIVER_INFO_MAX_REGISTERS]) {
  for (int row = 0; row < static_cast<int>(std::size(kRegisterRows)); ++row)
    if (kRegisterRows[row])
      values[row] = static_cast<uint32_t>(cpu_get_info(&z80_info, CPU_INFO_REGISTER + kRegisterRows[row]).i);
  const Z80Ctc& ctc = driver_->ctc_;
  for (int n = 0; n < Z80Ctc::kChannels; ++n) {
    const Z80Ctc::Channel& c = ctc.GetChannel(n);
    // Offset 0 in the block is the channel's label and offset 1 the vector, which is filled for
    // channel 0 alone because the other channels have a blank row there.
    uint32_t* row = values + kCtcFirstRow + n * kCtcRowsPerChannel;
    if (n == 0) row[1] = c.vector;
    row[2] = c.control;
    row[3] = c.prescaler;
    row[4] = c.time_constant;
    row[5] = c.down;
  }
}

void X1Driver::CPUInfo::GetRegisterDefs(ssRegisterDef defs[DRIVER_INFO_MAX_REGISTERS]) {
  // Copies kRegisterViewRows entries, so that count must not exceed DRIVER_INFO_MAX_REGISTERS.
  std::copy(std::begin(kRegisterDefs), std::end(kRegisterDefs), defs);
}
