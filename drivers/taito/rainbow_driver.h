// Rainbow Islands and Operation Wolf (Taito) and Top Secret (Capcom): a Z80
// at 4 MHz with a YM2151. On the Taito boards the code arrives through the
// sound-communication mailbox with an NMI, and the YM2151's CT port
// (register 0x1B) pages the program at 0x4000 on Rainbow Islands; on Top
// Secret it is a one-byte latch at 0xA000 announced by an NMI.
#pragma once
#include <cstdint>

#include "cpu/env/cpu_info.h"
#include "drivers/taito/taito_opm_board.h"

class ssDriverRegistry;
class ssYM2151;
class S98Writer;
class TaitoSoundComm;

class RainbowIslandsDriver : public TaitoOpmBoard<RainbowIslandsDriver, 0x1000> {
 public:
  enum Variant : int { kRainbow = 1, kOpWolf = 2, kBionicc = 3 };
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
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Z80 bus handlers.
  static uint32_t MailboxRead(uint32_t address);
  static void MailboxWrite(uint32_t address, uint32_t value);
  static uint32_t LatchRead(uint32_t address);
  // YM2151 CT port: the program page at 0x4000.
  static void SelectPage(uint8_t data, uint8_t reg);

  int GetVariant() const { return variant_; }
  uint8_t GetLatch() const { return latch_; }

 private:
  explicit RainbowIslandsDriver(int variant);


  int variant_;
  uint8_t latch_ = 0;
};
