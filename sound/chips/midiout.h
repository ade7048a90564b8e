// MIDI-out: the MIDI byte stream an emulated music program writes to a MIDI
// interface, sent on to real MIDI or turned into sound. Three output modes,
// fixed at construction:
//   0  the time-stamped MIDI stream (hwout/midi_out_stream), which plays the
//      bytes on the configured MIDI or serial port when their audio is heard;
//      the chip itself renders silence;
//   1  the outside software synthesizer "mt32sound.dll" (16-bit stereo);
//   2  the outside software synthesizer "vermouth.dll" (32-bit stereo).
// The chip follows the MIDI messages for its 16 channel records (one per
// MIDI channel) and turns muting into MIDI: a note-on to a muted channel goes
// out as a note-off, and a mute change sends all-notes-off (MT-32, CM-64) or
// all-sound-off.
//
// Outside libraries (all four entry points required, loaded by name in Init;
// the name may be replaced before Init):
//   int  MT32Sound_Open(int rate, int, int, int, int, int)  0 = opened (called 1, 1, 0, 0, 0)
//   void MT32Sound_Close(void)
//   void MT32Sound_Write(unsigned char byte)
//   void MT32Sound_Mix(int16_t* frames, unsigned count)   16-bit l, r
//   void vermouth_SetParent(void* window)                  optional; gets null
//   int  vermouth_Open(int rate)                           0 = opened
//   void vermouth_Close(void)
//   void vermouth_Write(unsigned char byte)
//   void vermouth_Get32(int32_t* frames, unsigned count)  32-bit l, r
//
// Threads: bytes arrive and Render runs on the sound thread; SetMuteMask
// comes from the user interface and writes MIDI too, so byte writes take the
// chip's own lock.
#pragma once

#include <cstdint>
#include <string>

#include "core/sound_chip.h"
#include "platform/library.h"
#include "platform/sync.h"

class ssMIDIOUTStream;

class ssMIDIOUT : public ssSoundChip {
 public:
  enum Mode : int { kModeStream = 0, kModeMT32Emu = 1, kModeVermouth = 2 };
  // Parser states.
  enum ParserState : int {
    kIdle = 0,
    kOneData = 1,       // 0xC0-0xDF
    kTwoData = 2,       // 0x80-0xBF, 0xE0-0xEF, running status
    kExclusive = 3,     // 0xF0 until 0xF7
    kQuarterFrame = 4,  // 0xF1 + 1
    kTuneRequest = 5,   // 0xF6
    kSongSelect = 6,    // 0xF3 + 1
    kSongPosition = 7,  // 0xF2 + 2
  };
  static constexpr int kChannels = 16;
  static constexpr int kBufferSize = 512;

  ssMIDIOUT(int mode, int module_type);
  ~ssMIDIOUT() override;

  // ---- midiout.cpp --------------------------------------------------------------
  // The synthesizer library of modes 1 and 2 (default "mt32sound.dll" or
  // "vermouth.dll"); takes effect in Init.
  void SetLibraryName(std::string name) { library_name_ = std::move(name); }
  // Opens the output of the mode; false when it cannot be opened.
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(int output_rate);
  void WriteByte(uint8_t b);

  int GetOutputCount() override { return 1; }
  ssOutputFormat GetOutputFormat(int) override;
  int GetChannelCount() override { return kChannels; }
  ssChannelInfo* GetChannelInfo(int channel) override;
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;
  void SetMuteMask(uint64_t mask) override;

  int GetMode() const { return mode_; }
  int GetModuleType() const { return module_; }
  int GetParserState() const { return parser_.state; }
  uint8_t GetRunningStatus() const { return parser_.running_status; }

  // The label of the channel names for a mode and module type.
  static const char* Label(int mode, int module_type);

 private:
  // ---- midiout_output.cpp: the stream and the synthesizer libraries ----------------
  struct SynthEntries;
  static const SynthEntries kMT32Sound, kVermouth;
  bool OpenStream();
  void* LoadSynth(const SynthEntries& entries);
  void UnloadSynth();
  bool OpenMT32Emu(int rate);
  bool OpenVermouth(int rate);
  void Output(uint8_t b);
  void CloseOutput();

  // ---- midiout.cpp --------------------------------------------------------------
  void BeginMessage(uint8_t& b);
  bool MessageComplete(uint8_t b) const;
  void ShowMessage();

  ssChannelInfo channels_[kChannels];
  int mode_;
  int module_;
  struct Parser {
    int state = kIdle;
    uint8_t running_status = 0;
    int position = 0;
    uint8_t buffer[kBufferSize] = {};  // also the register image
  } parser_;
  ssMIDIOUTStream* stream_ = nullptr;  // mode 0, not owned
  struct Synth {
    using Close = void (*)();
    using Write = void (*)(unsigned char);
    using Mix16 = void (*)(int16_t*, unsigned);  // mode 1
    using Mix32 = void (*)(int32_t*, unsigned);  // mode 2
    plat::Library library;
    Close close = nullptr;
    Write write = nullptr;
    void* render = nullptr;  // Mix16 or Mix32 by the mode
  } synth_;
  std::string library_name_;
  plat::CriticalSection lock_;  // byte writes: sound thread and mute changes
};
