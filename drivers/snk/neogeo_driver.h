// SNK Neo Geo sound section: a Z80 at 6 MHz running the cartridge's sound
// program, with four bank-switched windows into its code ROM chosen by port
// reads, and one YM2610 at 8 MHz whose ADPCM-A and ADPCM-B memories hold the
// cartridge's samples. The game's main processor is stood in for by the
// sound-code latch (port 0x00) and an NMI edge per byte.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/z80_board.h"

class ssYM2610;

class NeoGeoDriver : public Z80VectorBoard<NeoGeoDriver> {
 public:
  static constexpr int kCodeSize = 0x80000;
  static constexpr int kRamSize = 0x10000;
  static constexpr uint16_t kRamStart = 0xF800;
  static constexpr double kCpuClock = 6000000.0;
  static constexpr uint32_t kFmClock = 8000000;
  // The YM2610's sample address range: 24 bits.
  static constexpr int32_t kMaxAdpcmSize = 0x1000000;
  static constexpr int kCyclesPerByte = 100000;

  // Files the factory and the "neogeo"/"generic" record.
  SS_BOARD_FACTORY_DECL;
  static NeoGeoDriver* Instance() { return instance_; }

  bool IsDeferredStart(ssIfDriverConfig* config) override;
  bool Open(ssIfDriverConfig* config) override;
  bool FinishStart() override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus, as the Z80 sees it (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  // An option's sample-memory size within the chip's range: negative
  // counts as 0, above 16 MB is cut to 16 MB.
  static int32_t ClampAdpcmSize(int value);

  // State, for tests.
  const uint8_t* GetCode() const { return code_.get(); }
  const uint8_t* GetRam() const { return ram_.get(); }
  const uint8_t* GetPorts() const { return ports_; }
  const uint8_t* GetAdpcmA() const { return adpcm_a_.get(); }
  const uint8_t* GetAdpcmB() const { return adpcm_b_.get(); }
  int32_t GetAdpcmASize() const { return adpcm_a_size_; }
  int32_t GetAdpcmBSize() const { return adpcm_b_size_; }
  int GetStopCode() const { return stop_code_; }
  int GetPlayCode() const { return play_code_; }
  ssYM2610* GetChip() const { return chip_; }
  // The code offset each window shows now (0x8000, 0xC000, 0xE000, 0xF000).
  uint32_t GetWindow(int index) const { return windows_[index & 3]; }

 private:
  NeoGeoDriver();
  uint8_t ReadPort(uint16_t port);
  void WritePort(uint16_t port, uint8_t value);
  // Points window `index` at code offset `offset` (fetch and read pages).
  void MapWindow(int index, uint32_t offset);
  // Latch, NMI edge, then the program's run for the byte.
  void SendByte(uint8_t value);
  // The ADPCM-B memory the chip plays: its own, or the ADPCM-A one when
  // the board has none.
  const uint8_t* AdpcmBMemory() const;
  size_t AdpcmBLength() const;

  ssYM2610* chip_ = nullptr;
  std::unique_ptr<uint8_t[]> code_;
  std::unique_ptr<uint8_t[]> ram_;
  std::unique_ptr<uint8_t[]> adpcm_a_;
  std::unique_ptr<uint8_t[]> adpcm_b_;
  int32_t adpcm_a_size_ = kMaxAdpcmSize;
  int32_t adpcm_b_size_ = 0;
  int stop_code_ = 3;
  int play_code_ = 7;
  uint32_t windows_[4] = {0x8000, 0xC000, 0xE000, 0xF000};
  uint8_t ports_[256] = {};
};
