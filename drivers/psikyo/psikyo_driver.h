// Psikyo sound boards: a Z80 at 4 MHz whose 128 KB program is paged into the
// upper half of its address space in 32 KB pages, with a YM2610 (Sengoku
// Ace, Gun Bird) or a YMF278B (Strikers 1945). The code waits in a port
// latch that the program reads after an NMI; the FM timers drive line 0.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssYM2610;
class ssYMF278B;

class PsikyoDriver : public Z80VectorBoard<PsikyoDriver> {
 public:
  enum Variant : int { kSengoku = 1, kGunbird = 2, kS1945 = 3 };
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kOpnbClock = 8000000;
  static constexpr uint32_t kOpl4Clock = 33868800;
  static constexpr size_t kCodeSize = 0x20000;
  static constexpr size_t kRamSize = 0x10000;
  static constexpr size_t kAdpcmSize = 0x100000;
  static constexpr size_t kPcmSize = 0x400000;
  static constexpr uint32_t kPageSize = 0x8000;
  static constexpr int kOpnbLevel = 224;
  static constexpr int kOpl4Level = 896;

  SS_BOARD_FACTORY_DECL;
  static PsikyoDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  using Z80VectorBoard::AcknowledgeIrq;

  int GetVariant() const { return variant_; }
  int GetPage() const { return page_; }
  int GetSoundCode() const { return code_; }
  ssYM2610* GetOpnb() const { return opnb_; }
  ssYMF278B* GetOpl4() const { return opl4_; }
  const uint8_t* GetCode() const { return code_rom_.get(); }
  const uint8_t* GetAdpcmA() const { return adpcm_a_.get(); }
  const uint8_t* GetPcm() const { return pcm_.get(); }

 private:
  explicit PsikyoDriver(int variant);
  void MapPage(int page);
  uint8_t ReadPort(uint8_t p);
  void WritePort(uint8_t p, uint8_t value);

  int variant_;
  ssYM2610* opnb_ = nullptr;
  ssYMF278B* opl4_ = nullptr;
  int code_ = 0;
  int page_ = 1;
  uint8_t ports_[256] = {};
  std::unique_ptr<uint8_t[]> code_rom_;
  std::unique_ptr<uint8_t[]> ram_;
  std::unique_ptr<uint8_t[]> adpcm_a_;
  std::unique_ptr<uint8_t[]> adpcm_b_;
  std::unique_ptr<uint8_t[]> pcm_;
};
