#include "drivers/pcmachines/pc88vados_driver.h"

#include <iterator>
#include <vector>

#include "archive/unzip.h"
#include "core/settings.h"
#include "core/sound_task.h"
#include "drivers/base/board_driver.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/pcmachines/dos_items.h"
#include "drivers/pcmachines/pc98_record_parts.h"
#include "drivers/pcmachines/pc_views.h"
#include "machines/cpu286/i286.h"
#include "sound/chips/memory_dump.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "pc88vados";
constexpr const char* kWords[] = {"opn", "opna"};  // boards 0 and 1

#define VA_SSG(chip) {"ssg_mix", -4, chip "(SSG) mixing level"}
const ssDriverTypeRecord kRecords[] = {
    {kTag, "opn", {"NEC PC-88VA + PC-Engine + MSE"}, DOS_FILES,
     {{"clockmul", 2, "x86 clock multiple"}, {"opn_mix", 384, "YM2203(TOTAL) mixing level"},
      {"fm_mix", 0, "YM2203(FM) mixing level"}, VA_SSG("YM2203"), FM3EX, DOS_TAIL}},
    {kTag, "opna", {"NEC PC-88VA2 + PC-Engine + MSE"}, DOS_FILES,
     {{"clockmul", 2, "x86 clock multiple"}, {"opna_mix", 384, "YM2608(TOTAL) mixing level"},
      {"fm_mix", 0, "YM2608(FM) mixing level"}, VA_SSG("YM2608"), {"rhy_mix", 0, "YM2608(Rhythm) mixing level"},
      {"adpcm_mix", 0, "YM2608(ADPCM) mixing level"}, FM3EX, DOS_TAIL}},
    {},
};
#undef VA_SSG

PC88VADOS* va() { return PC88VADOS::Instance(); }
uint8_t va_read8(uint32_t a) { return va()->Read8(a); }
uint16_t va_read16(uint32_t a) { return va()->Read16(a); }
void va_write8(uint32_t a, uint8_t v) { va()->Write8(a, v); }
void va_write16(uint32_t a, uint16_t v) { va()->Write16(a, v); }

}  // namespace

PC88VADOS* PC88VADOS::instance_ = nullptr;

void PC88VADOS::Register(ssDriverRegistry& registry) { registry.Register(kTag, &PC88VADOS::Create, kRecords); }

ssSoundDriver* PC88VADOS::Create(ssIfDriverConfig* config) {
  const int board = ssBoardMatchSubtype(config, kTag, kWords, std::size(kWords));
  if (board < 0) return nullptr;
  return ssCreateDriverOnce(instance_, [&] { return new PC88VADOS(board); });
}

PC88VADOS::PC88VADOS(int board)
    : cpu_view_(std::make_unique<ssMemoryDump>(kStateView)),
      view1_(std::make_unique<ssMemoryDump>(pcviews::kMemoryView)),
      view2_(std::make_unique<ssMemoryDump>(pcviews::kMemoryView)) {
  CreateSoundBoard(board);
}

PC88VADOS::~PC88VADOS() {
  if (instance_ == this) instance_ = nullptr;
}

uint8_t PC88VADOS::In8(uint32_t port) { return instance_->ReadPort(port); }

void PC88VADOS::Out8(uint32_t port, uint8_t value) { instance_->WritePort(port, value); }

uint32_t PC88VADOS::BiosHook(uint32_t address) {
  PC88VADOS& d = *instance_;
  if (address == HostPortProtocol::kRequestHook) return d.ports_.OnDosRequestHook(d, d.Dos(), address);
  return d.OnBiosHook(address);
}

bool PC88VADOS::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  if (ssDriverInfo* info = task.GetDriverInfo()) {
    info->SetTitle("PC-88VA(DOS)");
    info->SetCpus(driver_cpu::kHostUPD9002, driver_cpu::kNone);
  }
  LoadOptions(config);
  auto option = [config](const char* name, int32_t def) { return config ? config->GetOption(name, def) : def; };
  // No archive is no error for a title of texts alone.
  std::string archives;
  if (!dositems::SetUpDos(*this, Dos(), ports_, config, true, addressing_, archives, this)) {
    SetError(kErrorArchiveOpen, archives);
    return false;
  }

  const I286HostCallbacks callbacks{va_read8, va_read16, va_write8, va_write16, &PC88VADOS::In8,
                                    nullptr,  &PC88VADOS::Out8, nullptr, &PC88VADOS::BiosHook};
  i286_set_host_callbacks(&callbacks);
  ConfigureSound(config, task);

  pcviews::ShowViews(Core(), *cpu_view_, kStateView, *view1_, *view2_, memory_.get(), addressing_, config);

  dositems::StartAtInitCode(*this, option("initseg", 0), option("initoff", 0));
  Run(0);
  return true;
}

void PC88VADOS::Update(double step_seconds, double) {
  auto guard = LockGuard();
  Run(step_seconds);
}

void PC88VADOS::OnTimer(int id) {
  auto guard = LockGuard();
  PCHVA::OnTimer(id);
}

bool PC88VADOS::Play(int code) {
  auto guard = LockGuard();
  ports_.StartDosSong(*this, code);
  return true;
}

bool PC88VADOS::Stop() {
  auto guard = LockGuard();
  ports_.StopSong(*this);
  return true;
}
