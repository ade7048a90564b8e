// NEC PC-88VA titles whose music is a player program: the PC-9801 player's
// design (the program, its texts and data in memory and the host-port song
// banks; Play and Stop as host requests) on the PC-88VA machine (`PCHVA`)
// with its YM2203, or the YM2608 of the PC-88VA2. A missing archive is no
// error: the items then find no files.
#pragma once

#include <cstdint>
#include <memory>

#include "drivers/base/sound_driver.h"
#include "drivers/pcmachines/host_port_protocol.h"
#include "machines/hosts/pchva.h"

class ssDriverRegistry;
class ssMemoryDump;

class PC88VA : public ssSoundDriver, public PCHVA {
 public:
  static constexpr int kModel = 110;
  static constexpr uint32_t kStateView = 176;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);
  static PC88VA* Instance() { return instance_; }

  ~PC88VA() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  bool NoPlayTimeLimit() override { return true; }

  HostPortProtocol& Ports() { return ports_; }

 private:
  explicit PC88VA(int board);

  static uint8_t In8(uint32_t port);
  static void Out8(uint32_t port, uint8_t value);
  static uint32_t BiosHook(uint32_t address);

  static PC88VA* instance_;
  HostPortProtocol ports_;
  std::unique_ptr<ssMemoryDump> cpu_view_, view1_, view2_;
};
