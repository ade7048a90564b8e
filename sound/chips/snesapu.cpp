/*
 * Plays SPC images through an emulation library loaded at run time and keeps a copy of the DSP
 * registers from which the channel display is derived. The constructor loads the libraries, Init
 * sets the output format, fetches pointers into the library's memory and installs a write
 * callback, and LoadSpc then starts playback. Register values reach OnDspWrite through that
 * callback or, where it could not be installed, when DumpRegisters polls and replays them. The
 * callbacks are static and find the object through instance_, so there is one object at a time.
 * Rendering, dumping and muting share the lock given to Init.
 */
#include "sound/chips/snesapu.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/files.h"

#include "drivers/base/register_sources.h"
#include "sound/chips/channel_view.h"

namespace {

// S-DSP registers: per voice n at 0x10 n + the low nibble, and the globals.
constexpr uint8_t kVoiceVolumeLeft = 0x0;
constexpr uint8_t kVoiceVolumeRight = 0x1;
constexpr uint8_t kVoicePitchLow = 0x2;
constexpr uint8_t kVoicePitchHigh = 0x3;
constexpr uint8_t kVoiceSource = 0x4;
constexpr uint8_t kVoiceEnvelope = 0x8;  // ENVX: the envelope's current level
constexpr uint8_t kVoiceLastRegister = 0xB;
// The global registers have low nibble 0xC, which the voice switch in OnDspWrite ignores. A change
// of main volume therefore shows up at the next write to a voice's volume.
constexpr uint8_t kMainVolumeLeft = 0x0C;
constexpr uint8_t kMainVolumeRight = 0x1C;
constexpr uint8_t kKeyOn = 0x4C;
constexpr uint8_t kKeyOff = 0x5C;

// Pitch 0x1000 plays a sample at its recorded rate; the view shows that as
// 440 Hz. The top two bits of the 16-bit register are not part of the pitch.
constexpr uint32_t kPitchMask = 0x3FFF;
constexpr uint8_t kLevelStyle = 1;
// Levels up to 128 per side give the pan scale (10 - (L - R) / 6.4).
constexpr int kPanFullScale = 128;

// SetAPUOpt: mixing mode, two channels, 16 bits.
constexpr uint32_t kMixing = 1;
constexpr uint32_t kChannels = 2;
constexpr uint32_t kBits = 16;
constexpr uint32_t kCallbackDspWrites = 1;
constexpr uint8_t kEmuCountsFrames = 1;

}  // namespace

ssSNESAPU* ssSNESAPU::Instance(const ssChipSettings& settings) {
  // The constructor stores itself in instance_, so the result of new is not needed here. The
  // settings matter only when the object is created; later calls return the existing one whatever
  // they pass.
  if (!instance_) new ssSNESAPU(settings.snesapu_dll, snesapu::kNoteLibrary);
  return instance_;
}

ssSNESAPU::ssSNESAPU(const std::string& apu_library, const std::string& note_library)
    : apu_library_name_(apu_library) {
  instance_ = this;
  name_ = "SPC700";
  register_area_size_ = snesapu::kDspAreaSize;
  LoadLibraries(apu_library, note_library);
  register_sources().snes_get_spc_regs = &ssSNESAPU::PublishedGetSPCRegs;
}

ssSNESAPU::~ssSNESAPU() {
  // Withdraws the published function only if it is still this class's, so that a source registered
  // later by someone else survives.
  if (register_sources().snes_get_spc_regs == &ssSNESAPU::PublishedGetSPCRegs)
    register_sources().snes_get_spc_regs = nullptr;
  if (notes_.loaded()) {
    // The note library has to report 0 before it is purged and unloaded, so that its code is not
    // unmapped while it still has work in progress.
    if (note_entries_.check_note)
      while (note_entries_.check_note(-1) != 0) std::this_thread::yield();
    if (note_entries_.purge) note_entries_.purge();
    notes_.free();
  }
  apu_.free();
  if (instance_ == this) instance_ = nullptr;
}

// Loads the note library and remembers how the search ended, so that later objects can load the
// file by its full path or skip a search that has already failed.
bool ssSNESAPU::LoadNoteLibrary(plat::Library& library, const std::string& name) {
  // Per name and folders searched: the path of the file the search loaded
  // (nullopt when it loaded nothing).
  static std::mutex mutex;
  static std::map<std::string, std::optional<std::string>> found;
  // The program's folder stays where it is for the process's life.
  static const std::string program = plat::program_dir();
  // The result of a search can depend on the current folder, so the folder is part of the key and
  // a change of folder leads to a new search.
  const std::string key = name + '\n' + program + '\n' + plat::current_dir();
  std::lock_guard<std::mutex> guard(mutex);
  if (const auto it = found.find(key); it != found.end()) {
    // A remembered failure is final for this key: a file that appears later in the same folders is
    // not noticed until the process restarts.
    if (!it->second) return false;
    if (library.load(*it->second)) return true;
    // The file is gone: searched again.
  }
  if (!library.load(name)) {
    found[key] = std::nullopt;
    return false;
  }
  // Asks the dynamic linker which file it really mapped. Only an absolute path is kept, since a
  // relative one would change its meaning with the current folder.
  struct link_map* map = nullptr;
  const bool named = dlinfo(library.native_handle(), RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name &&
                     map->l_name[0] == '/';
  // A library the system gives no full path for is searched for again.
  if (named)
    found[key] = std::string(map->l_name);
  else
    found.erase(key);
  return true;
}

// Looks up the entry points by name. Callers test each pointer before using it, so a missing
// library costs its own feature and not the whole object: without the note library, for example,
// UpdatePitch works from the frequency.
void ssSNESAPU::LoadLibraries(const std::string& apu_library, const std::string& note_library) {
  if (apu_.load(apu_library)) {
    apu_entries_.set_apu_opt = apu_.function<snesapu::SetAPUOptFn>("SetAPUOpt");
    apu_entries_.load_spc_file = apu_.function<snesapu::LoadSPCFileFn>("LoadSPCFile");
    apu_entries_.set_script700 = apu_.function<snesapu::SetScript700Fn>("SetScript700");
    apu_entries_.emu_apu = apu_.function<snesapu::EmuAPUFn>("EmuAPU");
    apu_entries_.get_apu_data = apu_.function<snesapu::GetAPUDataFn>("GetAPUData");
    apu_entries_.get_spc_regs = apu_.function<snesapu::GetSPCRegsFn>("GetSPCRegs");
    apu_entries_.info = apu_.function<snesapu::SNESAPUInfoFn>("SNESAPUInfo");
    apu_entries_.callback = apu_.function<snesapu::SNESAPUCallbackFn>("SNESAPUCallback");
  }
  if (LoadNoteLibrary(notes_, note_library)) {
    note_entries_.setup = notes_.function<snesapu::NoteSetupFn>("setup");
    note_entries_.frq2note = notes_.function<snesapu::NoteFrq2NoteFn>("SPC_Frq2Note");
    note_entries_.purge = notes_.function<snesapu::NotePurgeFn>("purge");
    note_entries_.check_note = notes_.function<snesapu::NoteCheckFn>("SPC_checkNote");
    note_entries_.thread_num = notes_.function<snesapu::NoteThreadNumFn>("SPC_threadNum");
    if (note_entries_.thread_num) note_entries_.thread_num(1);
  }
}

bool ssSNESAPU::Init(int output_rate, const ssChipSettings& settings, plat::CriticalSection* lock) {
  output_rate_ = output_rate;
  // Borrowed, not owned, and may be null; the methods that take it test for that.
  lock_ = lock;
  if (apu_entries_.set_apu_opt)
    apu_entries_.set_apu_opt(kMixing, kChannels, kBits, static_cast<uint32_t>(output_rate_),
                             static_cast<uint32_t>(settings.snesapu_interpolationtype),
                             static_cast<uint32_t>(settings.snesapu_dspsettings));
  // Cleared first, so that the pointers stay null if the library cannot supply them. DumpRegisters
  // and SetMuteMask do nothing without theirs.
  data_ = {};
  if (apu_entries_.get_apu_data)
    apu_entries_.get_apu_data(&data_.ram, nullptr, nullptr, nullptr, &data_.dsp, &data_.voices, nullptr, nullptr);
  // Has to follow the pointer fetch, because the slot used with older releases is found relative
  // to data_.ram.
  InstallCallback();

  std::memset(image_, 0, sizeof(image_));
  for (int n = 0; n < snesapu::kVoices; ++n) chip_init_channel(channels_[n], "SPC700", n, "%s #%d", kLevelStyle);
  SetMuteMask(0);
  return true;
}

// Chooses by library version between the exported function, a slot in the library's data and no
// callback at all. callback_installed_ records the outcome; while it is false, DumpRegisters
// replays the registers and OnDspWrite watches the envelope.
void ssSNESAPU::InstallCallback() {
  callback_installed_ = false;
  if (!apu_entries_.info) return;
  uint32_t version = 0, min_version = 0, options = 0;
  apu_entries_.info(&version, &min_version, &options);
  version &= snesapu::kVersionMask;
  if (version >= snesapu::kCallbackExportVersion) {
    if (apu_entries_.callback) {
      apu_entries_.callback(&ssSNESAPU::DspWriteCallback, kCallbackDspWrites);
      callback_installed_ = true;
    }
    // A release new enough for the export never falls back to the slot, even if the export was not
    // found.
    return;
  }
  if (version < snesapu::kCallbackSlotVersion || !data_.ram) return;
  // Releases before the callback export read the callback from a slot of
  // their own data past the APU RAM. The slot is only written when it lies
  // inside the library's own image: a pointer it reported elsewhere is not
  // ours to write through.
  uint8_t* slot = data_.ram + snesapu::kCallbackSlotOffset;
  const snesapu::DspWriteCallback callback = &ssSNESAPU::DspWriteCallback;
  // Testing the first and the last byte makes sure the whole pointer fits inside the image. The
  // copy by memcpy puts no alignment demand on the slot.
  if (!apu_.contains(slot) || !apu_.contains(slot + sizeof(callback) - 1)) return;
  std::memcpy(slot, &callback, sizeof(callback));
  callback_installed_ = true;
}

void ssSNESAPU::LoadSpc(const uint8_t* image, const char* script700) {
  // Stopped first, so that Render gives silence and DumpRegisters leaves the image alone until
  // loading is done. A null image or a missing loader leaves playback stopped.
  playing_ = false;
  std::memset(image_, 0, sizeof(image_));
  // From zero, the first audible envelope level of the new tune counts as a rise and so as a new
  // note.
  std::memset(previous_envelope_, 0, sizeof(previous_envelope_));
  if (!apu_entries_.load_spc_file || !image) return;
  if (apu_entries_.set_script700) apu_entries_.set_script700(script700);
  apu_entries_.load_spc_file(image);
  if (note_entries_.setup) {
    note_entries_.setup(image);
    // The replay below asks this library for notes through UpdatePitch, so its setup has to be
    // finished first.
    WaitForNoteLibrary();
  }
  if (data_.dsp) {
    // Seeds the display with the registers the image starts with, without waiting for the tune to
    // write them.
    std::memcpy(image_, data_.dsp, sizeof(image_));
    ReplayVoiceRegisters();
  }
  playing_ = true;
}

void ssSNESAPU::WaitForNoteLibrary() {
  if (!note_entries_.check_note) return;
  while (note_entries_.check_note(-1) != 0) plat::sleep_ms(1);
}

// Feeds the stored registers through OnDspWrite as if they had just been written, so the caller
// has to fill image_ first. For voice 7 that is 0x7B down to 0x70, then the key-on byte.
void ssSNESAPU::ReplayVoiceRegisters() {
  for (int block = 0; block < snesapu::kVoices * 0x10; block += 0x10) {
    for (int r = kVoiceLastRegister; r >= 0; --r) OnDspWrite(static_cast<uint32_t>(block + r), image_[block + r]);
    OnDspWrite(kKeyOn, image_[kKeyOn]);
  }
}

void ssSNESAPU::GetSPCRegs(uint16_t* pc, uint8_t* a, uint8_t* y, uint8_t* x, uint8_t* psw, uint8_t* sp) {
  if (apu_entries_.get_spc_regs) apu_entries_.get_spc_regs(pc, a, y, x, psw, sp);
}

void ssSNESAPU::PublishedGetSPCRegs(uint16_t* pc, uint8_t* a, uint8_t* y, uint8_t* x, uint8_t* psw,
                                    uint8_t* sp) {
  // The published pointer is a plain function, so the object is found through instance_; with none
  // alive the arguments stay untouched.
  if (instance_) instance_->GetSPCRegs(pc, a, y, x, psw, sp);
}

uint32_t ssSNESAPU::DspWriteCallback(uint32_t, uint32_t address, uint32_t value, void*) {
  if (instance_) instance_->OnDspWrite(address, static_cast<uint8_t>(value));
  // Handed back unchanged: the display observes writes and does not alter them.
  return value;
}

ssChannelInfo* ssSNESAPU::GetChannelInfo(int channel) {
  if (channel < 0 || channel >= snesapu::kVoices) return nullptr;
  return &channels_[channel];
}

// ---- Register view ---------------------------------------------------------

void ssSNESAPU::OnDspWrite(uint32_t address, uint8_t value) {
  // Reduces the address to the 128 registers, which also keeps the voice number within 0 to 7.
  // Address 0x53, for example, is voice 5, high pitch byte.
  const uint8_t r = static_cast<uint8_t>(address & 0x7F);
  image_[r] = value;
  const int voice = r >> 4;
  switch (r & 0x0F) {
    case kVoiceVolumeLeft:
    case kVoiceVolumeRight:
      UpdateVolume(voice);
      break;
    case kVoicePitchLow:
    case kVoicePitchHigh:
      UpdatePitch(voice);
      break;
    case kVoiceEnvelope:
      // With the callback in place, key-on writes are seen as they happen, so there is no need to
      // infer notes from the envelope.
      if (!callback_installed_) UpdateEnvelope(voice);
      break;
    default:
      break;
  }
  if (r == kKeyOn) {
    for (int n = 0; n < snesapu::kVoices; ++n)
      if (value & (1 << n)) channels_[n].KeyOn();
  } else if (r == kKeyOff) {
    for (int n = 0; n < snesapu::kVoices; ++n)
      if (value & (1 << n)) channels_[n].KeyOff();
  }
}

void ssSNESAPU::UpdateVolume(int voice) {
  // Main volume at three quarters plus the voice volume, per side, all read
  // as unsigned bytes.
  const int left = (image_[kMainVolumeLeft] * 3 >> 2) + image_[voice * 0x10 + kVoiceVolumeLeft];
  const int right = (image_[kMainVolumeRight] * 3 >> 2) + image_[voice * 0x10 + kVoiceVolumeRight];
  ssChannelInfo& info = channels_[voice];
  info.pan = chip_pan_from_levels(left, right, kPanFullScale);
  info.levels[0] = static_cast<uint8_t>(std::min(left, 127));
  info.levels[1] = static_cast<uint8_t>(std::min(right, 127));
}

void ssSNESAPU::UpdatePitch(int voice) {
  const uint8_t* v = image_ + voice * 0x10;
  const uint32_t pitch = v[kVoicePitchLow] | static_cast<uint32_t>(v[kVoicePitchHigh]) << 8;
  ssChannelInfo& info = channels_[voice];
  if (note_entries_.frq2note) {
    // The library gets the full 16-bit pitch and the sample number, and returns the octave in the
    // high nibble and the semitone in the low one: 0x59 is 9 + 12 x 5 = 69. The largest byte would
    // give 195, hence the cap.
    const uint8_t b = note_entries_.frq2note(v[kVoiceSource], pitch);
    info.note = static_cast<uint8_t>(std::min((b & 15) + 12 * (b >> 4), 127));
  } else {
    // Pitch 0x2000 gives 880 Hz and 0x0800 gives 220 Hz, cut to whole hertz. The masked product
    // stays near 7.2 million, well inside 32 bits.
    info.SetNoteFromFrequency(static_cast<double>(((pitch & kPitchMask) * 440) >> 12));
  }
}

void ssSNESAPU::UpdateEnvelope(int voice) {
  // Without the callback the view sees the envelope level only when it
  // polls: a level that rose since the last look counts as a new note.
  const uint8_t* v = image_ + voice * 0x10;
  const int sum = v[kVoiceVolumeRight] + v[kVoiceVolumeLeft] + image_[kMainVolumeRight] + image_[kMainVolumeLeft];
  // The division is done in whole numbers: a volume sum of 260 gives a factor of 2, so an envelope
  // of 60 becomes 120. A sum below 127 gives 0, so a very quiet voice never registers a new note.
  const uint8_t e = static_cast<uint8_t>((v[kVoiceEnvelope] * (sum / 127)) & 0x7F);
  if (e > previous_envelope_[voice]) channels_[voice].status = 255;
  previous_envelope_[voice] = e;
}

int ssSNESAPU::DumpRegisters(uint8_t* dest, int max_len, int start) {
  if (!data_.dsp) return 0;
  std::unique_lock<plat::CriticalSection> guard;
  if (lock_) guard = std::unique_lock<plat::CriticalSection>(*lock_);
  // The refresh comes before the range checks, so even a call that copies nothing brings the
  // display up to date. When nothing is playing, the last image is returned.
  if (playing_) {
    std::memcpy(image_, data_.dsp, sizeof(image_));
    if (!callback_installed_) ReplayVoiceRegisters();
  }
  if (start < 0 || start >= snesapu::kDspAreaSize || max_len <= 0 || !dest) return 0;
  const int n = std::min(max_len, snesapu::kDspAreaSize - start);
  std::memcpy(dest, image_ + start, static_cast<size_t>(n));
  return n;
}

// ---- Output ----------------------------------------------------------------

void ssSNESAPU::Render(void** outputs, unsigned frames, unsigned output_count) {
  if (output_count < 1 || !outputs || !outputs[0]) return;
  // Cleared before any early return, so a stopped player yields silence. A frame is two 16-bit
  // samples, matching the format set in Init: 512 frames are 2048 bytes.
  std::memset(outputs[0], 0, static_cast<size_t>(frames) * 2 * sizeof(int16_t));
  if (!playing_ || !apu_entries_.emu_apu) return;
  std::unique_lock<plat::CriticalSection> guard;
  // Held for the whole emulation call, so DumpRegisters and SetMuteMask cannot touch the library's
  // memory in the middle of it. DspWriteCallback takes no lock of its own.
  if (lock_) guard = std::unique_lock<plat::CriticalSection>(*lock_);
  apu_entries_.emu_apu(outputs[0], frames, kEmuCountsFrames);
}

void ssSNESAPU::SetMuteMask(uint64_t mask) {
  if (!data_.voices) return;
  std::unique_lock<plat::CriticalSection> guard;
  if (lock_) guard = std::unique_lock<plat::CriticalSection>(*lock_);
  mute_mask_ = mask;
  for (int n = 0; n < snesapu::kVoices; ++n) {
    // The flag lies in the library's own voice record, and only bit 0 of the byte is changed. A
    // mask of 0x05 sets it for voices 0 and 2 and clears it for the other six.
    uint8_t& flags = data_.voices[n * snesapu::kVoiceRecordSize + snesapu::kVoiceMuteByte];
    flags = static_cast<uint8_t>((mask >> n) & 1 ? flags | 1 : flags & ~1);
  }
}
