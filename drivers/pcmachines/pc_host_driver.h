// What every PC machine driver shares: the driver is one emulated PC host
// (`Host`, a PCH machine) running the title's player program.
//
//   - one instance at a time (the processor cores call back through
//     Instance(), which the derived class's Create fills);
//   - the host-port registers and requests (HostPortProtocol), the core's
//     port and BIOS-hook callbacks that answer them before the machine;
//   - the debugger's three views (processor state, two 4 KB memory views);
//   - Open as one frame (OpenProgram: BeginOpen, the title's set-up, the
//     core's callbacks, the sound, StartProgram), Update and OnTimer as the
//     host runs them, Play and Stop as requests;
//   - the processor view's size and the one instance (Once, OnBoard).
// A DOS player is data (`PcDosSpec`) on `PcDosDriver`; a host-port player
// writes its Create and Open around its own title loading.
//
// `kProgram` is the program's form: a host-port player (the title's items in
// memory and the song banks, booted at "bootcs":"bootip", Play a host
// request) or a DOS program (the title in the emulated DOS, started at
// "initseg":"initoff", Play a select whose console text becomes standard
// input). Include only from the PC machine drivers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "core/sound_task.h"
#include "drivers/base/board_driver.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/sound_driver.h"
#include "drivers/pcmachines/dos_items.h"
#include "drivers/pcmachines/host_port_protocol.h"
#include "drivers/pcmachines/pc_items.h"
#include "drivers/pcmachines/pc_views.h"
#include "machines/hosts/host_callbacks.h"
#include "machines/hosts/pch21.h"
#include "sound/chips/memory_dump.h"
#include "titles/driver_config.h"

enum class PcProgram { kHostPort, kDos };

template <class Derived, class Host, PcProgram kProgram>
class PcHostDriver : public ssSoundDriver, public Host {
 public:
  static constexpr bool kDos = kProgram == PcProgram::kDos;
  // The IA-32 core on the PC-9821 and its successors, the 80286's otherwise.
  static constexpr bool kIa32 = std::is_base_of_v<PCH21, Host>;
  // The processor view's size: the first bytes of the core's state.
  static constexpr uint32_t kStateView = kIa32 ? 592 : 176;

  static Derived* Instance() { return instance_; }

  ~PcHostDriver() override {
    if (instance_ == this) instance_ = nullptr;
  }

  void Update(double step_seconds, double) override {
    Host::Run(step_seconds);
  }
  void OnTimer(int id) override {
    Host::OnTimer(id);
  }
  bool Play(int code) override {
    if constexpr (kDos) ports_.StartDosSong(*this, code);
    else ports_.StartSong(*this, code);
    return true;
  }
  bool Stop() override {
    ports_.StopSong(*this);
    return true;
  }
  bool NoPlayTimeLimit() override { return true; }

  HostPortProtocol& Ports() { return ports_; }
  // The debugger's memory views 0 and 1, and whether an Open showed them.
  const ssMemoryDump* MemoryView(int n) const { return n ? view2_.get() : view1_.get(); }
  bool MemoryViewShown(int n) const { return (views_shown_ >> (n ? 1 : 0)) & 1; }
  // The address-option form of the title's addresses.
  int32_t Addressing() const {
    if constexpr (kDos) return dos_options_.addressing;
    else return ports_.Addressing();
  }

  // The core's port and hook callbacks. A host-port player answers the
  // ports 0x7D0-0x7DF and the request hook before its machine (a machine
  // with firmware hooks of its own, the PC/AT, takes the other addresses);
  // a DOS program has no host ports, and its DOS takes the request hook
  // and the DOS's own hooks.
  static uint8_t In8(uint32_t port) {
    Derived& d = *instance_;
    if constexpr (!kDos)
      if (HostPortProtocol::IsHostPort(port)) return d.ports_.ReadPort(port);
    return d.ReadPort(port);
  }
  static void Out8(uint32_t port, uint8_t value) {
    Derived& d = *instance_;
    if constexpr (!kDos)
      if (HostPortProtocol::IsHostPort(port)) return d.ports_.WritePort(d, port, value);
    d.WritePort(port, value);
  }
  static bool BiosHook(uint32_t address) {
    Derived& d = *instance_;
    if constexpr (kDos) {
      if (address == HostPortProtocol::kRequestHook) return d.ports_.OnDosRequestHook(d, d.Dos(), address);
      return d.OnBiosHook(address);
    } else {
      if (address == HostPortProtocol::kRequestHook) return d.ports_.OnRequestHook(d, address);
      if constexpr (requires { Host::OnBiosHook(address); }) return Host::OnBiosHook(address);
      else return false;
    }
  }

 protected:
  PcHostDriver()
      : cpu_view_(std::make_unique<ssMemoryDump>(kStateView)),
        view1_(std::make_unique<ssMemoryDump>(pcviews::kMemoryView)),
        view2_(std::make_unique<ssMemoryDump>(pcviews::kMemoryView)) {}

  // The one instance, made by the first call (the derived class names this
  // base its friend for the constructor).
  template <class... Args>
  static Derived* Once(Args... args) {
    return ssCreateDriverOnce(instance_, [&] { return new Derived(args...); });
  }
  // Create's end: no driver for board -1, else the one instance.
  static ssSoundDriver* OnBoard(int board) { return board < 0 ? nullptr : Once(board); }

  static int32_t Option(ssIfDriverConfig* config, const char* name, int32_t def) {
    return ssBoardOptionOr(config, name, def);
  }

  // Open's first phase: the machine's name and processor for the driver
  // view, then the host's options (which reset the core).
  ssSoundTask& BeginOpen(ssIfDriverConfig* config, const char* title, int32_t cpu) {
    ssSoundTask& task = ssSoundTask::GetInstance();
    if (ssDriverInfo* info = task.GetDriverInfo()) {
      info->SetTitle(title);
      info->SetCpus(cpu, driver_cpu::kNone);
    }
    Host::LoadOptions(config);
    return task;
  }

  // A host-port player's boot address and host-port options; false with the
  // driver's error set when the options are out of range.
  bool ConfigurePorts(ssIfDriverConfig* config) {
    boot_cs_ = Option(config, "bootcs", 96);
    boot_ip_ = Option(config, "bootip", 0);
    std::string error;
    if (ports_.Configure(config, error)) return true;
    SetError(kErrorText, error);
    return false;
  }
  // A host-port player's items from the title's archives ("adpcm" ones
  // too when `adpcm`); false with the archive error set.
  bool LoadTitle(ssIfDriverConfig* config, bool adpcm, bool& adpcm_loaded) {
    std::string archives;
    if (pcitems::LoadHostPortTitle(*this, ports_, config, adpcm, adpcm_loaded, archives, this)) return true;
    SetError(kErrorArchiveOpen, archives);
    return false;
  }
  // A DOS program's DOS, files and texts; false with the driver's error set.
  bool SetUpDos(ssIfDriverConfig* config, bool archive_optional) {
    return dositems::SetUpDos(*this, this->Dos(), ports_, config, archive_optional, dos_options_, *this);
  }
  // Open as every PC player runs it: BeginOpen, `load_title` (the title
  // into the machine: a bool(bool& adpcm_loaded) that fails Open with false,
  // having set the driver's error), the core's callbacks, the sound
  // configuration and StartProgram.
  template <class LoadTitle>
  bool OpenProgram(ssIfDriverConfig* config, const char* title, int32_t cpu, LoadTitle&& load_title) {
    ssSoundTask& task = BeginOpen(config, title, cpu);
    bool adpcm_loaded = false;
    if (!load_title(adpcm_loaded)) return false;
    InstallCoreCallbacks();
    if constexpr (requires { Host::ConfigureSound(config, task, adpcm_loaded); })
      Host::ConfigureSound(config, task, adpcm_loaded);
    else Host::ConfigureSound(config, task);
    StartProgram(config);
    return true;
  }
  // A host-port player's usual title: the options, then the items.
  bool LoadHostPortTitle(ssIfDriverConfig* config, bool adpcm, bool& adpcm_loaded) {
    return ConfigurePorts(config) && LoadTitle(config, adpcm, adpcm_loaded);
  }
  // The core's callbacks (the IA-32's on the PC-9821 and its successors,
  // the 80286's otherwise): memory through Instance(), the ports and the
  // hook above.
  void InstallCoreCallbacks() {
    if constexpr (kIa32) {
      const IA32HostCallbacks callbacks = pchost::Ia32Callbacks<&instance_>(&BiosHook, &In8, &Out8);
      ia32_set_host_callbacks(&callbacks);
    } else {
      const I286HostCallbacks callbacks =
          pchost::I286Callbacks<&instance_>(+[](uint32_t a) -> uint32_t { return BiosHook(a); }, &In8, &Out8);
      i286_set_host_callbacks(&callbacks);
    }
  }
  // Open's last phase: the debugger's views, the processor at the
  // program's start, and the first run.
  void StartProgram(ssIfDriverConfig* config) {
    ShowViews(config);
    if constexpr (kDos)
      dositems::StartAtInitCode(*this, dos_options_.init_segment, dos_options_.init_offset);
    else pcitems::SetBootRegisters(*this, static_cast<uint16_t>(boot_cs_), static_cast<uint16_t>(boot_ip_));
    Host::Run(0);
  }
  void ShowViews(ssIfDriverConfig* config) {
    views_shown_ |= pcviews::ShowViews(Host::Core(), *cpu_view_, kStateView, *view1_, *view2_, this->memory_.get(),
                       Addressing(), config);
  }

  static inline Derived* instance_ = nullptr;
  HostPortProtocol ports_;
  std::unique_ptr<ssMemoryDump> cpu_view_, view1_, view2_;
  dositems::DosOptions dos_options_;  // a DOS program's options
  int views_shown_ = 0;     // bit n: memory view n shown by some Open
  int32_t boot_cs_ = 96, boot_ip_ = 0;
};

// What a DOS player differs in from the others: data.
struct PcDosSpec {
  const char* tag;
  const char* title;      // the machine as the driver view names it
  int32_t cpu;            // driver_cpu::
  bool archive_optional;  // no archive is no error (a title of texts alone)
  // The board of an entry of the family `tag`; -1 for any other entry.
  int (*match_board)(ssIfDriverConfig* config, const char* tag);
  const ssDriverTypeRecord* (*records)();  // the driver list's rows
};

// A DOS player: the host-driver base with Create, Register and Open from
// `Player::kSpec`; the player's constructor takes the board.
template <class Player, class Host>
class PcDosDriver : public PcHostDriver<Player, Host, PcProgram::kDos> {
  using Base = PcHostDriver<Player, Host, PcProgram::kDos>;

 public:
  static ssSoundDriver* Create(ssIfDriverConfig* config) {
    return Base::OnBoard(Player::kSpec.match_board(config, Player::kSpec.tag));
  }
  static void Register(ssDriverRegistry& registry) {
    registry.Register(Player::kSpec.tag, &Create, Player::kSpec.records());
  }

  bool Open(ssIfDriverConfig* config) override {
    const PcDosSpec& spec = Player::kSpec;
    return this->OpenProgram(config, spec.title, spec.cpu,
                             [&](bool&) { return this->SetUpDos(config, spec.archive_optional); });
  }

 protected:
  explicit PcDosDriver(int board) { this->CreateSoundBoard(board); }
};
