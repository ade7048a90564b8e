// IBM PC/AT titles whose music is a DOS program: the PC-9801 DOS player's
// design (the title's programs, data files and console texts in the
// emulated DOS, Play as a select whose console text becomes standard
// input) on the PC/AT with its DOS (`CPCHDosAT`) and sound cards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "drivers/base/sound_driver.h"
#include "drivers/pcmachines/host_port_protocol.h"
#include "machines/dos/cpchdos_at.h"

class ssDriverRegistry;
class ssMemoryDump;

class PCATDOS : public ssSoundDriver, public CPCHDosAT {
 public:
  static constexpr uint32_t kStateView = 592;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);
  static PCATDOS* Instance() { return instance_; }

  ~PCATDOS() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  bool NoPlayTimeLimit() override { return true; }

  HostPortProtocol& Ports() { return ports_; }
  static bool BiosHook(uint32_t address);

 private:
  explicit PCATDOS(int board);

  static uint8_t In8(uint32_t port);
  static void Out8(uint32_t port, uint8_t value);

  static PCATDOS* instance_;
  std::unique_ptr<ssMemoryDump> cpu_view_, view1_, view2_;
  int32_t addressing_ = 0;
  HostPortProtocol ports_;
};
