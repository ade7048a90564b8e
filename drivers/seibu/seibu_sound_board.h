// The Seibu sound system's frame, shared by its boards (deadang_driver,
// raiden_driver): a Z80 with a fixed program area at 0x0000-0x1FFF, RAM at
// 0x2000-0x27FF, the chips and the two latch bytes from the main processor
// behind handlers at 0x4000-0x6FFF, and a banked window at 0x8000 over the
// code image. `Irq` is the way the board tells the Z80 of its FM chip and
// of the command (seibu_irq.h).
#pragma once
#include <cstdint>
#include <vector>

#include "drivers/base/board_sound_driver.h"
#include "drivers/base/driver_registry.h"
#include "drivers/seibu/seibu_irq.h"

class ssYM2151;

// A tag's subtypes with the board variants they open.
struct SeibuTagSubtypes {
  const char* tag;
  const char* subtypes[3];
  int variants[3];
  size_t count;
};

// Registers `create` with `records` under each tag of `tags`.
void SeibuRegister(ssDriverRegistry& registry, const SeibuTagSubtypes* tags, size_t count, ssDriverFactory create,
                   const ssDriverTypeRecord* records);
// The variant the config's tag and subtype name, -1 for none.
int SeibuMatchVariant(ssIfDriverConfig* config, const SeibuTagSubtypes* tags, size_t count);

template <class Irq>
class SeibuSoundBoard : public ssBoardDriver {
 public:
  static constexpr size_t kCodeSize = 0x18000;
  static constexpr size_t kIoSize = 0x8000;
  static constexpr int kFmTimerA = kBoardFmTimerA;
  static constexpr int kFmTimerB = kBoardFmTimerB;
  static constexpr int kFmRelease = kBoardFmIrqRelease;

  // The FM chip's timers raise its interrupt; the release lowers it.
  void OnTimer(int id) override;
  bool Stop() override { return Play(stop_code_); }

  int GetStopCode() const { return stop_code_; }
  const uint8_t* GetCode() const { return code_.data(); }
  ssYM2151* GetOpm() const { return opm_; }
  int GetLine(int line) const { return cpu_.GetLine(line); }

 protected:
  using ReadHandler = uint32_t (*)(uint32_t);
  using WriteHandler = void (*)(uint32_t, uint32_t);

  // The latch bytes the main processor writes, in the handlers' window.
  static constexpr uint32_t kLatch0 = 0x4010;
  static constexpr uint32_t kLatch1At = 0x4011;
  // The second latch byte of most boards, by bits 8-10 of the code.
  static constexpr uint8_t kLatch1[8] = {0x80, 0x84, 0x81, 0x82, 0xB0, 0xB1, 0xA0, 0x90};
  static constexpr uint32_t kFmClock = 3579545;

  SeibuSoundBoard(double cpu_clock, int stop_code) : ssBoardDriver(cpu_clock), stop_code_(stop_code) {}

  // The processor started over the board's map (the bank window reads from
  // 0x8000 and fetches nothing until the program selects a bank), with the
  // port writes when the board decodes any.
  void StartSeibuZ80(int (*acknowledge)(int), ReadHandler read, WriteHandler write,
                     void (*port_write)(uint16_t, uint8_t) = nullptr);
  // Open's frame once the regions are read: the fetch image from the code,
  // the processor started (StartSeibuZ80) with no interrupt pending, and
  // the driver panel's title and chips.
  void StartSeibuBoard(int (*acknowledge)(int), ReadHandler read, WriteHandler write,
                       void (*port_write)(uint16_t, uint8_t), const char* title, const char* chip_a,
                       const char* chip_b);
  // The bank window shows the code image from `offset`.
  void MapWindow(size_t offset);
  // The YM2151 at the FM clock on the board's timers and release.
  void StartOpm(int mix);
  // The latch bytes of a code, then the command's interrupt.
  void SendCommand(uint8_t latch0, uint8_t latch1);
  // The window's reads the boards decode alike: the latches, two ports that
  // read 0 and the code image elsewhere.
  uint32_t ReadLatchOrCode(uint32_t a) const;
  void UpdateLine() { cpu_.SetLine(0, irq_.Line() ? CPU_LINE_ASSERT : CPU_LINE_CLEAR); }
  // The chips' timer calls on an FM timer tick (the YM2151's, when fitted).
  virtual void TickFmTimer(int id);

  int stop_code_;
  Irq irq_;
  ssYM2151* opm_ = nullptr;
  std::vector<uint8_t> code_ = std::vector<uint8_t>(kCodeSize);
  std::vector<uint8_t> fetch_ = std::vector<uint8_t>(kCodeSize);
  std::vector<uint8_t> io_ = std::vector<uint8_t>(kIoSize);
};

extern template class SeibuSoundBoard<SeibuFlagIrq>;
extern template class SeibuSoundBoard<SeibuVectorIrq>;
