// Sega System 16B sound board: a Z80 at 5 MHz with a YM2151 and a uPD7759
// in slave mode. The uPD7759 asks for every data byte; the request pulses
// the Z80's NMI and the program feeds the byte from a banked window of the
// sample ROM at 0x8000-0xDFFF. Three board types wire the bank register
// differently (option boardtype).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2151;
class ssuPD7759;
class S98Writer;

class SegaS16BDriver : public ssBoardDriver {
 public:
  static constexpr double kZ80Clock = 5000000.0;
  static constexpr uint32_t kOpmClock = 4000000;
  static constexpr uint32_t kPcmClock = 640000;
  static constexpr int kDefaultPcmSize = 0x40000;
  static constexpr int kMaxPcmSize = 0x80000;  // above every bank offset
  static constexpr size_t kCodeSize = 0x10000;
  static constexpr size_t kWindowSize = 0x6000;  // Z80 0x8000-0xDFFF
  static constexpr int kRequestCycles = 200;

  SS_BOARD_FACTORY_DECL;
  static SegaS16BDriver* Instance() { return instance_; }

  ~SegaS16BDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // The sample-window start for a write of `value` to port 0x40: the bank
  // offset of the board type, wrapped by pcm_size - 1 (0 when that is not
  // positive).
  static uint32_t BankOffset(int board_type, uint8_t value);
  static size_t WindowStart(uint32_t bank, size_t pcm_size);

  // Board buses (also reached by the tests).
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static uint32_t LatchRead(uint32_t address);
  static int AcknowledgeIrq(int line);

  // State, for tests.
  size_t GetPcmSize() const { return pcm_size_; }
  size_t GetWindowStart() const { return window_start_; }
  bool IsWindowMapped() const { return window_mapped_; }
  int GetStopCode() const { return stop_code_; }
  uint8_t GetLatch() const { return latch_; }
  uint64_t GetRequests() const { return requests_; }
  const uint8_t* GetImage() const { return image_.data(); }
  uint8_t GetPort(int port) const { return ports_[port & 0xFF]; }
  ssYM2151* GetOpm() const { return opm_.get(); }
  ssuPD7759* GetPcm() const { return pcm_.get(); }

 private:
  SegaS16BDriver();
  void MapWindow(uint8_t value);
  void OnDataRequest(int flag);
  uint8_t ReadPort(uint8_t port);
  void WritePort(uint8_t port, uint8_t value);
  void ApplyProgramFixes();

  static inline SegaS16BDriver* instance_ = nullptr;

  std::unique_ptr<ssYM2151> opm_;
  std::unique_ptr<ssuPD7759> pcm_;
  std::unique_ptr<S98Writer> s98_;
  // The program (64 KB), the sample part (pcm_size bytes) and a window's
  // worth of zeros behind it, so that a window near the end reads 0.
  std::vector<uint8_t> image_;
  size_t pcm_size_ = 0;
  size_t window_start_ = 0;
  bool window_mapped_ = false;
  int board_type_ = 0;
  int stop_code_ = 0;
  int vector_ = 0xFF;
  uint8_t latch_ = 0;
  uint64_t requests_ = 0;
  uint8_t ports_[256] = {};
  uint8_t ram_[0x1000] = {};
};
