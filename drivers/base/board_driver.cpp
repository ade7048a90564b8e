#include "drivers/base/board_driver.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "archive/unzip.h"
#include "cpu/env/cpumem.h"
#include "drivers/base/option_defaults.h"
#include "drivers/base/sound_driver.h"
#include "titles/driver_config.h"

namespace {
std::atomic<ssBoardSubtypeProbe> g_subtype_probe{nullptr};
}  // namespace

void ssBoardSetSubtypeProbe(ssBoardSubtypeProbe probe) { g_subtype_probe.store(probe); }

int ssBoardMatchSubtype(ssIfDriverConfig* config, const char* tag, const char* const* subtypes,
                        size_t count) {
  if (!config || !tag) return -1;
  if (config->GetDriver() != tag) return -1;
  if (ssBoardSubtypeProbe probe = g_subtype_probe.load(std::memory_order_relaxed)) probe(tag, subtypes, count);
  const std::string type = config->GetDriverType();
  for (size_t i = 0; i < count; ++i)
    if (subtypes[i] && type == subtypes[i]) return static_cast<int>(i);
  return -1;
}

namespace {

const ssBoardRegion* FindRegion(const ssBoardRegion* regions, size_t count, const ssRomEntry& item) {
  const uint32_t offset = static_cast<uint32_t>(item.offset);
  for (size_t i = 0; i < count; ++i)
    if (regions[i].name && item.type == regions[i].name && offset >= regions[i].from_offset) return &regions[i];
  return nullptr;
}

// Reads an entry whole into a staging buffer and spreads it over every other
// byte from `dst`, as far as `room` bytes reach. Returns what ReadFile gave.
int32_t ReadAlternate(ssUnZip& zip, const ssRomEntry& item, uint8_t* dst, size_t room) {
  const int32_t size = zip.GetFileSize(item.file, item.crc32);
  if (size < 0) return size;
  const size_t fits = (room + 1) / 2;  // bytes i with 2i < room
  const size_t length = static_cast<size_t>(size) < fits ? static_cast<size_t>(size) : fits;
  if (length == 0) return 0;
  const std::unique_ptr<uint8_t[]> staging(new uint8_t[length]);
  const int32_t got = zip.ReadFile(item.file, staging.get(), length, 0, item.crc32);
  for (int32_t i = 0; i < got; ++i) dst[2 * static_cast<size_t>(i)] = staging[static_cast<size_t>(i)];
  return got;
}

}  // namespace

size_t ssBoardInterleaveHalves(uint8_t* dst, size_t dst_size, const uint8_t* staging, size_t staging_size,
                               size_t half) {
  size_t words = half;
  if (words > dst_size / 2) words = dst_size / 2;
  if (half > staging_size) return 0;
  if (words > staging_size - half) words = staging_size - half;
  for (size_t i = 0; i < words; ++i) {
    dst[2 * i] = staging[i];
    dst[2 * i + 1] = staging[half + i];
  }
  return words;
}

namespace {

// A whole ROM image is a number of 256-byte pages: a member that fills less
// than its room and ends inside a page was cut short (a smaller ROM of whole
// pages cannot be told from a cut one, and is not reported).
constexpr size_t kRomPage = 256;

// The region whose image the board cannot run without: "code".
bool IsCodeRegion(const ssBoardRegion& region) {
  return region.program || (region.name && std::strcmp(region.name, "code") == 0);
}

}  // namespace

// What became of one item: its text when it is reported, empty when it read
// whole. `got` is ReadFile's answer for `room` bytes of room.
std::string ssBoardMemberProblem(const ssRomEntry& item, int32_t got, size_t room, int* kind) {
  if (got == -1) {
    *kind = ssSoundDriver::kErrorArchiveNotFound;
    return item.file;
  }
  *kind = ssSoundDriver::kErrorFileRead;
  if (got < 0) return item.file;
  const size_t n = static_cast<size_t>(got);
  if (n >= room || (n != 0 && n % kRomPage == 0)) return {};
  return item.file + " (" + std::to_string(n) + " of " + std::to_string(room) + " bytes)";
}

void ssBoardWarnMember(ssSoundDriver& driver, const ssRomEntry& item, int32_t got, size_t room) {
  int kind = ssSoundDriver::kErrorNone;
  const std::string problem = ssBoardMemberProblem(item, got, room, &kind);
  if (!problem.empty()) driver.AddWarning(kind, problem);
}

int32_t ssBoardOptionOr(ssIfDriverConfig* config, const char* name, int32_t def) {
  return config ? config->GetOption(name, def) : def;
}

int32_t ssBoardOption(ssSoundDriver& driver, ssIfDriverConfig* config, const char* name, int32_t def, int32_t lo,
                      int32_t hi) {
  const int32_t value = ssBoardOptionOr(config, name, def);
  if (value >= lo && value <= hi) return value;
  const int32_t used = value < lo ? lo : hi;
  driver.AddWarning(ssSoundDriver::kErrorText, ssOptionClampText(name, value, lo, hi, used));
  return used;
}

bool ssBoardOptionInRange(ssSoundDriver& driver, ssIfDriverConfig* config, const char* name, int32_t def,
                          int32_t lo, int32_t hi, int32_t* value) {
  const int32_t v = ssBoardOptionOr(config, name, def);
  if (v < lo || v > hi) {
    driver.SetError(ssSoundDriver::kErrorText, ssOptionRangeText(name, v, lo, hi));
    return false;
  }
  *value = v;
  return true;
}

std::string ssBoardUnsupportedCartridge(ssIfDriverConfig* config, const char* region, uint32_t crc) {
  std::string name;
  if (auto* entry = dynamic_cast<ssDriverConfig*>(config))
    for (const ssRomEntry& item : entry->roms)
      if (item.type == region) name = item.file;
  char text[48];
  std::snprintf(text, sizeof text, " (CRC-32 %08X)", static_cast<unsigned>(crc));
  return "Unsupported cartridge: " + name + text;
}

// ---- What the items gave --------------------------------------------------------

ssBoardLoadReport::ssBoardLoadReport(ssSoundDriver& driver, const char* program) : driver_(driver), program_(program) {}

bool ssBoardLoadReport::OpenArchives(ssIfDriverConfig* config, ssUnZip& zip, bool needs_program) {
  // Only title entries carry an archive list and file items.
  entry_ = dynamic_cast<ssDriverConfig*>(config);
  if (!entry_) {
    driver_.SetError(ssSoundDriver::kErrorArchiveOpen, std::string());
    return false;
  }
  if (needs_program) {
    bool listed = false;
    for (const ssRomEntry& item : entry_->roms) listed = listed || item.type == program_;
    if (!listed) {
      driver_.SetError(ssSoundDriver::kErrorText, "No \"" + program_ + "\" file in the title's ROM list");
      return false;
    }
  }
  if (!zip.Open(entry_->archive)) {
    driver_.SetError(ssSoundDriver::kErrorArchiveOpen, entry_->archive);
    return false;
  }
  return true;
}

void ssBoardLoadReport::Note(const ssRomEntry& item, int32_t got, size_t room, bool program) {
  if (program && got > 0) program_loaded_ = true;
  int kind = ssSoundDriver::kErrorNone;
  const std::string problem = ssBoardMemberProblem(item, got, room, &kind);
  if (problem.empty()) return;
  Problem(program, kind, problem);
}

void ssBoardLoadReport::NoteOutside(const ssRomEntry& item, const std::string& region, bool program) {
  Problem(program, ssSoundDriver::kErrorText,
          item.file + ": offset " + std::to_string(item.offset) + " lies outside region \"" + region + "\"");
}

void ssBoardLoadReport::Problem(bool program, int kind, const std::string& detail) {
  if (program && program_kind_ == ssSoundDriver::kErrorNone) {
    program_kind_ = kind;
    program_detail_ = detail;
  }
  driver_.AddWarning(kind, detail);
}

bool ssBoardLoadReport::ProgramLoaded() {
  if (program_loaded_) return true;
  if (program_kind_ == ssSoundDriver::kErrorNone)
    driver_.SetError(ssSoundDriver::kErrorText, "No \"" + program_ + "\" file in the title's ROM list");
  else
    driver_.SetError(program_kind_, program_detail_);
  return false;
}

bool ssBoardLoadRegions(ssSoundDriver& driver, ssIfDriverConfig* config, const ssBoardRegion* regions,
                        size_t count, ssBoardErrorStyle style, int missing_kind) {
  // A board whose listed program gave nothing plays nothing: when every
  // item of the program's regions is missing, empty or outside its region,
  // Open fails with the first one's reason. A title that lists none runs
  // what the board has without it (a BIOS, or no program at all).
  bool has_code_region = false;
  const char* code_name = "code";
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  for (size_t i = 0; i < count; ++i) {
    if (!IsCodeRegion(regions[i]) || !regions[i].base) continue;
    if (!has_code_region) code_name = regions[i].name;
    if (entry)
      for (const ssRomEntry& item : entry->roms)
        if (item.type == regions[i].name) code_name = regions[i].name;
    has_code_region = true;
  }
  ssBoardLoadReport report(driver, code_name);
  auto zip = std::make_unique<ssUnZip>();
  if (!report.OpenArchives(config, *zip, false)) return false;
  bool program_listed = false;
  for (const ssRomEntry& item : entry->roms) {
    const ssBoardRegion* region = FindRegion(regions, count, item);
    if (!region || !region->base) continue;
    const bool code = IsCodeRegion(*region);
    program_listed = program_listed || code;
    // The offset comes from the title list: nothing lands outside the region.
    const size_t offset = region->ignore_offset ? 0 : static_cast<size_t>(static_cast<uint32_t>(item.offset));
    if ((item.offset < 0 && !region->ignore_offset) || offset >= region->size) {
      report.NoteOutside(item, region->name, code);
      continue;
    }
    size_t limit = region->size - offset;
    if (region->item_limit != 0 && region->item_limit < limit) limit = region->item_limit;
    const bool alternate = region->spread == ssBoardSpread::kAlternate;
    const int32_t got = alternate ? ReadAlternate(*zip, item, region->base + offset, limit)
                                  : zip->ReadFile(item.file, region->base + offset, limit, 0, item.crc32);
    if (got > 0 && region->loaded) *region->loaded = static_cast<size_t>(got);
    if (got > 0 && region->swap_words) {
      uint8_t* p = region->base + offset;
      for (int32_t i = 0; i + 1 < got; i += 2) std::swap(p[i], p[i + 1]);
    }
    if (got < 0 && (style == ssBoardErrorStyle::kStrict || style == ssBoardErrorStyle::kStrictGoOn)) {
      int kind = ssSoundDriver::kErrorNone;
      const std::string problem = ssBoardMemberProblem(item, got, limit, &kind);
      driver.SetError(got == -1 ? missing_kind : kind, item.file);
      if (style == ssBoardErrorStyle::kStrict) {
        zip->Close();
        return false;
      }
    }
    report.Note(item, got, alternate ? (limit + 1) / 2 : limit, code);
  }
  zip->Close();
  return !has_code_region || !program_listed || report.ProgramLoaded();
}

// ---- Processor state ---------------------------------------------------------

namespace {

// The processors initialised and not yet gone; a board has at most a few.
constexpr int kMaxLiveCpus = 16;
ssBoardCpu* live_cpus[kMaxLiveCpus] = {};
// The processor inside its Execute call, innermost.
const ssBoardCpu* running_cpu = nullptr;

}  // namespace

// Loads the processor for one call. From inside another processor's Execute
// the running one, and the memory slot it ran in, are put back afterwards.
class ssBoardCpu::Use {
 public:
  explicit Use(const ssBoardCpu& cpu) : cpu_(const_cast<ssBoardCpu&>(cpu)) {
    nested_ = running_cpu && running_cpu != &cpu_;
    if (nested_) slot_ = cpumem_current_cpu();
    cpu_.Select();
    if (!cpu_.shared_ || cpu_.resident_) return;
    for (ssBoardCpu* other : live_cpus) {
      if (other && other != &cpu_ && other->info_ == cpu_.info_ && other->resident_) {
        other->SaveContext();
        displaced_ = other;
      }
    }
    if (cpu_.context_saved_ && cpu_.set_context_) cpu_.set_context_(cpu_.context_.get());
    cpu_.resident_ = true;
  }
  ~Use() {
    if (!nested_) return;
    if (displaced_ && displaced_->set_context_) {
      cpu_.SaveContext();
      displaced_->set_context_(displaced_->context_.get());
      displaced_->resident_ = true;
    }
    cpumem_select_cpu(slot_);
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;

 private:
  ssBoardCpu& cpu_;
  ssBoardCpu* displaced_ = nullptr;
  bool nested_ = false;
  int slot_ = 0;
};

ssBoardCpu::~ssBoardCpu() { Leave(); }

void ssBoardCpu::SaveContext() {
  resident_ = false;
  if (!get_context_ || context_size_ == 0) return;
  if (!context_) context_.reset(new uint8_t[context_size_]());
  get_context_(context_.get());
  context_saved_ = true;
}

// Enters the live list; a core another live processor uses becomes shared,
// and the context in it is saved before this processor's init replaces it.
void ssBoardCpu::Join() {
  if (!joined_) {
    for (ssBoardCpu*& slot : live_cpus) {
      if (!slot) {
        slot = this;
        joined_ = true;
        break;
      }
    }
  }
  for (ssBoardCpu* other : live_cpus) {
    if (!other || other == this || other->info_ != info_) continue;
    other->shared_ = shared_ = true;
    if (other->resident_) other->SaveContext();
  }
  resident_ = true;
  context_saved_ = false;
}

void ssBoardCpu::Leave() {
  if (!joined_) return;
  for (ssBoardCpu*& slot : live_cpus)
    if (slot == this) slot = nullptr;
  joined_ = false;
  resident_ = false;
  if (running_cpu == this) running_cpu = nullptr;
}

void ssBoardCpu::InitWithAck(cpu_info_fn info, cpu_irq_callback ack, const void* config) {
  info_ = info;
  if (!info_) return;
  Select();
  execute_ = cpu_get_info(info_, CPU_INFO_EXECUTE).execute;
  reset_ = cpu_get_info(info_, CPU_INFO_RESET).reset;
  exit_ = cpu_get_info(info_, CPU_INFO_EXIT).exit;
  get_context_ = cpu_get_info(info_, CPU_INFO_GET_CONTEXT).get_context;
  set_context_ = cpu_get_info(info_, CPU_INFO_SET_CONTEXT).set_context;
  // Contexts are a few hundred bytes; anything beyond this is not a context.
  constexpr int64_t kMaxContext = 1 << 20;
  const int64_t size = cpu_get_int(info_, CPU_INFO_CONTEXT_SIZE);
  context_size_ = get_context_ && set_context_ && size > 0 && size <= kMaxContext ? static_cast<size_t>(size) : 0;
  context_.reset();
  Join();
  icount_ = cpu_get_info(info_, CPU_INFO_CYCLE_COUNTER).icount;
  elapsed_ = 0;
  if (cpu_init_fn init = cpu_get_info(info_, CPU_INFO_INIT).init) init(slot_ < 0 ? 0 : slot_, 0, config, ack);
  ClearInputLines();
}

// A core keeps its input lines in its own state, which outlives a board: a
// line the last board left asserted would reach this one's program. A new
// processor starts with every line clear.
void ssBoardCpu::ClearInputLines() {
  constexpr int64_t kMaxLines = 32;
  const int64_t lines = std::clamp<int64_t>(cpu_get_int(info_, CPU_INFO_INPUT_LINES), 0, kMaxLines);
  for (int line = 0; line < lines; ++line)
    if (cpu_input_state(info_, line) != CPU_LINE_CLEAR) cpu_set_input_line(info_, line, CPU_LINE_CLEAR);
  if (cpu_input_state(info_, CPU_INPUT_LINE_NMI) != CPU_LINE_CLEAR)
    cpu_set_input_line(info_, CPU_INPUT_LINE_NMI, CPU_LINE_CLEAR);
}

void ssBoardCpu::Init(cpu_info_fn info, cpu_irq_callback ack) {
  InitWithAck(info, ack);
  if (!info_) return;
  if (ack) {
    if (cpu_set_info_fn set = cpu_get_info(info_, CPU_INFO_SET_INFO).set_info) {
      cpu_info_value v{};
      v.irq_callback = ack;
      set(CPU_INFO_IRQ_CALLBACK, &v);
    }
  }
}

void ssBoardCpu::Select() const {
  if (slot_ >= 0) cpumem_select_cpu(slot_);
}

void ssBoardCpu::Reset() {
  Use use(*this);
  elapsed_ = 0;
  carry_ = 0.0;
  if (reset_) reset_();
}

void ssBoardCpu::Exit() {
  {
    Use use(*this);
    if (exit_) exit_();
  }
  Leave();
  // The next board starts as the program does, in slot 0: a processor
  // without a slot of its own runs in whichever slot is selected, and the
  // second processor of a board leaves slot 1 selected.
  if (!running_cpu) cpumem_select_cpu(0);
  execute_ = nullptr;
  reset_ = nullptr;
  exit_ = nullptr;
}

void ssBoardCpu::KeepRegisters() {
  for (int n = 0; n < kRegisters; ++n)
    registers_[n] = static_cast<uint32_t>(cpu_get_int(info_, CPU_INFO_REGISTER + static_cast<uint32_t>(n)));
}

int ssBoardCpu::Execute(int cycles) {
  if (!execute_ || cycles <= 0) return 0;
  Use use(*this);
  const ssBoardCpu* outer = running_cpu;
  running_cpu = this;
  requested_ = cycles;
  cut_ = 0;
  const int ran = execute_(cycles);
  // The core counts a slice ended by EndSlice as run whole.
  const int64_t counted = static_cast<int64_t>(ran) - cut_;
  if (counted > 0) elapsed_ += static_cast<uint64_t>(counted);
  requested_ = 0;
  cut_ = 0;
  running_cpu = outer;
  if (shared_) KeepRegisters();
  return ran;
}

void ssBoardCpu::RunFor(double seconds, double clock) {
  const double cycles = seconds * clock;
  if (!(cycles >= 1.0)) return;
  Execute(cycles >= 2147483647.0 ? 2147483647 : static_cast<int>(cycles));
}

void ssBoardCpu::RunForRounded(double seconds, double clock) {
  const double cycles = seconds * clock + 0.5;
  if (!(cycles >= 1.0)) return;
  Execute(cycles >= 2147483647.0 ? 2147483647 : static_cast<int>(cycles));
}

void ssBoardCpu::RunForExact(double seconds, double clock) {
  const double due = carry_ + seconds * clock;
  if (!std::isfinite(due)) {
    carry_ = 0.0;
    return;
  }
  if (!(due >= 1.0)) {
    carry_ = due;
    return;
  }
  const int ask = due >= 2147483647.0 ? 2147483647 : static_cast<int>(due);
  const uint64_t before = ElapsedCycles();
  if (Execute(ask) <= 0) {
    carry_ = 0.0;
    return;
  }
  const double ran = static_cast<double>(ElapsedCycles() - before);
  // A slice cut short by EndSlice owes nothing past the fraction.
  carry_ = due - std::max(ran, static_cast<double>(ask));
}

void ssBoardCpu::EndSlice() {
  if (!info_) return;
  Use use(*this);
  if (!icount_) return;
  if (running_cpu == this && *icount_ > 0) cut_ += *icount_;
  *icount_ = 0;
}

uint64_t ssBoardCpu::ElapsedCycles() const {
  if (running_cpu != this || !icount_) return elapsed_;
  const int64_t in_slice = requested_ - cut_ - *icount_;
  return in_slice > 0 ? elapsed_ + static_cast<uint64_t>(in_slice) : elapsed_;
}

void ssBoardCpu::SetLine(int line, int state) {
  if (!info_) return;
  Use use(*this);
  cpu_set_input_line(info_, line, state);
}

void ssBoardCpu::PulseLine(int line) {
  SetLine(line, CPU_LINE_ASSERT);
  SetLine(line, CPU_LINE_CLEAR);
}

int ssBoardCpu::GetLine(int line) const {
  if (!info_) return 0;
  Use use(*this);
  return cpu_input_state(info_, line);
}

int64_t ssBoardCpu::GetRegister(int n) const {
  if (!info_ || n < 0) return 0;
  Use use(*this);
  return cpu_get_int(info_, CPU_INFO_REGISTER + static_cast<uint32_t>(n));
}

int ssBoardCpu::AcknowledgeHold(int line, int vector) {
  if (GetLine(line) == CPU_LINE_HOLD) SetLine(line, CPU_LINE_CLEAR);
  return vector;
}

int ssBoardCpu::RememberedIndex(int line) {
  if (line == CPU_INPUT_LINE_NMI) return kRememberedLines - 1;
  return line >= 0 && line < kRememberedLines - 1 ? line : -1;
}

void ssBoardCpu::SetRememberedLine(int line, int state) {
  const int i = RememberedIndex(line);
  if (i >= 0) remembered_[i] = static_cast<uint8_t>(state);
  SetLine(line, state);
}

int ssBoardCpu::GetRememberedLine(int line) const {
  const int i = RememberedIndex(line);
  return i >= 0 ? remembered_[i] : CPU_LINE_CLEAR;
}

int ssBoardCpu::AcknowledgeRemembered(int line, int vector) {
  if (GetRememberedLine(line) == CPU_LINE_HOLD) SetRememberedLine(line, CPU_LINE_CLEAR);
  return vector;
}

void ssBoardCpu::ForgetLines() {
  for (uint8_t& s : remembered_) s = CPU_LINE_CLEAR;
}
