// Sega System 24 music: the game's own 68000 sound routines, loaded from
// its floppy-disk image, run on a 68000 at 10 MHz with one YM2151. A small
// resident program laid over the image's first 0x140 bytes takes the place
// of the game's main loop: it waits for a request in a mailbox, calls the
// game's song, effect or stop routine (addresses given as options), and
// calls the game's interrupt routine on every YM2151 timer interrupt
// (level 6).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2151;
class S98Writer;

class SegaSys24Driver : public ssBoardDriver {
 public:
  static constexpr double kCpuClock = 10000000.0;
  static constexpr uint32_t kOpmClock = 4000000;
  static constexpr int kDefaultDiskSize = 0x200000;
  // The resident program's bytes; the disk area is never smaller, and no
  // larger than the 68000's disk window.
  static constexpr size_t kResidentSize = 0x140;
  static constexpr size_t kMaxDiskSize = 0x200000;
  static constexpr size_t kTimerByteOffset = 0x101;
  static constexpr int kIrqLevel = 6;
  static constexpr int kStopCode = 0xFFFF;

  SS_BOARD_FACTORY_DECL;
  static SegaSys24Driver* Instance() { return instance_; }

  // The resident program with `timer_byte` in place.
  static std::vector<uint8_t> ResidentProgram(uint8_t timer_byte);
  // The YM2151 timer A value the program starts for an image's CRC-32.
  static uint8_t TimerByteFor(uint32_t crc);

  ~SegaSys24Driver() override;
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Mailbox and YM2151 (0x220000-0x8FFFFF), also reached by the tests.
  static uint32_t ReadByte(uint32_t address);
  static uint32_t ReadWord(uint32_t address);
  static void WriteByte(uint32_t address, uint32_t value);

  // State, for tests.
  size_t GetDiskSize() const { return disk_size_; }
  size_t GetImageLength() const { return image_length_; }
  uint8_t GetTimerByte() const { return timer_byte_; }
  int GetRequest() const { return request_; }
  int GetCode() const { return code_; }
  const uint8_t* GetDisk() const { return disk_.data(); }
  const uint8_t* GetWorkRam() const { return work_.get(); }
  ssYM2151* GetOpm() const { return opm_.get(); }

 private:
  SegaSys24Driver();
  uint32_t MailboxWord(uint32_t address) const;

  static inline SegaSys24Driver* instance_ = nullptr;

  std::unique_ptr<ssYM2151> opm_;
  std::unique_ptr<S98Writer> s98_;
  // disk_size_ bytes of image, padded with zeros to whole 64 KB pages so
  // that the 68000's last disk page never reads past it.
  std::vector<uint8_t> disk_;
  size_t disk_size_ = 0;
  size_t image_length_ = 0;
  std::unique_ptr<uint8_t[]> work_;
  std::unique_ptr<uint8_t[]> high_;
  uint8_t timer_byte_ = 0;
  int request_ = 0;
  int code_ = 0;
  uint32_t irq_addr_ = 0;
  uint32_t stop_addr_ = 0;
  uint32_t sound_addr_ = 0;
  uint32_t se_addr_ = 0;
  uint32_t data_addr_ = 0;
};
