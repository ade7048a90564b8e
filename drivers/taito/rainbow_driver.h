// Rainbow Islands and Operation Wolf (Taito) and Top Secret (Capcom): a Z80
// at 4 MHz with a YM2151. On the Taito boards the code arrives through the
// sound-communication mailbox with an NMI, and the YM2151's CT port
// (register 0x1B) pages the program at 0x4000 on Rainbow Islands; on Top
// Secret it is a one-byte latch at 0xA000 announced by an NMI.
#pragma once
#include <cstdint>

#include "cpu/env/cpu_info.h"
#include "drivers/taito/taito_z80_board.h"

class ssDriverRegistry;
class ssYM2151;
class S98Writer;
class TaitoSoundComm;

class RainbowIslandsDriver : public Z80VectorBoard<RainbowIslandsDriver> {
 public:
  enum Variant : int { kRainbow = 1, kOpWolf = 2, kBionicc = 3 };
  static constexpr int kProgramSize = 0x10000;  // four 16 KB pages
  static constexpr int kPageSize = 0x4000;
  static constexpr int kRamSize = 0x1000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kOpmClock = 4000000;
  static constexpr uint32_t kBioniccOpmClock = 3579545;
  static constexpr int kBootCycles = 4000000;
  static constexpr int kFirstCode = 239;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  // The one record array and factory under "taito" and under "capcom".
  static void Register(ssDriverRegistry& registry);
  static void RegisterCapcom(ssDriverRegistry& registry);
  static RainbowIslandsDriver* Instance() { return instance_; }

  ~RainbowIslandsDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Z80 bus handlers.
  static uint32_t OpmRead(uint32_t address);
  static void OpmWrite(uint32_t address, uint32_t value);
  static uint32_t MailboxRead(uint32_t address);
  static void MailboxWrite(uint32_t address, uint32_t value);
  static uint32_t LatchRead(uint32_t address);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  // YM2151 CT port: the program page at 0x4000.
  static void SelectPage(uint8_t data, uint8_t reg);

  int GetVariant() const { return variant_; }
  int GetPage() const { return page_; }
  uint8_t GetLatch() const { return latch_; }
  ssYM2151* GetOpm() const { return opm_; }
  TaitoSoundComm* GetComm() const { return comm_; }
  S98Writer* GetS98() const { return s98_; }

 private:
  explicit RainbowIslandsDriver(int variant);
  void MapPage(int page);


  int variant_;
  ssYM2151* opm_ = nullptr;
  TaitoSoundComm* comm_ = nullptr;  // none on Top Secret
  S98Writer* s98_ = nullptr;
  int page_ = 1;
  uint8_t latch_ = 0;
  uint8_t program_[kProgramSize] = {};
  uint8_t ram_[kRamSize] = {};
  uint8_t ports_[256] = {};
};
