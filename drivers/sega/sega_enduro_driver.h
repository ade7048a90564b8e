// Sega Enduro Racer sound boards with the OPN: a Z80 at 4 MHz with one
// YM2203 ("eropn") or two ("eropnx2") and the 315-5218 PCM chip (optionally
// low-pass filtered). The program polls its sound code in memory (0xC000,
// or 0xF800 on the two-chip board); no interrupt reaches it.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "drivers/base/board_sound_driver.h"
#include "drivers/sega/sega_pcm_output.h"

class ssDriverRegistry;
class ssYM2203;

class EnduroRacerDriver : public ssBoardDriver {
 public:
  enum Variant : int { kOneOpn = 1, kTwoOpn = 2 };
  static constexpr double kZ80Clock = 4000000.0;
  static constexpr uint32_t kOpnClock = 4000000;

  SS_BOARD_FACTORY_DECL;
  static EnduroRacerDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  void FilterOutput(int group, void** outputs, unsigned frames) override;

  // Board bus (also reached by the tests).
  static uint32_t OpnRead(uint32_t address);
  static void OpnWrite(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);

  // State, for tests.
  int GetVariant() const { return variant_; }
  uint16_t CodeAddress() const { return variant_ == kTwoOpn ? 0xF800 : 0xC000; }
  const uint8_t* GetMemory() const { return memory_; }
  uint8_t GetPort(int port) const { return ports_[port & 0xFF]; }
  const std::vector<uint8_t>& GetPcmArea() const { return pcm_area_; }
  ssYM2203* GetOpn(int n) const { return n == 0 ? opn_[0].get() : opn_[1].get(); }
  const SegaPcmOutput& GetPcm() const { return pcm_; }

 private:
  explicit EnduroRacerDriver(int variant);
  void MapOneOpn();
  void MapTwoOpn();
  ssYM2203* OpnAtPort(uint8_t port) const;

  static inline EnduroRacerDriver* instance_ = nullptr;

  const int variant_;
  std::unique_ptr<ssYM2203> opn_[2];
  SegaPcmOutput pcm_;
  std::vector<uint8_t> pcm_area_;
  int vector_ = 0xFF;
  uint8_t ports_[256] = {};
  uint8_t memory_[0x10000] = {};
};
