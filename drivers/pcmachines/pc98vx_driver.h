// NEC PC-9801 titles whose music is a player program: the program, its
// texts and data go into the emulated machine (`PCH`) and the host-port
// song banks; the processor starts at "bootcs":"bootip"; afterwards the
// driver only runs the machine and hands Play and Stop to the program as
// host requests.
#pragma once

#include <cstdint>
#include <memory>

#include "drivers/base/sound_driver.h"
#include "drivers/pcmachines/host_port_protocol.h"
#include "machines/hosts/pch.h"

class ssDriverRegistry;
class ssMemoryDump;
struct ssDriverTypeRecord;

class PC98VX : public ssSoundDriver, public PCH {
 public:
  static constexpr int kModelPlain = 100, kModelVX = 110;
  static constexpr uint32_t kStateView = 176, kMemoryView = 4096;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);
  // The board of a type word, -1 for none.
  static int BoardOf(const std::string& type);
  static PC98VX* GetInstance(int model, int board);
  static PC98VX* Instance() { return instance_; }
  // The driver-list rows of "pc98vx", ending with an empty row.
  static const ssDriverTypeRecord* Records();

  ~PC98VX() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  bool NoPlayTimeLimit() override { return true; }

  HostPortProtocol& Ports() { return ports_; }
  int Model() const { return model_; }
  const ssMemoryDump* MemoryView(int n) const { return n ? view2_.get() : view1_.get(); }
  bool MemoryViewShown(int n) const { return n ? view2_shown_ : view1_shown_; }

 private:
  PC98VX(int model, int board);
  bool LoadItems(ssIfDriverConfig* config, bool& adpcm_loaded);
  void ShowMemory(ssMemoryDump& view, bool& shown, int32_t option_value);

  static uint8_t In8(uint32_t port);
  static void Out8(uint32_t port, uint8_t value);
  static uint32_t BiosHook(uint32_t address);

  static PC98VX* instance_;
  int model_;
  HostPortProtocol ports_;
  std::unique_ptr<ssMemoryDump> cpu_view_, view1_, view2_;
  bool view1_shown_ = false, view2_shown_ = false;
};
