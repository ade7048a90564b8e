// The SNES audio unit (SPC700 sound processor, 64 KB RAM, S-DSP with eight
// BRR sample voices) played through the outside SNES sound library, with the
// optional note library naming each voice's pitch. The class hands the
// library the output format, loads SPC snapshots into it, renders through it
// under the SPC player's lock and keeps the channel and register views from
// the S-DSP registers: through the library's DSP-write callback when the
// release offers one, otherwise by reading the registers back when the view
// asks for them.
//
// One instance in the process. Without the library nothing plays (the SPC
// player reports it); every call skips an entry point the library lacks.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/chip_settings.h"
#include "core/sound_chip.h"
#include "platform/library.h"
#include "platform/sync.h"
#include "sound/chips/one_output_chip.h"
#include "sound/chips/snesapu_library.h"

class ssSNESAPU : public ssOneOutputChip<SS_OUTPUT_STEREO16> {
 public:
  // The process's instance, created on first use with the SNES sound library
  // settings name (snesapu_dll) and the note library by its usual name.
  static ssSNESAPU* Instance(const ssChipSettings& settings);
  // Loads the two libraries by the given names; becomes the instance.
  ssSNESAPU(const std::string& apu_library, const std::string& note_library);
  ~ssSNESAPU() override;

  // The output rate (Hz) and the library's options from settings
  // (interpolation, DSP settings) to the library, its data pointers, the
  // DSP-write callback, an empty view; `lock` is held while rendering.
  // Always true.
  bool Init(int output_rate, const ssChipSettings& settings, plat::CriticalSection* lock);
  // Loads a whole SPC file held in memory, with a zero-terminated Script700
  // text or null, and starts it.
  void LoadSpc(const uint8_t* image, const char* script700);
  void Stop() { playing_ = false; }
  bool IsPlaying() const { return playing_; }
  // The SPC700's registers from the library; the outputs stay as they were
  // without it.
  void GetSPCRegs(uint16_t* pc, uint8_t* a, uint8_t* y, uint8_t* x, uint8_t* psw, uint8_t* sp);

  int GetChannelCount() override { return snesapu::kVoices; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  // Bit n mutes voice n through the voice-mute flag of its state record.
  void SetMuteMask(uint64_t mask) override;
  uint64_t GetMuteMask() override { return mute_mask_; }

  // An S-DSP register write (address & 0x7F) as the view follows it.
  void OnDspWrite(uint32_t address, uint8_t value);

  // What Init found, for the view and the tests.
  bool HasApuLibrary() const { return apu_.loaded(); }
  bool HasNoteLibrary() const { return notes_.loaded(); }

  // Loads the note library `name` into `library` as plat::Library::load
  // finds it, searching once per process for each name, program folder and
  // current folder: later calls load the file found then, or fail at once
  // when nothing was.
  static bool LoadNoteLibrary(plat::Library& library, const std::string& name);
  // The name the SNES sound library was looked for by.
  const std::string& ApuLibraryName() const { return apu_library_name_; }
  bool CallbackInstalled() const { return callback_installed_; }
  const uint8_t* RegisterImage() const { return image_; }

 private:
  struct ApuEntries {
    snesapu::SetAPUOptFn set_apu_opt = nullptr;
    snesapu::LoadSPCFileFn load_spc_file = nullptr;
    snesapu::SetScript700Fn set_script700 = nullptr;
    snesapu::EmuAPUFn emu_apu = nullptr;
    snesapu::GetAPUDataFn get_apu_data = nullptr;
    snesapu::GetSPCRegsFn get_spc_regs = nullptr;
    snesapu::SNESAPUInfoFn info = nullptr;
    snesapu::SNESAPUCallbackFn callback = nullptr;
  };
  struct NoteEntries {
    snesapu::NoteSetupFn setup = nullptr;
    snesapu::NoteFrq2NoteFn frq2note = nullptr;
    snesapu::NotePurgeFn purge = nullptr;
    snesapu::NoteCheckFn check_note = nullptr;
    snesapu::NoteThreadNumFn thread_num = nullptr;
  };
  // Pointers the library reports; valid while it is loaded.
  struct ApuData {
    uint8_t* ram = nullptr;
    uint8_t* dsp = nullptr;     // kDspAreaSize bytes
    uint8_t* voices = nullptr;  // kVoices records of kVoiceRecordSize bytes
  };

  void LoadLibraries(const std::string& apu_library, const std::string& note_library);
  void InstallCallback();
  // Runs the write handler over every voice's registers 11..0 and the key-on
  // register, from the image (after a load, and when the view polls).
  void ReplayVoiceRegisters();
  void WaitForNoteLibrary();
  void UpdateVolume(int voice);
  void UpdatePitch(int voice);
  void UpdateEnvelope(int voice);

  static uint32_t DspWriteCallback(uint32_t kind, uint32_t address, uint32_t value, void* data);
  static void PublishedGetSPCRegs(uint16_t* pc, uint8_t* a, uint8_t* y, uint8_t* x, uint8_t* psw,
                                  uint8_t* sp);

  static inline ssSNESAPU* instance_ = nullptr;

  ssChannelInfo channels_[snesapu::kVoices];
  std::string apu_library_name_;
  plat::Library apu_;
  ApuEntries apu_entries_;
  bool callback_installed_ = false;
  plat::Library notes_;
  NoteEntries note_entries_;
  std::atomic<bool> playing_{false};
  int output_rate_ = 44100;
  uint8_t previous_envelope_[snesapu::kVoices] = {};
  uint8_t image_[snesapu::kDspAreaSize] = {};  // 0x00-0x7F: the S-DSP registers
  ApuData data_;
  plat::CriticalSection* lock_ = nullptr;  // the SPC player's
};
