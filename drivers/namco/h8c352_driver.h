// Namco System 12 and ND-1 sound: a Hitachi H8/3002 driving a C352 at half
// its clock. The main processor's request reaches the MCU through shared
// RAM; the MCU's time runs on the emulated-time timer service.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/namco/c352_board.h"

class ssDriverRegistry;

class NamcoH8C352Driver : public NamcoC352Board {
 public:
  enum Variant : int { kSystem12 = 1, kND1 = 2 };

  static constexpr int kSharedSize = 0x10000;
  static constexpr int kOnChipRamSize = 0x200;
  static constexpr int kPortCount = 0x200;
  static constexpr int kDefaultPcmSize = 0x1000000;
  static constexpr int kTimerId = 0;
  static constexpr int kRequestAt = 0x100;
  static constexpr int kStopAt = 0x580;

  SS_BOARD_FACTORY_DECL;
  static NamcoH8C352Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static int Clock(int variant) { return variant == kSystem12 ? 16934250 : 16384000; }
  // Where the C352's window starts on the variant's bus.
  static uint32_t ChipBase(int variant) { return variant == kSystem12 ? 0x280000 : 0xA00000; }
  static uint32_t SharedBase(int variant) { return variant == kSystem12 ? 0x080000 : 0x200000; }

  // MCU bus handlers.
  static uint32_t ByteRead(uint32_t address);
  static uint32_t WordRead(uint32_t address);
  static void ByteWrite(uint32_t address, uint32_t value);
  static void WordWrite(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  const uint8_t* GetShared() const { return shared_; }
  const uint8_t* GetOnChipRam() const { return onchip_ram_; }

 private:
  explicit NamcoH8C352Driver(int variant);
  void BuildMap();
  bool InChip(uint32_t a) const { return a >= chip_base_ && a < chip_base_ + 0x8000; }

  static inline NamcoH8C352Driver* instance_ = nullptr;

  uint32_t chip_base_;
  uint8_t shared_[kSharedSize] = {};
  uint8_t onchip_ram_[kOnChipRamSize] = {};
  uint8_t ports_[kPortCount] = {};
};
