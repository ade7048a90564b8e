// NEC PC-9801 titles whose music is a DOS program: the title's programs,
// data files and console-input texts go into the emulated DOS (`CPCHDos`),
// whose start-up runs the title's "device" and "shell" lines. The program
// typically stays resident on its function vector; Play makes the song's
// "conin" text standard input and raises that vector, Stop raises it with
// the stop request.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "drivers/base/sound_driver.h"
#include "drivers/pcmachines/host_port_protocol.h"
#include "machines/dos/cpchdos.h"

class ssDriverRegistry;
class ssMemoryDump;
struct ssDriverTypeRecord;

class PC98DOS : public ssSoundDriver, public CPCHDos {
 public:
  static constexpr uint32_t kStateView = 176;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);
  // The board of a type word, -1 for none.
  static int BoardOf(const std::string& type);
  static PC98DOS* Instance() { return instance_; }
  // The driver-list rows of "pc98dos", ending with an empty row.
  static const ssDriverTypeRecord* Records();

  ~PC98DOS() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  bool NoPlayTimeLimit() override { return true; }

  HostPortProtocol& Ports() { return ports_; }
  int32_t Addressing() const { return addressing_; }
  const ssMemoryDump* MemoryView(int n) const { return n ? view2_.get() : view1_.get(); }

 private:
  explicit PC98DOS(int board);

  static uint8_t In8(uint32_t port);
  static void Out8(uint32_t port, uint8_t value);
  static uint32_t BiosHook(uint32_t address);

  static PC98DOS* instance_;
  int board_number_;
  std::unique_ptr<ssMemoryDump> cpu_view_, view1_, view2_;
  int32_t addressing_ = 0;
  HostPortProtocol ports_;
};
