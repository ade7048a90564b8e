// IBM PC/AT titles whose music is a player program: the PC-9801 player's
// design (the program, its texts and data in memory and the host-port song
// banks; Play and Stop as host requests) on the PC/AT machine (`PCHAT`)
// with one of its sound cards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "drivers/base/sound_driver.h"
#include "drivers/pcmachines/host_port_protocol.h"
#include "machines/hosts/pchat.h"

class ssDriverRegistry;
class ssMemoryDump;

class PCAT : public ssSoundDriver, public PCHAT {
 public:
  static constexpr uint32_t kStateView = 592;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);
  // The board of an entry of the family `tag` whose type word is one of
  // the PC/AT's cards; -1 for any other entry.
  static int MatchBoard(ssIfDriverConfig* config, const char* tag);
  static PCAT* GetInstance(int board);
  static PCAT* Instance() { return instance_; }

  ~PCAT() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  bool NoPlayTimeLimit() override { return true; }

  HostPortProtocol& Ports() { return ports_; }
  // The core's port and hook callbacks: the host ports 0x7D0-0x7DF before
  // the machine's, the request hook before the firmware's.
  static uint8_t In8(uint32_t port);
  static void Out8(uint32_t port, uint8_t value);
  static bool BiosHook(uint32_t address);

 private:
  explicit PCAT(int board);

  static PCAT* instance_;
  HostPortProtocol ports_;
  std::unique_ptr<ssMemoryDump> cpu_view_, view1_, view2_;
};
