// The calls of the outside SNES sound library (an SPC700 and S-DSP emulator
// that plays SPC snapshots) and of its optional note library, as this player
// makes them. Both are shared libraries loaded by name at run time; any
// library that exports these names with these signatures can stand in.
#pragma once

#include <cstdint>

namespace snesapu {

// Names the libraries are loaded by.
inline constexpr const char* kApuLibrary = "SNESAPU.DLL";
// The ini key that names another SNES sound library.
inline constexpr const char* kApuLibraryKey = "snesapu_dll";
inline constexpr const char* kNoteLibrary = "spc_note.dll";

// Sizes of what the library reports through GetAPUData.
inline constexpr int kVoices = 8;
inline constexpr int kDspAreaSize = 1024;      // the first 128 bytes: S-DSP registers 0x00-0x7F
inline constexpr int kVoiceRecordSize = 144;   // one voice state record
inline constexpr int kVoiceMuteByte = 25;      // bit 0: the voice is muted
// Releases from kCallbackExportVersion on export SNESAPUCallback; those from
// kCallbackSlotVersion up to it keep the DSP-write callback in a slot of
// their own data, kCallbackSlotOffset bytes past the start of the APU RAM.
inline constexpr uint32_t kCallbackExportVersion = 0x21700;
inline constexpr uint32_t kCallbackSlotVersion = 0x21462;
inline constexpr uint32_t kCallbackSlotOffset = 0x10010;
inline constexpr uint32_t kVersionMask = 0xFFFFFF;  // low 24 bits order releases

// Called by the library for S-DSP register writes while it emulates.
using DspWriteCallback = uint32_t (*)(uint32_t kind, uint32_t address, uint32_t value, void* data);

// SNESAPU.DLL
// Output: mixing mode 1, 2 channels, 16 bits, `rate` Hz, the interpolation
// type and the DSP option bits.
using SetAPUOptFn = void (*)(uint32_t mixing, uint32_t channels, uint32_t bits, uint32_t rate,
                             uint32_t interpolation, uint32_t options);
// Resets the APU to the state saved in a whole SPC file held in memory.
using LoadSPCFileFn = void (*)(const void* image);
// The Script700 text (zero-terminated, or null) run with the next file.
using SetScript700Fn = uint32_t (*)(const void* text);
// Writes `frames` 16-bit stereo frames into buffer; kind 1 counts frames.
using EmuAPUFn = void* (*)(void* buffer, uint32_t frames, uint8_t kind);
// Pointers into the library's state; each out pointer may be null.
using GetAPUDataFn = void (*)(uint8_t** ram, uint8_t** extra_ram, uint8_t** ports, uint32_t** timers,
                              uint8_t** dsp, uint8_t** voices, uint32_t** max_left, uint32_t** max_right);
// The SPC700's registers.
using GetSPCRegsFn = void (*)(uint16_t* pc, uint8_t* a, uint8_t* y, uint8_t* x, uint8_t* psw, uint8_t* sp);
using SNESAPUInfoFn = void (*)(uint32_t* version, uint32_t* min_version, uint32_t* options);
// Installs the callback for the kinds in `mask` (1: DSP writes); returns the
// previous one.
using SNESAPUCallbackFn = DspWriteCallback (*)(DspWriteCallback callback, uint32_t mask);

// spc_note.dll
using NoteSetupFn = void (*)(const void* image);
// Octave in the high nibble, semitone in the low nibble.
using NoteFrq2NoteFn = uint8_t (*)(uint32_t source, uint32_t pitch);
using NotePurgeFn = void (*)();
// Non-zero while the library's worker is busy (argument -1: any worker).
using NoteCheckFn = int (*)(int worker);
using NoteThreadNumFn = void (*)(int count);

}  // namespace snesapu
