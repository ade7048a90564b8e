// The RIVER HILL games for the PC-9801 ("rashin", "burai"): the game's own
// music code runs on the 80286 in a bare 64 KB machine with one YM2608 at
// ports 0x188/0x18A and nothing else. The code is called through software
// interrupt 0x40 with a function number in AX (initialise, play the song
// just copied to 0x1000 + "dataaddr", stop); the YM2608's timers enter it
// through software interrupt 0x14. Between calls the processor halts in a
// small idle loop at 0x0600.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "drivers/base/board_sound_driver.h"
#include "drivers/base/sound_driver.h"
#include "machines/hosts/pc_registers.h"

class ssDriverRegistry;
class ssYM2608;

class RiverH98 : public ssSoundDriver {
 public:
  static constexpr uint32_t kMemory = 0x10000;
  static constexpr uint32_t kCodeBase = 0x1000;  // "code" offsets and the load address count from here
  static constexpr uint32_t kIdleLoop = 0x0600;
  static constexpr int32_t kCallClocks = 2457600;
  static constexpr int kTimerA = 1, kTimerB = 2;

  // AX of the three entry calls of a game.
  struct Calls {
    uint16_t init, play, stop;
  };
  enum Variant : int { kRashin = 0, kBurai = 1 };
  static Calls CallsOf(int variant);

  SS_BOARD_FACTORY_DECL;
  static RiverH98* Instance() { return instance_; }

  ~RiverH98() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  bool NoPlayTimeLimit() override { return true; }

  int Variant() const { return variant_; }
  ssYM2608* Chip() const { return chip_.get(); }
  uint32_t LoadAddress() const { return load_address_; }
  uint32_t SlotSize() const { return slot_size_; }
  uint32_t SlotCount() const { return slot_count_; }
  bool SlotLoaded(uint32_t slot) const { return slot < slot_count_ && loaded_[slot]; }
  const uint8_t* Memory() const { return memory_.get(); }

  // The machine's bus, as the processor sees it.
  static uint8_t Read8(uint32_t address);
  static uint16_t Read16(uint32_t address);
  static void Write8(uint32_t address, uint8_t value);
  static void Write16(uint32_t address, uint16_t value);
  static uint8_t In8(uint32_t port);
  static uint16_t In16(uint32_t port);
  static void Out8(uint32_t port, uint8_t value);
  static void Out16(uint32_t port, uint16_t value);

 private:
  explicit RiverH98(int variant);
  bool ReadOptions(ssIfDriverConfig* config);
  bool LoadItems(ssIfDriverConfig* config);
  void StartMachine();
  void Call(uint16_t ax);
  // Runs the 80286 for one step and keeps its registers for the panel.
  void RunStep();
  void StopSequence();
  // Copies a slot to the load address, cut at the end of the memory.
  void CopySlot(uint32_t slot);

  static inline RiverH98* instance_ = nullptr;
  int variant_;
  Calls calls_;
  std::unique_ptr<ssYM2608> chip_;
  std::unique_ptr<uint8_t[]> memory_;
  uint32_t load_address_ = 0x5600;
  uint32_t slot_size_ = 4096;
  uint32_t slot_count_ = 64;
  std::unique_ptr<uint8_t[]> loaded_;
  std::unique_ptr<uint8_t[]> slots_;
  PcRegisterRecord registers_;
};
