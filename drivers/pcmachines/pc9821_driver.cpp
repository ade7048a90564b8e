#include "drivers/pcmachines/pc9821_driver.h"

#include <iterator>
#include <string>
#include <vector>

#include "core/sound_task.h"
#include "drivers/base/board_driver.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/pcmachines/ia32_callbacks.h"
#include "drivers/pcmachines/pc98vx_driver.h"
#include "drivers/pcmachines/pc_items.h"
#include "drivers/pcmachines/pc_records.h"
#include "drivers/pcmachines/pc_views.h"
#include "sound/chips/memory_dump.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "pc9821";
constexpr const char* kPc98Title = "NEC PC-9801VX21";
constexpr const char* kTitle = "NEC PC-9821";

struct TypeWord {
  const char* word;
  int board;
};
constexpr TypeWord kTypeWords[] = {
    {"beep", 0},       {"opn", 1},           {"opna", 2}, {"86chibioto", 3}, {"otomichan", 4}, {"otomix2", 5},
    {"86+otomix2", 6}, {"soundblaster16", 7}, {"86", 8},   {"asb", 9},        {"opn3l", 10},
};

}  // namespace

PC9821* PC9821::instance_ = nullptr;

const ssDriverTypeRecord* PC9821::Records() {
  // No beep type on this machine: the option is left out of its row.
  static const std::vector<ssDriverTypeRecord> rows =
      pcrecords::DeriveRows(PC98VX::Records(), kTag, kPc98Title, kTitle,
                            [](const char* subtype) { return BoardOf(subtype) >= 0; }, "beep_type");
  return rows.data();
}

void PC9821::Register(ssDriverRegistry& registry) { registry.Register(kTag, &PC9821::Create, Records()); }

int PC9821::BoardOf(const std::string& type) {
  for (const TypeWord& t : kTypeWords)
    if (type == t.word) return t.board;
  return -1;
}

int PC9821::MatchBoard(ssIfDriverConfig* config, const char* tag) {
  const char* words[std::size(kTypeWords)];
  for (size_t i = 0; i < std::size(kTypeWords); ++i) words[i] = kTypeWords[i].word;
  const int index = ssBoardMatchSubtype(config, tag, words, std::size(words));
  return index < 0 ? -1 : kTypeWords[index].board;
}

ssSoundDriver* PC9821::Create(ssIfDriverConfig* config) {
  const int board = MatchBoard(config, kTag);
  return board < 0 ? nullptr : GetInstance(board);
}

PC9821* PC9821::GetInstance(int board) {
  return ssCreateDriverOnce(instance_, [&] { return new PC9821(board); });
}

PC9821::PC9821(int board)
    : cpu_view_(std::make_unique<ssMemoryDump>(kStateView)),
      view1_(std::make_unique<ssMemoryDump>(pcviews::kMemoryView)),
      view2_(std::make_unique<ssMemoryDump>(pcviews::kMemoryView)) {
  Initialize();
  CreateSoundBoard(board);
}

PC9821::~PC9821() {
  if (instance_ == this) instance_ = nullptr;
}

// ---- Host callbacks ------------------------------------------------------------------

uint8_t PC9821::In8(uint32_t port) {
  return HostPortProtocol::IsHostPort(port) ? instance_->ports_.ReadPort(port) : instance_->ReadPort(port);
}

void PC9821::Out8(uint32_t port, uint8_t value) {
  if (HostPortProtocol::IsHostPort(port)) instance_->ports_.WritePort(*instance_, port, value);
  else instance_->WritePort(port, value);
}

bool PC9821::BiosHook(uint32_t address) {
  return address == HostPortProtocol::kRequestHook && instance_->ports_.OnRequestHook(*instance_, address);
}

// ---- Open ----------------------------------------------------------------------------

bool PC9821::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  if (ssDriverInfo* info = task.GetDriverInfo()) {
    info->SetTitle("PC-9821");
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
  adpcm_loaded_ = false;
  if (!pcitems::LoadHostPortTitle(*this, ports_, config, true, adpcm_loaded_, error, this)) {
    SetError(kErrorArchiveOpen, error);
    return false;
  }

  const IA32HostCallbacks callbacks = Ia32PlayerCallbacks<PC9821>(&In8, &Out8, &BiosHook);
  ia32_set_host_callbacks(&callbacks);
  ConfigureSound(config, task, adpcm_loaded_);

  pcviews::ShowViews(Core(), *cpu_view_, kStateView, *view1_, *view2_, memory_.get(), ports_.Addressing(), config);

  pcitems::SetBootRegisters(*this, static_cast<uint16_t>(bootcs), static_cast<uint16_t>(bootip));
  Run(0);
  return true;
}

void PC9821::Update(double step_seconds, double) {
  auto guard = LockGuard();
  Run(step_seconds);
}

void PC9821::OnTimer(int id) {
  auto guard = LockGuard();
  PCH21::OnTimer(id);
}

bool PC9821::Play(int code) {
  auto guard = LockGuard();
  ports_.StartSong(*this, code);
  return true;
}

bool PC9821::Stop() {
  auto guard = LockGuard();
  ports_.StopSong(*this);
  return true;
}
