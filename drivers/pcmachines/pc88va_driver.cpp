#include "drivers/pcmachines/pc88va_driver.h"

#include <iterator>
#include <string>
#include <vector>

#include "archive/unzip.h"
#include "core/sound_task.h"
#include "drivers/base/board_driver.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/pcmachines/pc98_record_parts.h"
#include "drivers/pcmachines/pc_items.h"
#include "drivers/pcmachines/pc_views.h"
#include "machines/cpu286/i286.h"
#include "sound/chips/memory_dump.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "pc88va";
constexpr const char* kWords[] = {"opn", "opna"};  // boards 0 and 1

#define VA_SSG(chip) {"ssg_mix", -4, chip "(SSG) mixing level"}
const ssDriverTypeRecord kRecords[] = {
    {kTag, "opn", {"NEC PC-88VA"}, PC98_FILES(),
     {{"clockmul", 2, "x86 clock multiple"}, {"opn_mix", 384, "YM2203(TOTAL) mixing level"},
      {"fm_mix", 0, "YM2203(FM) mixing level"}, VA_SSG("YM2203"), FM3EX, HOST_PORT_TAIL, PC98_WSTIMER}},
    {kTag, "opna", {"NEC PC-88VA2"}, PC98_FILES(),
     {{"clockmul", 2, "x86 clock multiple"}, {"opna_mix", 384, "YM2608(TOTAL) mixing level"},
      {"fm_mix", 0, "YM2608(FM) mixing level"}, VA_SSG("YM2608"), {"rhy_mix", 0, "YM2608(Rhythm) mixing level"},
      {"adpcm_mix", 0, "YM2608(ADPCM) mixing level"}, FM3EX, HOST_PORT_TAIL, PC98_WSTIMER}},
    {},
};
#undef VA_SSG

PC88VA* va() { return PC88VA::Instance(); }
uint8_t va_read8(uint32_t a) { return va()->Read8(a); }
uint16_t va_read16(uint32_t a) { return va()->Read16(a); }
void va_write8(uint32_t a, uint8_t v) { va()->Write8(a, v); }
void va_write16(uint32_t a, uint16_t v) { va()->Write16(a, v); }
bool is_host_port(uint32_t port) { return (port & 0xFFF0) == 0x7D0; }

}  // namespace

PC88VA* PC88VA::instance_ = nullptr;

void PC88VA::Register(ssDriverRegistry& registry) { registry.Register(kTag, &PC88VA::Create, kRecords); }

ssSoundDriver* PC88VA::Create(ssIfDriverConfig* config) {
  const int board = ssBoardMatchSubtype(config, kTag, kWords, std::size(kWords));
  if (board < 0) return nullptr;
  return ssCreateDriverOnce(instance_, [&] { return new PC88VA(board); });
}

PC88VA::PC88VA(int board)
    : cpu_view_(std::make_unique<ssMemoryDump>(kStateView)),
      view1_(std::make_unique<ssMemoryDump>(pcviews::kMemoryView)),
      view2_(std::make_unique<ssMemoryDump>(pcviews::kMemoryView)) {
  Initialize(kModel);
  CreateSoundBoard(board);
}

PC88VA::~PC88VA() {
  if (instance_ == this) instance_ = nullptr;
}

uint8_t PC88VA::In8(uint32_t port) {
  return is_host_port(port) ? instance_->ports_.ReadPort(port) : instance_->ReadPort(port);
}

void PC88VA::Out8(uint32_t port, uint8_t value) {
  if (is_host_port(port)) instance_->ports_.WritePort(*instance_, port, value);
  else instance_->WritePort(port, value);
}

uint32_t PC88VA::BiosHook(uint32_t address) {
  return address == HostPortProtocol::kRequestHook && instance_->ports_.OnRequestHook(*instance_, address);
}

bool PC88VA::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  if (ssDriverInfo* info = task.GetDriverInfo()) {
    info->SetTitle("PC-88VA");
    info->SetCpus(driver_cpu::kHostUPD9002, driver_cpu::kNone);
  }
  LoadOptions(config);
  auto option = [config](const char* name, int32_t def) { return config ? config->GetOption(name, def) : def; };
  const int32_t bootcs = option("bootcs", 96), bootip = option("bootip", 0);
  std::string error;
  if (!ports_.Configure(config, error)) {
    SetError(kErrorText, error);
    return false;
  }
  // A title of texts alone needs no archive; one that lists files does.
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  ssUnZip zip;
  const bool opened = entry && !entry->archive.empty() && zip.Open(entry->archive);
  if (entry && !opened)
    for (const ssRomEntry& item : entry->roms)
      if (pcitems::IsFileItem(item)) {
        SetError(kErrorArchiveOpen, entry->archive);
        return false;
      }
  if (entry)
    for (const ssRomEntry& item : entry->roms)
      if (!pcitems::LoadMemoryItem(*this, zip, item, ports_.Addressing(), this))
        pcitems::LoadSongItem(ports_, zip, item, this);
  zip.Close();

  const I286HostCallbacks callbacks{va_read8, va_read16, va_write8, va_write16, &PC88VA::In8,
                                    nullptr,  &PC88VA::Out8, nullptr, &PC88VA::BiosHook};
  i286_set_host_callbacks(&callbacks);
  ConfigureSound(config, task);

  pcviews::ShowViews(Core(), *cpu_view_, kStateView, *view1_, *view2_, memory_.get(), ports_.Addressing(), config);

  pcitems::SetBootRegisters(*this, static_cast<uint16_t>(bootcs), static_cast<uint16_t>(bootip));
  Run(0);
  return true;
}

void PC88VA::Update(double step_seconds, double) {
  auto guard = LockGuard();
  Run(step_seconds);
}

void PC88VA::OnTimer(int id) {
  auto guard = LockGuard();
  PCHVA::OnTimer(id);
}

bool PC88VA::Play(int code) {
  auto guard = LockGuard();
  ports_.StartSong(*this, code);
  return true;
}

bool PC88VA::Stop() {
  auto guard = LockGuard();
  ports_.StopSong(*this);
  return true;
}
