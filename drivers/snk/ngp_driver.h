// Neo Geo Pocket music: the handheld's Z80 sound processor (3.072 MHz) and
// its T6W28. The main processor is not emulated: the driver copies the
// sound program into the Z80's 4 KB shared RAM, answers the program's
// requests for song data on port 0xF5 by copying them from the cartridge,
// and starts a song with an NMI whose handler calls the program's entry.
// Cartridges the title table does not name are played as raw 4 KB images of
// the sound RAM, one per code; their entry is 0x04FA with A = 3.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "drivers/base/z80_board.h"

class ssT6W28;
class ssTimer;

// A known cartridge: where its sound program and song data lie.
struct NgpTitleEntry {
  static constexpr int kCrcCount = 8;
  static constexpr int kCopyCount = 4096;
  // One copy from the cartridge to the Z80; destination 0 separates one
  // song-data set from the next.
  struct Copy {
    uint32_t source;  // cartridge offset
    uint16_t destination;
    uint16_t length;
  };
  uint32_t crcs[kCrcCount];  // cartridge versions; a 0 ends the list
  uint32_t program_source;
  uint16_t program_destination;
  uint16_t program_length;
  Copy copies[kCopyCount];
};

// Z80 code placed at 0x2000 for a known cartridge; the start handler calls it.
struct NgpGlueEntry {
  uint32_t crcs[NgpTitleEntry::kCrcCount];
  uint64_t length;
  const uint8_t* code;
};

class NeogeoPokectDriver : public Z80VectorBoard<NeogeoPokectDriver> {
 public:
  static constexpr double kCpuClock = 3072000.0;
  static constexpr uint32_t kPsgClock = 3072000;
  static constexpr size_t kCartridgeSize = 8 * 1024 * 1024;
  static constexpr size_t kImageSize = 0x1000;  // one sound-RAM image, the shared RAM
  static constexpr int kStartCycles = 300000;   // the program's own initialisation
  static constexpr uint16_t kGlue = 0x2000;
  static constexpr uint16_t kStartHandler = 0x2F00;
  static constexpr uint8_t kRequestPort = 0xF5;

  SS_BOARD_FACTORY_DECL;
  static NeogeoPokectDriver* Instance() { return instance_; }
  // The tables searched by Open: the built-in ones when null. Both end with
  // an entry whose first CRC is 0.
  static void SetTables(const NgpTitleEntry* titles, const NgpGlueEntry* glue);
  // Cycles the start and the stop give the program's initialisation
  // (kStartCycles; a fuzz run that wants short inputs sets fewer). Values
  // below 1 restore kStartCycles.
  static void SetStartCycles(int cycles);

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  bool NoPlayTimeLimit() override { return true; }

  // Z80 bus: the T6W28 at 0x4000 (right) and 0x4001 (left); ports.
  static void WritePsg(uint32_t address, uint32_t data);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t data);

  const uint8_t* GetZ80Image() const { return z80_.get(); }
  uint8_t GetPort(int port) const { return ports_[port & 0xFF]; }
  bool IsRecognised() const { return current_ != nullptr; }
  int GetFileCount() const { return file_count_; }
  ssT6W28* GetPsg() const { return psg_; }

 private:
  NeogeoPokectDriver();
  bool LoadCartridge(ssIfDriverConfig* config, uint32_t& crc);
  // Copies cartridge bytes to the Z80 image; nothing outside either.
  void CopyToZ80(size_t source, size_t destination, size_t length);
  // The cartridge area reads as zero wherever no item was read: it is
  // cleared on demand, up to the end of what a load or a read reaches.
  void ClearCartridgeTo(size_t end);
  void LoadSongSet(int set);
  void InstallStartHandler();

  int file_count_ = 0;
  bool playing_ = false;
  const NgpTitleEntry* current_ = nullptr;
  ssT6W28* psg_ = nullptr;
  ssTimer* timer_ = nullptr;  // id 1, 248 Hz
  std::unique_ptr<uint8_t[]> cartridge_;  // kCartridgeSize bytes, valid below cleared_
  size_t cleared_ = 0;
  std::unique_ptr<uint8_t[]> z80_;        // 64 KB
  uint8_t ports_[256];
};
