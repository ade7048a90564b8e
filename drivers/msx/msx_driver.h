// The MSX machine: a Z80 at 3,579,545 Hz (times `clock_mul`) with 256 KB
// of memory-mapped RAM, a small BIOS of its own, four primary slots (slot 0
// expanded: the BIOS ROM and the FM BIOS; slot 1 a cartridge; slot 3 the
// RAM), the PSG and by option a second PSG, one or two SCC/SCC+, the YM2413,
// the Y8950, the YMF278B and a 1-bit DAC. It knows no music format: the
// title's program (a "code" item or a cartridge ROM) plays, and takes its
// sound codes and music data through a few I/O ports:
//
//   0x02     read: command (0 none, 1 play, 2 stop); the read ends the Z80's
//            slice. write: the program clears it with 0.
//   0x03-06  read: the sound code of the last Play, low byte first.
//   0x03     write: copy BGM n to RAM at `mdata_addr` (0xFF: clear 0x02 only)
//   0x04     write: copy voice n to RAM at `vdata_addr`
//   0x07     read: chips present (bit 0 OPLL, 1 Y8950, 2 first SCC, 3 second)
//   0x08     write: the BIOS slot-call trap (RDSLT, WRSLT, ENASLT, CALLF)
//
// The players of MSX music (the Konami game player, KSS, the music-driver
// programs) derive from this class: the memories, slots, ports and chips
// are here, the player adds its program and its way of starting songs.
//
// The Z80 reads and writes data through ReadMemory/WriteMemory, installed
// over the whole 64 KB, which ask the slot of the address's page; opcode
// fetches use the pages the slots map. A sub-slot change at 0xFFFF thus moves
// reads at once and fetches at the next primary-slot change of the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "drivers/base/board_driver.h"
#include "drivers/base/board_sound_driver.h"
#include "drivers/msx/msx_slots.h"

class ssDriverRegistry;
class ssAY8910;
class ss051649;
class ssYM2413;
class ssY8950;
class ssYMF278B;
class ssDAC;
class ssTimer;
class ssMemoryDump;
class S98Writer;
class ssUnZip;
struct ssRomEntry;

class MsxDriver : public ssBoardDriver {
 public:
  enum Variant : int { kGeneric = 0, kRom = 1, kKonami4 = 2, kKonami5 = 3, kAscii8 = 4, kAscii16 = 5 };

  static constexpr double kCpuClock = 3579545.0;
  // `clock_mul` beyond this would run the Z80 slower than real time on a
  // program that never idles; 0 would stop it.
  static constexpr uint32_t kMaxClockMul = 16;
  static constexpr uint32_t kPsgClock = 1789772;
  static constexpr uint32_t kFmClock = 3579545;
  static constexpr uint32_t kOpl4Clock = 33868800;
  static constexpr double kNtscRate = 59.9885;
  static constexpr double kPalRate = 50.214;
  static constexpr uint32_t kImageSize = 0x10000;    // BIOS and FM BIOS images
  static constexpr uint32_t kAdpcmSize = 0x40000;    // the Y8950's sample memory
  static constexpr uint32_t kWaveSize = 0x400000;    // OPL4: 2 MB ROM, 2 MB RAM
  static constexpr uint32_t kWaveRomSize = 0x200000;
  static constexpr uint32_t kMemoryViewSize = 512;
  static constexpr int kBootCycles = 10000;
  static constexpr int kFrameTimerId = 1;
  static constexpr int kSliceTimerId = 2;
  static constexpr int kS98TickId = 3;
  static constexpr int kSliceSamples = 8;

  SS_BOARD_FACTORY_DECL;
  // The one machine (an MsxDriver or a player derived from it), or null.
  static MsxDriver* GetInstance() { return instance_; }

  ~MsxDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  bool NoPlayTimeLimit() override { return true; }

  // ---- msx_driver.cpp: functions given to the Z80 and the OPL4 ---------------
  static uint32_t ReadMemory(uint32_t address);
  static void WriteMemory(uint32_t address, uint32_t value);
  static uint8_t ReadPort(uint16_t port);
  static void WritePort(uint16_t port, uint8_t value);
  static int AcknowledgeIrq(int line);
  static uint8_t ReadWaveMemory(uint32_t address);
  static void WriteWaveMemory(uint32_t address, uint8_t value);

  // ---- msx_machine.cpp: the slot side ----------------------------------------
  void SelectPrimarySlots(uint8_t value);
  void SlotCallTrap();
  uint8_t PortIn(uint8_t port);
  void PortOut(uint8_t port, uint8_t value);

  // ---- state, for the players and tests -------------------------------------
  int GetVariant() const { return variant_; }
  uint8_t* GetRam() { return ram_.get(); }
  const uint8_t* GetBiosImage() const { return bios_.get(); }
  const uint8_t* GetFmBiosImage() const { return fm_bios_.get(); }
  const uint8_t* GetRomImage() const { return rom_.get(); }
  size_t GetRomSize() const { return rom_size_; }
  uint8_t* GetSccRam() { return scc_ram_.get(); }
  const uint8_t* GetAdpcmMemory() const { return adpcm_.get(); }
  const uint8_t* GetWaveMemory() const { return wave_.get(); }
  uint8_t GetPortLatch(uint8_t port) const { return ports_[port]; }
  uint8_t GetSlotOfPage(int page) const { return slot_of_page_[page & 3]; }
  MSXSlot* GetPrimarySlot(int slot) const { return primary_[slot & 3]; }
  RamSlot* GetRamSlot() const { return ram_slot_.get(); }
  ExpSlot* GetExpSlot() const { return exp_slot_.get(); }
  MSXSlot* GetCartridgeSlot() const { return cartridge_slot_.get(); }
  ssAY8910* GetPsg() const { return psg_; }
  ssAY8910* GetSecondPsg() const { return psg2_; }
  ss051649* GetScc(int index) const { return index ? scc2_ : scc1_; }
  ssYM2413* GetOpll() const { return opll_; }
  ssY8950* GetMsxAudio() const { return msx_audio_; }
  ssYMF278B* GetOpl4() const { return opl4_; }
  ssDAC* GetDac() const { return dac_; }
  ssTimer* GetFrameTimer() const { return frame_timer_; }
  S98Writer* GetS98() const { return s98_; }
  uint32_t GetInitPc() const { return init_pc_; }
  uint32_t GetClockMul() const { return clock_mul_; }
  // `clock_mul` brought into 1..kMaxClockMul, with a message-log line when
  // it was outside.
  static uint32_t BoundClockMul(uint32_t value);

 protected:
  explicit MsxDriver(int variant);

  // ---- msx_driver.cpp: Open's phases ------------------------------------------
  void ReadOpenOptions(ssIfDriverConfig* config);
  bool BuildMachine();
  bool LoadItems(ssIfDriverConfig* config);
  bool LoadItem(ssUnZip& zip, const ssRomEntry& item);
  bool LoadRom(ssUnZip& zip, const ssRomEntry& item);
  void LoadBinary(const ssRomEntry& item);
  void WarnAnyLength(const ssRomEntry& item, int32_t got, size_t room);
  bool LoadMoonSound();
  void StartMachine(ssIfDriverConfig* config);
  void BuildSlots();
  void StartChips(ssIfDriverConfig* config);

  // ---- msx_machine.cpp ----------------------------------------------------------
  void WriteBios();
  void CopyBgm(uint8_t number);
  void CopyVoice(uint8_t number);
  uint8_t ReadChipPresence() const;

  static inline MsxDriver* instance_ = nullptr;

  int variant_;
  // Chips, each null unless made.
  ssAY8910* psg_ = nullptr;
  ssAY8910* psg2_ = nullptr;
  ss051649* scc1_ = nullptr;
  ss051649* scc2_ = nullptr;
  ssYM2413* opll_ = nullptr;
  ssY8950* msx_audio_ = nullptr;
  ssYMF278B* opl4_ = nullptr;
  ssDAC* dac_ = nullptr;
  ssTimer* frame_timer_ = nullptr;  // id 1, the vertical blank
  ssTimer* slice_timer_ = nullptr;  // id 2, a few output samples
  ssMemoryDump* memory_view_ = nullptr;
  S98Writer* s98_ = nullptr;

  // Memories.
  std::unique_ptr<uint8_t[]> ram_;       // msx::kRamSize, 16 segments
  uint8_t ports_[256];                   // one latch per port (low 8 bits)
  std::unique_ptr<uint8_t[]> bios_;      // kImageSize, the BIOS as written into RAM
  std::unique_ptr<uint8_t[]> fm_bios_;   // kImageSize, "fmbios" at 0x4000
  std::unique_ptr<uint8_t[]> scc_ram_;   // SccpSlot::kRamSize
  std::unique_ptr<uint8_t[]> adpcm_;     // kAdpcmSize
  std::unique_ptr<uint8_t[]> wave_;      // kWaveSize
  std::unique_ptr<uint8_t[]> rom_;       // the cartridge image, null until a "rom" item
  size_t rom_size_ = 0;
  std::unique_ptr<uint8_t[]> bgm_;       // BGM n at n x mfile_size
  std::unique_ptr<uint8_t[]> bgm_present_;
  std::unique_ptr<uint8_t[]> voice_;     // voice n at n x vfile_size
  std::unique_ptr<uint8_t[]> voice_present_;
  uint16_t timer_counter_ = 0;           // ports 0xE6/0xE7
  uint32_t clock_mul_ = 1;

  // Slots: the four primary slot objects (not owned), the slot of each page,
  // and the owned objects.
  MSXSlot* primary_[4] = {};
  uint8_t slot_of_page_[4] = {3, 3, 3, 3};
  std::unique_ptr<RamSlot> ram_slot_;
  std::unique_ptr<ExpSlot> exp_slot_;
  std::unique_ptr<MSXSlot> bios_slot_;
  std::unique_ptr<MSXSlot> fm_slot_;
  std::unique_ptr<MSXSlot> cartridge_slot_;

  // Options.
  uint32_t mdata_addr_ = 0x4000;
  uint32_t mfile_size_ = 4096;
  uint32_t mdata_size_ = 4096;
  uint32_t mdata_num_ = 64;
  uint16_t vfile_size_ = 512;
  uint16_t vdata_addr_ = 0x6000;
  uint16_t vdata_size_ = 512;
  uint32_t vdata_num_ = 64;
  bool started_ = false;
  uint32_t init_pc_ = 0x400;
  int use_opll_ = 0;
  int use_scc_ = 0;
  int use_msxa_ = 0;
  int use_opl4_ = 0;
  int use_dac_ = 0;
  int video_pal_ = 0;
  int irq_vector_ = 0xFF;

  // The register log's devices: device number x 2, -1 when not logged.
  int s98_devices_ = 0;
  int s98_psg_ = -1;
  int s98_opll_ = -1;
  std::string archive_;
};
