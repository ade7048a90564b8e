// Taito F3 System sound: a 68000 runs the game's sound program ("sub0" and
// "sub1", the two byte lanes of its words) in 64 KB of RAM with an Ensoniq
// ES5505 over a 16 MB sample memory, an ES5510 effects processor fed from
// the ES5505's auxiliary outputs, and a 68681-type DUART whose counter gives
// the tempo interrupt (level 6, vectored) and whose output port bit 6 runs
// or halts the ES5510.
//
// The game's main processor is not run. It talks to the sound program only
// through a circular queue of short messages in a shared RAM, and Play
// appends what it would append: the messages of the game's own sequence
// table (option "tbloffs", read from the main program's four byte lanes) or,
// with no table, a generic start and stop of the code's low byte.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "drivers/base/duart68681_timer.h"
#include "drivers/base/board_sound_driver.h"
#include "drivers/taito/taito_ensoniq_bus.h"

class ES5510;
class ssDriverRegistry;
class ssES5505;
class ssMemoryDump;

class TaitoF3Driver : public ssBoardDriver {
 public:
  static constexpr uint32_t kMainSize = 0x200000;
  static constexpr uint32_t kMainLane = 0x80000;   // bytes of each main lane
  static constexpr uint32_t kSubLane = 0x40000;    // bytes of each sub lane
  static constexpr uint32_t kSubWindow = 0x80000;  // seen at 0xC00000
  static constexpr uint32_t kSub2Base = 0x200000;
  static constexpr uint32_t kSub2Size = 0x200000;
  static constexpr uint32_t kSubMax = kSub2Base + kSub2Size;
  static constexpr uint32_t kSampleSize = 0x1000000;
  static constexpr uint32_t kWorkSize = 0x10000;
  static constexpr uint32_t kSharedSize = 0x1000;
  static constexpr uint32_t kQueueSize = 0x800;  // even offsets: 1,024 cells
  static constexpr uint32_t kIndexHigh = 0x900;
  static constexpr uint32_t kIndexLow = 0x902;
  static constexpr int kSlots = 128;
  static constexpr uint32_t kEs5505Clock = 15238050;
  static constexpr double kCpuClock = 15238000.0;
  static constexpr int kBootCycles = 32000000;
  static constexpr int kBootRuns = 4;
  static constexpr int kTimerId = 1;
  static constexpr int kIrqLine = 6;
  static constexpr uint8_t kVectorAtStart = 0x0F;
  static constexpr uint8_t kEspRunBit = 0x40;
  static constexpr int kDefaultSubSize = 0x80000;

  SS_BOARD_FACTORY_DECL;
  static TaitoF3Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t Read8(uint32_t address);
  static uint32_t Read16(uint32_t address);
  static void Write8(uint32_t address, uint32_t value);
  static void Write16(uint32_t address, uint32_t value);
  static uint32_t DuartRead8(uint32_t address);
  static uint32_t DuartRead16(uint32_t address);
  static void DuartWrite(uint32_t address, uint32_t value);
  static int AcknowledgeIrq(int line);

  // The sub area's size for a "sub_size" option: at least the window the
  // 68000 sees (4 MB when "sub2" is loaded), at most what the loads fill.
  static uint32_t SubAreaSize(int64_t option, bool has_sub2);
  // The bank mask for the highest "pcm" item: the 2 MB banks it reaches,
  // less one (32-bit unsigned).
  static uint32_t BankMask(uint32_t offset, uint32_t size) { return ((offset + 2 * size) >> 21) - 1; }

  const uint8_t* GetMain() const { return main_.data(); }
  const std::vector<uint8_t>& GetSub() const { return sub_; }
  const uint8_t* GetSamples() const { return samples_.data(); }
  const uint8_t* GetShared() const { return shared_; }
  uint8_t* GetSharedForTest() { return shared_; }
  uint8_t* GetSlotsForTest() { return slots_; }
  const uint8_t* GetSlots() const { return slots_; }
  uint32_t GetWriteIndex() const { return uint32_t(shared_[kIndexHigh]) << 8 | shared_[kIndexLow]; }
  uint32_t GetBankMask() const { return bank_mask_; }
  uint32_t GetTableAddress() const { return table_; }
  uint8_t GetOutputBits() const { return output_bits_; }
  Duart68681Timer& GetDuart() { return duart_; }
  ES5510* GetEsp() const { return esp_.get(); }
  ssES5505* GetChip() const { return chip_; }

 private:
  TaitoF3Driver();
  bool LoadImages(ssIfDriverConfig* config, bool& has_sub2);
  void FindBankMask(ssIfDriverConfig* config);
  void MapBoard();
  void WriteOutputPort(int reg, uint8_t value);

  // The queue: the write index is read once per Play, every byte is
  // appended at it, and a step that appended stores it back.
  void Append(uint8_t byte);
  void Append(std::initializer_list<uint8_t> bytes);
  void StoreIndex();
  void StopStep(uint32_t code);
  void StartStep(uint32_t code);
  // The table sequence of a code: its main-area address, or -1 when the
  // entry or the address lies outside the main area.
  int64_t SequenceOf(uint32_t code) const;
  uint8_t MainByte(uint64_t address) const { return address < kMainSize ? main_[address] : 0; }
  static int PairSlot(uint8_t a0, uint8_t a2);

  static inline TaitoF3Driver* instance_ = nullptr;

  Duart68681Timer duart_;
  std::unique_ptr<ES5510> esp_;
  ssES5505* chip_ = nullptr;
  ssMemoryDump* view_ = nullptr;
  TaitoEnsoniqBus bus_;
  uint32_t table_ = 0;
  uint32_t last_code_ = 0;
  uint32_t index_ = 0;
  uint32_t bank_mask_ = 0;
  uint8_t output_bits_ = 0;
  std::vector<uint8_t> main_ = std::vector<uint8_t>(kMainSize);
  std::vector<uint8_t> sub_;
  std::vector<uint8_t> samples_ = std::vector<uint8_t>(kSampleSize);
  uint8_t work_[kWorkSize] = {};
  uint8_t shared_[kSharedSize] = {};
  uint8_t slots_[kSlots] = {};
};
