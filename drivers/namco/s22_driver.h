// Namco NB-1, System 11 and System 22 sound: a Mitsubishi M37710 running a
// BIOS in its internal ROM and a program in external ROM, driving a C352.
// The main processor's request reaches the MCU through shared RAM; the
// MCU's time runs on the emulated-time timer service.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/namco/c352_board.h"

class ssDriverRegistry;

class NamcoS22Driver : public NamcoC352Board {
 public:
  enum Variant : int { kNB1 = 1, kSystem11 = 2, kSystem22 = 3 };

  static constexpr int kBiosSize = 0x80000;
  static constexpr int kSharedSize = 0x8000;
  static constexpr int kInternalRamSize = 0x800;
  static constexpr int kPortCount = 256;
  static constexpr int kDefaultPcmSize = 0x400000;
  static constexpr int kTimerId = 1;
  static constexpr int kNstxBase = 0x1000;
  static constexpr int kStopOffset = 0x480;
  static constexpr int kTimerLine = 15;

  SS_BOARD_FACTORY_DECL;
  static NamcoS22Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static int Clock(int variant) { return variant == kSystem11 ? 8467125 : 8192000; }

  // MCU bus handlers.
  static uint32_t ByteRead(uint32_t address);
  static uint32_t WordRead(uint32_t address);
  static void ByteWrite(uint32_t address, uint32_t value);
  static void WordWrite(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  bool HasNbBios() const { return nb_bios_; }
  bool HasNstx() const { return nstx_; }
  const uint8_t* GetShared() const { return shared_; }
  const uint8_t* GetPcm() const { return pcm_.get(); }
  uint8_t GetPort(int port) const { return ports_[port & 0xFF]; }

 private:
  explicit NamcoS22Driver(int variant);
  void BuildMap();
  void TestBios();
  bool IdleAt(uint32_t address, uint8_t value);
  int Base() const { return nstx_ ? kNstxBase : 0; }

  static inline NamcoS22Driver* instance_ = nullptr;

  int32_t* icount_ = nullptr;
  bool nb_bios_ = false;
  bool nstx_ = false;
  std::unique_ptr<uint8_t[]> bios_;
  uint8_t shared_[kSharedSize] = {};
  uint8_t internal_ram_[kInternalRamSize] = {};
  uint8_t ports_[kPortCount] = {};
};
