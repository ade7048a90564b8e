// NEC PC-9821 titles whose music is a DOS program: the PC-9801 DOS player's
// design (the title's programs, data files and console texts in the
// emulated DOS, Play as a select whose console text becomes standard
// input) on the PC-9821 with its DOS (`CPCH21Dos`) and IA-32 core.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "drivers/base/sound_driver.h"
#include "drivers/pcmachines/host_port_protocol.h"
#include "machines/dos/cpch21dos.h"

class ssDriverRegistry;
class ssMemoryDump;
struct ssDriverTypeRecord;

class PC9821DOS : public ssSoundDriver, public CPCH21Dos {
 public:
  static constexpr uint32_t kStateView = 592;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);
  static PC9821DOS* Instance() { return instance_; }
  // The "pc98dos" rows of the PC-9821's boards, titled "NEC PC-9821 series…".
  static const ssDriverTypeRecord* Records();

  ~PC9821DOS() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  bool NoPlayTimeLimit() override { return true; }

  HostPortProtocol& Ports() { return ports_; }
  int32_t Addressing() const { return addressing_; }

 private:
  explicit PC9821DOS(int board);

  static uint8_t In8(uint32_t port);
  static void Out8(uint32_t port, uint8_t value);
  static bool BiosHook(uint32_t address);

  static PC9821DOS* instance_;
  std::unique_ptr<ssMemoryDump> cpu_view_, view1_, view2_;
  int32_t addressing_ = 0;
  HostPortProtocol ports_;
};
