#include "drivers/base/board_driver.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "archive/unzip.h"
#include "drivers/base/sound_driver.h"
#include "titles/driver_config.h"

int ssBoardMatchSubtype(ssIfDriverConfig* config, const char* tag, const char* const* subtypes,
                        size_t count) {
  if (!config || !tag) return -1;
  if (config->GetDriver() != tag) return -1;
  const std::string type = config->GetDriverType();
  for (size_t i = 0; i < count; ++i)
    if (subtypes[i] && type == subtypes[i]) return static_cast<int>(i);
  return -1;
}

namespace {

const ssBoardRegion* FindRegion(const ssBoardRegion* regions, size_t count, const std::string& name) {
  for (size_t i = 0; i < count; ++i)
    if (regions[i].name && name == regions[i].name) return &regions[i];
  return nullptr;
}

}  // namespace

bool ssBoardLoadRegions(ssSoundDriver& driver, ssIfDriverConfig* config, const ssBoardRegion* regions,
                        size_t count, ssBoardErrorStyle style) {
  // Only title entries carry an archive list and file items.
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  if (!entry) {
    if (style == ssBoardErrorStyle::kStrict)
      driver.SetError(ssSoundDriver::kErrorArchiveOpen, std::string());
    return style == ssBoardErrorStyle::kLenient;
  }
  auto zip = std::make_unique<ssUnZip>();
  if (!zip->Open(entry->archive)) {
    if (style == ssBoardErrorStyle::kStrict) {
      driver.SetError(ssSoundDriver::kErrorArchiveOpen, entry->archive);
      return false;
    }
    if (style == ssBoardErrorStyle::kQuiet) return false;
  }
  for (const ssRomEntry& item : entry->roms) {
    const ssBoardRegion* region = FindRegion(regions, count, item.type);
    if (!region || !region->base) continue;
    // The offset comes from the title list: nothing lands outside the region.
    const size_t offset = region->ignore_offset ? 0 : static_cast<size_t>(static_cast<uint32_t>(item.offset));
    if (item.offset < 0 && !region->ignore_offset) continue;
    if (offset >= region->size) continue;
    const size_t limit = region->size - offset;
    const int32_t got = zip->ReadFile(item.file, region->base + offset, limit, 0, item.crc32);
    if (got > 0 && region->swap_words) {
      uint8_t* p = region->base + offset;
      for (int32_t i = 0; i + 1 < got; i += 2) std::swap(p[i], p[i + 1]);
    }
    if (got < 0 && style == ssBoardErrorStyle::kStrict) {
      driver.SetError(ssSoundDriver::kErrorArchiveNotFound, item.file);
      zip->Close();
      return false;
    }
  }
  zip->Close();
  return true;
}

void ssBoardCpu::Init(cpu_info_fn info, cpu_irq_callback ack) {
  info_ = info;
  if (!info_) return;
  execute_ = cpu_get_info(info_, CPU_INFO_EXECUTE).execute;
  reset_ = cpu_get_info(info_, CPU_INFO_RESET).reset;
  exit_ = cpu_get_info(info_, CPU_INFO_EXIT).exit;
  if (cpu_init_fn init = cpu_get_info(info_, CPU_INFO_INIT).init) init(0, 0, nullptr, ack);
  if (ack) {
    if (cpu_set_info_fn set = cpu_get_info(info_, CPU_INFO_SET_INFO).set_info) {
      cpu_info_value v{};
      v.irq_callback = ack;
      set(CPU_INFO_IRQ_CALLBACK, &v);
    }
  }
}

void ssBoardCpu::Reset() {
  if (reset_) reset_();
}

void ssBoardCpu::Exit() {
  if (exit_) exit_();
  execute_ = nullptr;
  reset_ = nullptr;
  exit_ = nullptr;
}

int ssBoardCpu::Execute(int cycles) {
  if (!execute_ || cycles <= 0) return 0;
  return execute_(cycles);
}

void ssBoardCpu::RunFor(double seconds, double clock) {
  const double cycles = seconds * clock;
  if (!(cycles >= 1.0)) return;
  Execute(cycles >= 2147483647.0 ? 2147483647 : static_cast<int>(cycles));
}

void ssBoardCpu::SetLine(int line, int state) {
  if (info_) cpu_set_input_line(info_, line, state);
}

void ssBoardCpu::PulseLine(int line) {
  SetLine(line, CPU_LINE_ASSERT);
  SetLine(line, CPU_LINE_CLEAR);
}

int ssBoardCpu::GetLine(int line) const {
  return info_ ? cpu_input_state(info_, line) : 0;
}

int ssBoardCpu::AcknowledgeHold(int line, int vector) {
  if (GetLine(line) == CPU_LINE_HOLD) SetLine(line, CPU_LINE_CLEAR);
  return vector;
}
