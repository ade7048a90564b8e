#include "drivers/pcmachines/pcat_driver.h"

#include <iterator>
#include <string>

#include "core/sound_task.h"
#include "drivers/base/board_driver.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/pcmachines/ia32_callbacks.h"
#include "drivers/pcmachines/pc98_record_parts.h"
#include "drivers/pcmachines/pc_items.h"
#include "drivers/pcmachines/pc_views.h"
#include "sound/chips/memory_dump.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "pcat";
// Boards 0-6 in order.
constexpr const char* kWords[] = {"beep", "adlib", "soundblasterpro", "soundblaster16", "tandy", "ps1", "gameblaster"};

#define ROW(subtype, title, ...) \
  {kTag, subtype, {title}, PC98_FILES(), {PCAT_HEAD, __VA_ARGS__, HOST_PORT_TAIL, PC98_WSTIMER}},
const ssDriverTypeRecord kRecords[] = {PCAT_BOARDS(ROW){}};
#undef ROW

}  // namespace

PCAT* PCAT::instance_ = nullptr;

void PCAT::Register(ssDriverRegistry& registry) { registry.Register(kTag, &PCAT::Create, kRecords); }

int PCAT::MatchBoard(ssIfDriverConfig* config, const char* tag) {
  return ssBoardMatchSubtype(config, tag, kWords, std::size(kWords));
}

ssSoundDriver* PCAT::Create(ssIfDriverConfig* config) {
  const int board = MatchBoard(config, kTag);
  return board < 0 ? nullptr : GetInstance(board);
}

PCAT* PCAT::GetInstance(int board) {
  return ssCreateDriverOnce(instance_, [&] { return new PCAT(board); });
}

PCAT::PCAT(int board)
    : cpu_view_(std::make_unique<ssMemoryDump>(kStateView)),
      view1_(std::make_unique<ssMemoryDump>(pcviews::kMemoryView)),
      view2_(std::make_unique<ssMemoryDump>(pcviews::kMemoryView)) {
  Initialize();
  CreateSoundBoard(board);
}

PCAT::~PCAT() {
  if (instance_ == this) instance_ = nullptr;
}

// ---- Host callbacks ------------------------------------------------------------------

uint8_t PCAT::In8(uint32_t port) {
  return HostPortProtocol::IsHostPort(port) ? instance_->ports_.ReadPort(port) : instance_->ReadPort(port);
}

void PCAT::Out8(uint32_t port, uint8_t value) {
  if (HostPortProtocol::IsHostPort(port)) instance_->ports_.WritePort(*instance_, port, value);
  else instance_->WritePort(port, value);
}

bool PCAT::BiosHook(uint32_t address) {
  if (address == HostPortProtocol::kRequestHook) return instance_->ports_.OnRequestHook(*instance_, address);
  return OnBiosHook(address);
}

// ---- Open ----------------------------------------------------------------------------

bool PCAT::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  if (ssDriverInfo* info = task.GetDriverInfo()) {
    info->SetTitle("PC/AT");
    info->SetCpus(driver_cpu::kI80386, driver_cpu::kNone);
  }
  LoadOptions(config);
  auto option = [config](const char* name, int32_t def) { return config ? config->GetOption(name, def) : def; };
  const int32_t bootcs = option("bootcs", 96), bootip = option("bootip", 0);
  std::string error;
  if (!ports_.Configure(config, error)) {
    SetError(kErrorText, error);
    return false;
  }
  bool no_adpcm = false;
  if (!pcitems::LoadHostPortTitle(*this, ports_, config, false, no_adpcm, error, this)) {
    SetError(kErrorArchiveOpen, error);
    return false;
  }

  const IA32HostCallbacks callbacks = Ia32PlayerCallbacks<PCAT>(&In8, &Out8, &BiosHook);
  ia32_set_host_callbacks(&callbacks);
  ConfigureSound(config, task);

  pcviews::ShowViews(Core(), *cpu_view_, kStateView, *view1_, *view2_, memory_.get(), ports_.Addressing(), config);

  pcitems::SetBootRegisters(*this, static_cast<uint16_t>(bootcs), static_cast<uint16_t>(bootip));
  Run(0);
  return true;
}

void PCAT::Update(double step_seconds, double) {
  auto guard = LockGuard();
  Run(step_seconds);
}

void PCAT::OnTimer(int id) {
  auto guard = LockGuard();
  PCHAT::OnTimer(id);
}

bool PCAT::Play(int code) {
  auto guard = LockGuard();
  ports_.StartSong(*this, code);
  return true;
}

bool PCAT::Stop() {
  auto guard = LockGuard();
  ports_.StopSong(*this);
  return true;
}
