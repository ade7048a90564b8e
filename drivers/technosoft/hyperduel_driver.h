// Technosoft Hyper Duel and Magical Error wo Sagase: a sound 68000 at
// 10 MHz running from RAM that the main 68000 fills, with a YM2151 (Hyper
// Duel) or a YM2413 (Magical Error) and an MSM6295. There is no main
// processor here: Open does its upload from the main program's song table,
// and Play copies a song block into the sound RAM or queues an effect code
// in its ring, as the main processor would.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2151;
class ssYM2413;
class ssMSM6295;
class ssTimer;

class HyperDuelDriver : public ssBoardDriver {
 public:
  enum Variant : int { kHyperDuel = 0, kMagicalError = 1 };
  static constexpr double kCpuClock = 10000000.0;
  static constexpr uint32_t kOpmClock = 4000000;
  static constexpr uint32_t kOpllClock = 3579545;
  static constexpr uint32_t kOkiRate = 15625;
  static constexpr size_t kMainSize = 0x400000;
  static constexpr size_t kStagingSize = 0x100000;
  static constexpr size_t kSoundRamSize = 0x40000;
  static constexpr size_t kPcmSize = 0x40000;
  static constexpr size_t kUploadBytes = 0x1FFA0;
  static constexpr int kBootCycles = 2000000;
  static constexpr int kTickTimerId = 4;
  static constexpr double kTickPeriod = 1.0 / 968.0;

  // The song table and the sound RAM layout of a variant.
  struct Layout {
    uint32_t table;          // T: the song table in the main area
    uint32_t effect_ring;    // E: the effect ring in the sound RAM
    int last_song;           // codes 0 to this copy a song block
    int last_effect;         // codes up to this queue an effect
    uint32_t program;        // the sound program in the main area
  };

  SS_BOARD_FACTORY_DECL;
  static HyperDuelDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t Read8(uint32_t address);
  static uint32_t Read16(uint32_t address);
  static void Write8(uint32_t address, uint32_t value);
  static void Write16(uint32_t address, uint32_t value);
  static int AcknowledgeMagicalError(int line);

  int GetVariant() const { return variant_; }
  const Layout& GetLayout() const;
  ssYM2151* GetOpm() const { return opm_; }
  ssYM2413* GetOpll() const { return opll_; }
  ssMSM6295* GetOki() const { return oki_; }
  const uint8_t* GetMain() const { return main_.get(); }
  const uint8_t* GetSoundRam() const { return sound_ram_.get(); }
  const uint8_t* GetPcm() const { return pcm_.get(); }

 private:
  explicit HyperDuelDriver(int variant);
  bool LoadFiles(ssIfDriverConfig* config);
  void Upload();
  void MapBoard();
  void CopySong(int code);
  void QueueEffect(uint8_t first, uint8_t second);
  uint8_t ReadByte(uint32_t offset);
  void WriteByte(uint32_t offset, uint8_t value);

  static inline HyperDuelDriver* instance_ = nullptr;

  int variant_;
  ssYM2151* opm_ = nullptr;
  ssYM2413* opll_ = nullptr;
  ssMSM6295* oki_ = nullptr;
  ssTimer* tick_ = nullptr;
  std::unique_ptr<uint8_t[]> main_{new uint8_t[kMainSize]()};
  std::unique_ptr<uint8_t[]> sound_ram_{new uint8_t[kSoundRamSize]()};
  std::unique_ptr<uint8_t[]> pcm_{new uint8_t[kPcmSize]()};
};
