#include "drivers/pcmachines/pcatdos_driver.h"

#include <string>

#include "core/sound_task.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/pcmachines/dos_items.h"
#include "drivers/pcmachines/ia32_callbacks.h"
#include "drivers/pcmachines/pc98_record_parts.h"
#include "drivers/pcmachines/pc_views.h"
#include "drivers/pcmachines/pcat_driver.h"
#include "sound/chips/memory_dump.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "pcatdos";

#define ROW(subtype, title, ...) {kTag, subtype, {title " + DOS3.30"}, DOS_FILES, {PCAT_HEAD, __VA_ARGS__, DOS_TAIL}},
const ssDriverTypeRecord kRecords[] = {PCAT_BOARDS(ROW){}};
#undef ROW

}  // namespace

PCATDOS* PCATDOS::instance_ = nullptr;

void PCATDOS::Register(ssDriverRegistry& registry) { registry.Register(kTag, &PCATDOS::Create, kRecords); }

ssSoundDriver* PCATDOS::Create(ssIfDriverConfig* config) {
  const int board = PCAT::MatchBoard(config, kTag);
  if (board < 0) return nullptr;
  return ssCreateDriverOnce(instance_, [&] { return new PCATDOS(board); });
}

PCATDOS::PCATDOS(int board)
    : cpu_view_(std::make_unique<ssMemoryDump>(kStateView)),
      view1_(std::make_unique<ssMemoryDump>(pcviews::kMemoryView)),
      view2_(std::make_unique<ssMemoryDump>(pcviews::kMemoryView)) {
  CreateSoundBoard(board);
}

PCATDOS::~PCATDOS() {
  if (instance_ == this) instance_ = nullptr;
}

uint8_t PCATDOS::In8(uint32_t port) { return instance_->ReadPort(port); }

void PCATDOS::Out8(uint32_t port, uint8_t value) { instance_->WritePort(port, value); }

bool PCATDOS::BiosHook(uint32_t address) {
  PCATDOS& d = *instance_;
  if (address == HostPortProtocol::kRequestHook) return d.ports_.OnDosRequestHook(d, d.Dos(), address);
  return d.OnBiosHook(address);
}

bool PCATDOS::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  if (ssDriverInfo* info = task.GetDriverInfo()) {
    info->SetTitle("PC/AT(DOS)");
    info->SetCpus(driver_cpu::kI80386, driver_cpu::kNone);
  }
  LoadOptions(config);
  std::string archives;
  if (!dositems::SetUpDos(*this, Dos(), ports_, config, false, addressing_, archives, this)) {
    SetError(kErrorArchiveOpen, archives);
    return false;
  }

  const IA32HostCallbacks callbacks = Ia32PlayerCallbacks<PCATDOS>(&In8, &Out8, &BiosHook);
  ia32_set_host_callbacks(&callbacks);
  ConfigureSound(config, task);

  pcviews::ShowViews(Core(), *cpu_view_, kStateView, *view1_, *view2_, memory_.get(), addressing_, config);

  auto option = [config](const char* name, int32_t def) { return config ? config->GetOption(name, def) : def; };
  dositems::StartAtInitCode(*this, option("initseg", 0), option("initoff", 0));
  Run(0);
  return true;
}

void PCATDOS::Update(double step_seconds, double) {
  auto guard = LockGuard();
  Run(step_seconds);
}

void PCATDOS::OnTimer(int id) {
  auto guard = LockGuard();
  PCHAT::OnTimer(id);
}

bool PCATDOS::Play(int code) {
  auto guard = LockGuard();
  ports_.StartDosSong(*this, code);
  return true;
}

bool PCATDOS::Stop() {
  auto guard = LockGuard();
  ports_.StopSong(*this);
  return true;
}
