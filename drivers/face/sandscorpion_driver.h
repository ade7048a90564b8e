// Face and Wintechno Z80 sound boards at 4 MHz: Sand Scorpion (a YM2203
// and an MSM6295), Nostradamus and Magical Cat Adventure (a YMF286, played
// by the YM2610 class, with 1 MB of ADPCM-A samples). The program banks its
// upper address space in 16 KB steps through a port or a memory address;
// the code waits in a port latch and an NMI announces it. The start is
// deferred: on the sound thread the samples go to a real chip when one is
// attached and the boot runs.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssYM2203;
class ssYM2610;
class ssMSM6295;

class SandScorpionDriver : public Z80VectorBoard<SandScorpionDriver> {
 public:
  enum Variant : int { kSandScorpion = 1, kNostradamus = 2, kMagicalCat = 3 };
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kOpnClock = 4000000;
  static constexpr uint32_t kOpnbClock = 8000000;
  static constexpr uint32_t kOkiRate = 15151;
  static constexpr size_t kCodeSize = 0x40000;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr size_t kAdpcmSize = 0x100000;
  static constexpr uint32_t kBankSize = 0x4000;
  static constexpr int kFirstBootCycles = 200000;
  static constexpr int kSecondBootCycles = 100000;

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);
  static SandScorpionDriver* Instance() { return instance_; }

  ~SandScorpionDriver() override;
  bool IsDeferredStart(ssIfDriverConfig* config) override;
  bool Open(ssIfDriverConfig* config) override;
  bool FinishStart() override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  using Z80VectorBoard::AcknowledgeIrq;

  int GetVariant() const { return variant_; }
  ssYM2203* GetOpn() const { return opn_; }
  ssYM2610* GetOpnb() const { return opnb_; }
  ssMSM6295* GetOki() const { return oki_; }
  const uint8_t* GetCode() const { return code_.get(); }
  const uint8_t* GetAdpcm() const { return adpcm_.get(); }
  uint8_t GetLatch(uint8_t port) const { return latch_[port]; }

 private:
  explicit SandScorpionDriver(int variant);
  // The code latch of the variant: port 7 or 80h.
  uint8_t CodePort() const;
  void MapBank(uint16_t start, uint16_t end, uint32_t bank);
  uint8_t ReadPort(uint8_t p);
  void WritePort(uint8_t p, uint8_t v);

  int variant_;
  ssYM2203* opn_ = nullptr;
  ssYM2610* opnb_ = nullptr;
  ssMSM6295* oki_ = nullptr;
  uint8_t latch_[256];
  std::unique_ptr<uint8_t[]> code_{new uint8_t[kCodeSize]()};
  std::unique_ptr<uint8_t[]> image_{new uint8_t[kImageSize]()};
  std::unique_ptr<uint8_t[]> adpcm_{new uint8_t[kAdpcmSize]()};
};
