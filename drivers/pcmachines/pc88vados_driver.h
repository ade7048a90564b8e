// NEC PC-88VA titles whose music is a DOS program: the PC-9801 DOS player's
// design (the title's programs, data files and console texts in the
// emulated DOS, Play as a select whose console text becomes standard
// input) on the PC-88VA with its DOS (`CPCHDosVA`). A missing archive is
// no error: the items then find no files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "drivers/base/sound_driver.h"
#include "drivers/pcmachines/host_port_protocol.h"
#include "machines/dos/cpchdos_va.h"

class ssDriverRegistry;
class ssMemoryDump;

class PC88VADOS : public ssSoundDriver, public CPCHDosVA {
 public:
  static constexpr uint32_t kStateView = 176;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);
  static PC88VADOS* Instance() { return instance_; }

  ~PC88VADOS() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  bool NoPlayTimeLimit() override { return true; }

  HostPortProtocol& Ports() { return ports_; }

 private:
  explicit PC88VADOS(int board);

  static uint8_t In8(uint32_t port);
  static void Out8(uint32_t port, uint8_t value);
  static uint32_t BiosHook(uint32_t address);

  static PC88VADOS* instance_;
  std::unique_ptr<ssMemoryDump> cpu_view_, view1_, view2_;
  int32_t addressing_ = 0;
  HostPortProtocol ports_;
};
