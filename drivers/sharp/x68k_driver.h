// Sharp X68000 titles. The driver knows no music format: it runs a 68000
// memory image that the title supplies (its exception vectors, the music
// player and whatever resident code it needs) against the X68000's sound
// side: the YM2151 at 4 MHz, the MSM6258V fed by channel 3 of the DMA
// controller (or the PCM8 mixer in its place), the MC68901 MFP by option,
// the MIDI board's registers with a MIDI output behind them, and on "mu1o"
// and "mnd" the MK-MU1O board with two YMF288 and the MPCM mixer.
//
// There is no operating system in the machine: the image takes play and stop
// commands from a host mailbox at 0xE00000 and asks for IOCS, DOS, PCM8 and
// MPCM services by writing a service number to 0xE00010, with the arguments
// in its registers (x68k_services.cpp).
//
// Memory image: 0xE80000 bytes of main memory (0x000000-0xE7FFFF), then the
// 64 KB block shown at 0xF00000. Every address, length and count that the
// program or a file gives is bounded by the image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "drivers/base/board_driver.h"
#include "drivers/base/board_sound_driver.h"
#include "drivers/sharp/mfp68901.h"

class ssDriverConfig;
class ssDriverRegistry;
class ssMemoryDump;
class ssMIDIOUT;
class ssMPCM;
class ssMSM6258V;
class ssPCM8;
class ssYM2151;
class ssYMF288;
class ssADPCM;
class S98Writer;

class X68kDriver : public ssBoardDriver {
 public:
  enum Variant : int { kGeneric = 0, kMu1o = 1, kMnd = 2 };

  static constexpr double kCpuClock = 20000000.0;
  static constexpr uint32_t kOpmClock = 4000000;
  static constexpr uint32_t kOpnClock = 8000000;
  static constexpr uint32_t kAdpcmRate = 15600;
  static constexpr size_t kMainSize = 0xE80000;
  static constexpr size_t kHighSize = 0x10000;  // shown at 0xF00000
  static constexpr size_t kImageSize = kMainSize + kHighSize;
  static constexpr uint32_t kHighBase = 0xF00000;
  static constexpr size_t kItemLimit = 0x100000;  // bytes read of one item
  static constexpr uint32_t kViewSize = 512;

  // Timer ids.
  static constexpr int kOpmTimerA = 2;
  static constexpr int kOpmTimerB = 3;
  static constexpr int kOpmRelease = 4;
  static constexpr int kMfpTimerA = 5;
  static constexpr int kMfpTimerD = 6;
  static constexpr int kOpnTimerA = 7;
  static constexpr int kOpnTimerB = 8;
  static constexpr int kOpn2Timers = 9;
  static constexpr int kS98Tick = 10;

  // Mailbox addresses.
  static constexpr uint32_t kCommandFlag = 0xE00000;
  static constexpr uint32_t kCommandLow = 0xE00001;
  static constexpr uint32_t kCommandHigh = 0xE00002;
  static constexpr uint32_t kServiceCall = 0xE00010;
  static constexpr uint32_t kIdle = 0xE00800;
  static constexpr uint32_t kMidiState = 0xE00801;
  static constexpr uint32_t kMidiModule = 0xE00802;
  static constexpr uint32_t kRelocate = 0xE00900;
  static constexpr uint32_t kCopy = 0xE00901;
  // Service numbers written to kServiceCall.
  static constexpr uint8_t kServiceMpcm = 0x21;
  static constexpr uint8_t kServicePcm8 = 0x22;
  static constexpr uint8_t kServiceIocs = 0x2F;
  static constexpr uint8_t kServiceDos = 0xFF;

  // DMA channel 3.
  struct DmaChannel {
    uint32_t address = 0;     // memory address register
    uint16_t operation = 0x32;
    int16_t count = 0;        // chain count
    uint32_t base = 0;        // base (array) address
    uint8_t control = 0;
    uint8_t status = 0;
    uint16_t length = 0;      // transfer count of the current block
  };
  static constexpr uint8_t kDmaActive = 0x08;
  static constexpr uint8_t kDmaComplete = 0x80;
  static constexpr uint8_t kDmaStart = 0x80;
  static constexpr uint8_t kDmaContinue = 0x40;
  static constexpr uint8_t kDmaAbort = 0x10;
  static constexpr uint8_t kDmaInterrupt = 0x08;
  static constexpr int kChainArray = 2;   // operation bits 2-3 = 10
  static constexpr int kChainLinked = 3;  // 11

  SS_BOARD_FACTORY_DECL;
  static X68kDriver* GetInstance() { return instance_; }

  ~X68kDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;
  bool NoPlayTimeLimit() override { return true; }

  // Memory handlers (the CPU environment's range dispatch).
  static uint32_t ReadHostPort(uint32_t address);
  static void WriteHostPort(uint32_t address, uint32_t value);
  static uint32_t ReadDma(uint32_t address);
  static void WriteDma(uint32_t address, uint32_t value);
  static uint32_t ReadMfp(uint32_t address);
  static void WriteMfp(uint32_t address, uint32_t value);
  static uint32_t ReadIo(uint32_t address);
  static void WriteIo(uint32_t address, uint32_t value);
  static uint32_t ReadMidiBoard(uint32_t address);
  static void WriteMidiBoard(uint32_t address, uint32_t value);
  static uint32_t ReadMu1o(uint32_t address);
  static void WriteMu1o(uint32_t address, uint32_t value);
  static int AcknowledgeIrq(int line);

  // For tests and the panel.
  Variant GetVariant() const { return variant_; }
  const uint8_t* GetImage() const { return image_.get(); }
  // The image byte behind an emulated address (0 outside it).
  uint8_t Peek(uint32_t address) const;
  uint32_t PeekLong(uint32_t address) const;
  // Writes an image byte or long (nothing outside the image).
  void Poke(uint32_t address, uint8_t value) { WriteByte(address, value); }
  void PokeLong(uint32_t address, uint32_t value) { WriteLong(address, value); }
  ssYM2151* GetOpm() const { return opm_; }
  ssMSM6258V* GetMsm() const { return msm_; }
  ssPCM8* GetPcm8() const { return pcm8_; }
  ssMPCM* GetMpcm() const { return mpcm_; }
  ssYMF288* GetOpn(int n) const { return opn_[n & 1]; }
  Mfp68901* GetMfp() const { return mfp_.get(); }
  ssMIDIOUT* GetMidi() const { return midi_; }
  const DmaChannel& GetDma() const { return dma_; }
  int GetCommandFlag() const { return command_flag_; }
  int GetCommandCode() const { return command_code_; }
  int GetStopCode() const { return stop_code_; }
  int GetMidiModule() const { return midi_module_; }

  // The text-relocation of an X executable whose text starts at `text`.
  void RelocateX(uint32_t text);

 private:
  explicit X68kDriver(int variant);  // a Variant

  // ---- x68k_driver.cpp: Open and its phases
  void ReadOptions(ssIfDriverConfig* config);
  bool LoadItems(ssDriverConfig* entry);
  bool LoadMnd(ssDriverConfig* entry);
  void InitCpu();
  void CreateChips(const std::string& log_name);
  void CreateMidi();
  // ---- x68k_driver.cpp: memory
  // The image offset of [address, address + length), -1 outside the image.
  int64_t Offset(uint32_t address, uint32_t length) const;
  uint8_t* At(uint32_t address, uint32_t length);
  uint8_t ReadByte(uint32_t address) const;
  uint16_t ReadWord(uint32_t address) const;
  uint32_t ReadLong(uint32_t address) const;
  void WriteByte(uint32_t address, uint8_t value);
  void WriteWord(uint32_t address, uint16_t value);
  void WriteLong(uint32_t address, uint32_t value);
  // The longest run of image bytes from `address`, at most `length`.
  uint32_t Reach(uint32_t address, uint32_t length) const;
  void CopyBlock(uint32_t from, uint32_t to, uint32_t length);
  // ---- x68k_driver.cpp: devices
  void WriteOpm(int port, uint8_t value);
  void SetOpmRegister(uint8_t reg, uint8_t data);
  void RaiseOpmIrq(bool on);
  void PulseLine(int line);
  void BusError();
  // ---- x68k_dma.cpp: DMA channel 3 and the MSM6258V
  void WriteDmaRegister(uint32_t address, uint32_t value);
  void WriteDmaControl(uint8_t value);
  void LoadDmaEntry(uint32_t entry);
  void PushDmaBlock();
  void StartAdpcm();
  bool OnDmaComplete();
  // ---- x68k_services.cpp
  void ServiceCall(uint8_t service);
  int64_t Reg(int n) const;
  void SetReg(int n, uint32_t value);
  void Iocs();
  void IocsAdpcmOut(uint32_t mode, uint32_t length, uint32_t address);
  void IocsChainStart(uint16_t operation, uint32_t base, uint32_t count);
  void IocsVectorCalls(int call);
  void Dos();
  void AddressTest(uint32_t params);
  void Pcm8Call();
  void MpcmCall();
  void Trace(uint32_t text_address);

  static inline X68kDriver* instance_ = nullptr;

  const Variant variant_;
  std::unique_ptr<uint8_t[]> image_;

  // Options.
  int mfp_option_ = 0, pcm8_option_ = 0, dmaint_ = 0;
  int opm_mix_ = 192, opn3_mix_ = 192, pcm_mix_ = 240;
  int midiout_ = 0, midiout_type_ = 0, midiout_mix_ = 544, opm_gain_ = 0;
  int stop_code_ = 0;

  // Mailbox.
  int command_flag_ = 0;
  int command_code_ = 0;
  bool midi_enabled_ = false;
  int midi_module_ = 2;

  DmaChannel dma_;
  int dma_depth_ = 0;  // block starts nested inside one completion
  uint8_t opm_register_ = 0;
  // MIDI board.
  uint8_t midi_group_ = 0;
  uint8_t midi_registers_[256] = {};
  // MK-MU1O board.
  uint8_t mu1o_vector_ = 0;
  uint8_t mu1o_extra_[2] = {0, 0};
  int mnd_size_ = 0;

  ssYM2151* opm_ = nullptr;
  ssMSM6258V* msm_ = nullptr;
  ssPCM8* pcm8_ = nullptr;
  ssMPCM* mpcm_ = nullptr;
  ssYMF288* opn_[2] = {nullptr, nullptr};
  ssMIDIOUT* midi_ = nullptr;
  std::unique_ptr<Mfp68901> mfp_;
  ssMemoryDump* view_ = nullptr;
  S98Writer* s98_ = nullptr;
};
