#include "drivers/pcmachines/pc9821dos_driver.h"

#include <string>
#include <vector>

#include "core/sound_task.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/pcmachines/dos_items.h"
#include "drivers/pcmachines/ia32_callbacks.h"
#include "drivers/pcmachines/pc9821_driver.h"
#include "drivers/pcmachines/pc98dos_driver.h"
#include "drivers/pcmachines/pc_records.h"
#include "drivers/pcmachines/pc_views.h"
#include "sound/chips/memory_dump.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "pc9821dos";

}  // namespace

PC9821DOS* PC9821DOS::instance_ = nullptr;

const ssDriverTypeRecord* PC9821DOS::Records() {
  static const std::vector<ssDriverTypeRecord> rows =
      pcrecords::DeriveRows(PC98DOS::Records(), kTag, "NEC PC-9801 series", "NEC PC-9821 series",
                            [](const char* subtype) { return PC9821::BoardOf(subtype) >= 0; });
  return rows.data();
}

void PC9821DOS::Register(ssDriverRegistry& registry) { registry.Register(kTag, &PC9821DOS::Create, Records()); }

ssSoundDriver* PC9821DOS::Create(ssIfDriverConfig* config) {
  const int board = PC9821::MatchBoard(config, kTag);
  if (board < 0) return nullptr;
  return ssCreateDriverOnce(instance_, [&] { return new PC9821DOS(board); });
}

PC9821DOS::PC9821DOS(int board)
    : cpu_view_(std::make_unique<ssMemoryDump>(kStateView)),
      view1_(std::make_unique<ssMemoryDump>(pcviews::kMemoryView)),
      view2_(std::make_unique<ssMemoryDump>(pcviews::kMemoryView)) {
  CreateSoundBoard(board);
}

PC9821DOS::~PC9821DOS() {
  if (instance_ == this) instance_ = nullptr;
}

uint8_t PC9821DOS::In8(uint32_t port) { return instance_->ReadPort(port); }

void PC9821DOS::Out8(uint32_t port, uint8_t value) { instance_->WritePort(port, value); }

bool PC9821DOS::BiosHook(uint32_t address) {
  PC9821DOS& d = *instance_;
  if (address == HostPortProtocol::kRequestHook) return d.ports_.OnDosRequestHook(d, d.Dos(), address);
  return d.OnBiosHook(address);
}

bool PC9821DOS::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  if (ssDriverInfo* info = task.GetDriverInfo()) {
    info->SetTitle("PC-9821(DOS)");
    info->SetCpus(driver_cpu::kI80386, driver_cpu::kNone);
  }
  LoadOptions(config);
  std::string archives;
  if (!dositems::SetUpDos(*this, Dos(), ports_, config, false, addressing_, archives, this)) {
    SetError(kErrorArchiveOpen, archives);
    return false;
  }

  const IA32HostCallbacks callbacks = Ia32PlayerCallbacks<PC9821DOS>(&In8, &Out8, &BiosHook);
  ia32_set_host_callbacks(&callbacks);
  ConfigureSound(config, task, false);

  pcviews::ShowViews(Core(), *cpu_view_, kStateView, *view1_, *view2_, memory_.get(), addressing_, config);

  auto option = [config](const char* name, int32_t def) { return config ? config->GetOption(name, def) : def; };
  dositems::StartAtInitCode(*this, option("initseg", 0), option("initoff", 0));
  Run(0);
  return true;
}

void PC9821DOS::Update(double step_seconds, double) {
  auto guard = LockGuard();
  Run(step_seconds);
}

void PC9821DOS::OnTimer(int id) {
  auto guard = LockGuard();
  PCH21::OnTimer(id);
}

bool PC9821DOS::Play(int code) {
  auto guard = LockGuard();
  ports_.StartDosSong(*this, code);
  return true;
}

bool PC9821DOS::Stop() {
  auto guard = LockGuard();
  ports_.StopSong(*this);
  return true;
}
