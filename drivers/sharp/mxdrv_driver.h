// MDX songs with their PDX sample banks. The driver does not read MDX
// itself: it runs the user's player program "mxdrv.bin" in the low 64 KB of
// a 68000 at 10 MHz, puts the song and its samples in memory areas above it,
// describes them in a parameter block at 0xC0, and lets the program play
// them through the YM2151 and the PCM8 mixer in place of the X68000's
// ADPCM. An I/O block at 0xE00000 carries the play and stop commands and the
// program's PCM calls.
//
// Areas: the MDX area at 0x10000 and the PDX area right after it, each a
// whole number of 64 KB pages for the larger of the stored and the unpacked
// size (LZX data is unpacked by the program) plus its 6-byte header. Areas
// that would reach the I/O block at 0xE00000 are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drivers/base/board_sound_driver.h"

class ssDriverConfig;
class ssDriverRegistry;
class ssMemoryDump;
class ssPCM8;
class ssUnZip;
class ssYM2151;

class Mxdrv : public ssSoundDriver {
 public:
  static constexpr double kCpuClock = 10000000.0;
  static constexpr uint32_t kOpmClock = 4000000;
  static constexpr size_t kProgramSize = 0x10000;
  static constexpr uint32_t kMdxArea = 0x10000;
  static constexpr uint32_t kAreaEnd = 0xE00000;  // the I/O block
  static constexpr size_t kAreasSize = kAreaEnd - kMdxArea;
  static constexpr int kBootCycles = 50000;
  static constexpr uint32_t kViewSize = 512;
  // The largest MDX or PDX file taken.
  static constexpr int32_t kFileLimit = int32_t(kAreasSize);
  // Command words.
  static constexpr int kCommandPlay = 1;
  static constexpr int kCommandStop = 2;

  SS_BOARD_FACTORY_DECL;
  static Mxdrv* GetInstance() { return instance_; }

  ~Mxdrv() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  bool NoPlayTimeLimit() override { return true; }
  // A new song replaces the areas the PCM mixer plays from: Play waits for
  // the mixer (the mixing lock first, as the sound thread takes them).
  plat::CriticalSection* OuterLock() override;

  // The I/O block 0xE00000-0xEFFFFF.
  static uint32_t ReadIo(uint32_t address);
  static void WriteIo(uint32_t address, uint32_t value);

  // Lays out the MDX (and the PDX when one is loaded) in the areas and
  // writes the parameter block; false for a malformed song or areas that do
  // not fit below 0xE00000.
  bool PrepareAreas();

  // For tests and the panel.
  const uint8_t* GetProgram() const { return program_.get(); }
  uint32_t ProgramLong(uint32_t address) const;
  // The byte at an emulated address of the areas (0 outside them).
  uint8_t AreaByte(uint32_t address) const;
  uint32_t GetMdxAreaSize() const { return mdx_area_size_; }
  uint32_t GetPdxAreaAddress() const { return pdx_area_address_; }
  uint32_t GetPdxAreaSize() const { return pdx_area_size_; }
  int GetCommand() const { return command_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssPCM8* GetPcm8() const { return pcm8_; }
  ssBoardCpu& GetCpu() { return cpu_; }
  // Sets the song and bank PrepareAreas lays out (tests).
  void SetFiles(std::vector<uint8_t> mdx, std::vector<uint8_t> pdx) {
    mdx_ = std::move(mdx);
    pdx_ = std::move(pdx);
  }

 private:
  Mxdrv();
  bool LoadProgram();
  bool LoadFile(ssDriverConfig* entry);
  bool LoadMember(int code);
  void InitCpu();
  void Boot();
  void PutLong(uint32_t address, uint32_t value);
  void AdpcmCall();
  void Pcm8Call();
  int64_t Reg(int n) const;

  static inline Mxdrv* instance_ = nullptr;

  ssBoardCpu cpu_;
  bool cpu_ready_ = false;
  std::unique_ptr<uint8_t[]> program_;
  std::unique_ptr<uint8_t[]> areas_;  // emulated 0x010000-0xDFFFFF
  std::vector<uint8_t> mdx_;
  std::vector<uint8_t> pdx_;
  uint32_t mdx_area_size_ = 0;
  uint32_t pdx_area_address_ = kMdxArea;
  uint32_t pdx_area_size_ = 0;
  uint32_t areas_used_ = 0;  // bytes of the areas written by the last layout
  int command_ = 0;
  int opm_mix_ = 192, pcm_mix_ = 240, opm_gain_ = 0;
  // The title's "data" items: the song of each code.
  struct DataItem {
    int32_t code;
    std::string file;
    uint32_t crc;
  };
  std::vector<DataItem> items_;
  std::unique_ptr<ssUnZip> zip_;
  ssYM2151* opm_ = nullptr;
  ssPCM8* pcm8_ = nullptr;
  ssMemoryDump* view_ = nullptr;
};
