/*
 * Runs a title's own 68000 program against emulated X68000 sound hardware: a YM2151, one ADPCM
 * source and, by option or variant, an MFP, a MIDI board and two YMF288s. Open fills image_ from
 * the title's files, then maps it for the CPU and creates the chips. While the CPU runs, its
 * device accesses land in static handlers, which find the driver through instance_ and pass the
 * values to the chips. Chip timers come back through OnTimer and become CPU interrupts. Play and
 * Stop only leave a code and a flag that the program reads from the host ports.
 */
#include "drivers/sharp/x68k_driver.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "archive/raw_file.h"
#include "archive/unzip.h"
#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/sharp/mdx_file.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/memory_dump.h"
#include "sound/chips/midiout.h"
#include "sound/chips/msm6258.h"
#include "sound/chips/x68_mpcm.h"
#include "sound/chips/x68_pcm8.h"
#include "sound/fm/ym2151.h"
#include "sound/fm/ymf288.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "x68k";
constexpr const char* kSubtypes[] = {"generic", "mu1o", "mnd"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "generic",
     {"X68000"},
     {{"code", "main memory"}, {"x", "main memory"}},
     {{"opm_mix", 192, "YM2151 mixing level"},
      {"pcm_mix", 240, "MSM6258V mixing level"},
      {"mfp", 0, "Enable MFP"},
      {"midiout", 0, "MIDI mode [0:off/1:on]"},
      {"midiout_type", 2,
       "MIDI module type [0:NORMAL/1:MT-32 EMU/2:MT-32/3:CM-64/4:SC-55/5:M1/6:vermouth/7:SC-88/8:GM/9:SC-88Pro]"},
      {"midiout_mix", 544, "MIDI mixing level"},
      {"pcm8", 0, "PCM8 mode [0:MSM6258V/1:PCM8]"},
      {"dmaint", 0, "if 1, enable DMA transfer complete interrupt"},
      {"stop", 0, "Stop code"}}},
    {},
};

// `midiout_type` -> what 0xE00802 answers, the panel name, the output mode
// and the module kind.
struct MidiModule {
  int number;
  const char* name;
  int mode;
  int kind;
};
constexpr MidiModule kMidiModules[] = {
    {2, "MT-32", 0, 1},     // 0 and any unknown type
    {2, "MT-32", 1, 1},     // 1
    {2, "MT-32", 0, 1},     // 2
    {3, "CM-64", 0, 2},     // 3
    {4, "SC-55", 0, 3},     // 4
    {5, "M1", 0, 6},        // 5
    {4, "SC-55", 2, 5},     // 6
    {7, "SC-88", 0, 7},     // 7
    {8, "GM", 0, 4},        // 8
    {9, "SC-88PRO", 0, 8},  // 9
};
const MidiModule& ModuleFor(int type) {
  return kMidiModules[type >= 0 && type < int(std::size(kMidiModules)) ? type : 0];
}

constexpr const char* kNoTitle = "[NO TITLE]";
constexpr const char* kMndProgram = "mndrv.bin";
constexpr uint32_t kMndSongAt = 0x080000;
constexpr uint32_t kMndPcmAt = 0x200000;
constexpr uint32_t kXHeader = 64;
constexpr uint32_t kZHeader = 28;
// The long at this address names the memory shown in the driver's view; zero means no view is
// added.
constexpr uint32_t kViewPointer = 0x000800;

}  // namespace

SS_BOARD_FACTORY_INDEXED(X68kDriver, kTag, kSubtypes, kRecords, 0);

X68kDriver::X68kDriver(int variant) : ssBoardDriver(0.0), variant_(static_cast<Variant>(variant)), image_(new uint8_t[kImageSize]()) {
  opm_ = ssYM2151::Create(kOpmTimerA, kOpmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings());
  view_ = new ssMemoryDump(kViewSize);
}

// image_ is a member and is freed after this body, so the ADPCM chip and the view, which were
// handed pointers into it, are gone first. The log is closed before it is deleted.
X68kDriver::~X68kDriver() {
  delete midi_;
  delete opn_[0];
  delete opn_[1];
  delete msm_;
  delete pcm8_;
  delete mpcm_;
  delete opm_;
  if (mfp_) mfp_->Release();
  mfp_.reset();
  delete view_;
  if (s98_) s98_->Close();
  delete s98_;
}

// ---- Open ----------------------------------------------------------------------

void X68kDriver::ReadOptions(ssIfDriverConfig* config) {
  const ssSettings& settings = ssSoundTask::GetInstance().GetSettings();
  mfp_option_ = ssBoardOptionOr(config, "mfp", 0);
  pcm8_option_ = ssBoardOptionOr(config, "pcm8", 0);
  dmaint_ = ssBoardOptionOr(config, "dmaint", 0);
  opm_mix_ = ssBoardOptionOr(config, "opm_mix", 192);
  opn3_mix_ = ssBoardOptionOr(config, "opn3_mix", 192);
  pcm_mix_ = ssBoardOptionOr(config, "pcm_mix", 240);
  midiout_ = ssBoardOptionOr(config, "midiout", 0);
  // The fallback of 0 differs from the 2 in the title record, but rows 0 and 2 of kMidiModules are
  // the same, so the module does not change.
  midiout_type_ = ssBoardOptionOr(config, "midiout_type", 0);
  midiout_mix_ = ssBoardOptionOr(config, "midiout_mix", 544);
  opm_gain_ = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", settings.romeo_ym2151_gain_fm);
  stop_code_ = ssBoardOptionOr(config, "stop", 0);
}

bool X68kDriver::LoadItems(ssDriverConfig* entry) {
  ssUnZip zip;
  if (!zip.Open(entry->archive)) {
    SetError(kErrorArchiveOpen, entry->archive);
    return false;
  }
  // The program: what the items put into the image. None read gives the
  // first one's reason.
  bool program = false;
  int first_kind = kErrorNone;
  std::string first_problem;
  for (const ssRomEntry& item : entry->roms) {
    const uint32_t offset = static_cast<uint32_t>(item.offset);
    uint32_t header = 0;
    if (item.type == "x") header = kXHeader;
    else if (item.type == "z") header = kZHeader;
    else if (item.type != "code") continue;
    // The header lies before the text; an item that would start before the
    // image or past it reads nothing.
    if (offset < header || offset - header >= kImageSize) {
      AddWarning(kErrorText, item.file + ": offset " + std::to_string(item.offset) + " lies outside memory");
      continue;
    }
    // The file is placed so that its text, not its header, lands on the item's offset: an "x" item
    // at 0x10000 is read to 0xFFC0, and its 64-byte header ends just below the text.
    const uint32_t at = offset - header;
    const size_t room = std::min(kItemLimit, kImageSize - at);
    const int32_t got = zip.ReadFile(item.file, image_.get() + at, room, int32_t(room), item.crc32);
    if (got < 0) {
      SetError(kErrorFileOpen, item.file);
      return false;
    }
    // A program file has no fixed size: only an empty one is reported.
    if (got == 0) {
      int kind = kErrorNone;
      const std::string problem = ssBoardMemberProblem(item, 0, room, &kind);
      AddWarning(kind, problem);
      if (first_problem.empty()) {
        first_kind = kind;
        first_problem = problem;
      }
    }
    program = program || got > 0;
    // The header stays in memory below the text, and RelocateX reads the sizes from there. Items
    // without the HU mark are left as loaded.
    if (item.type == "x" && image_[at] == 'H' && image_[at + 1] == 'U') RelocateX(offset);
  }
  zip.Close();
  if (!program) {
    if (first_problem.empty()) SetError(kErrorText, "No \"code\" file in the title's ROM list");
    else SetError(first_kind, first_problem);
    return false;
  }
  return true;
}

// Lays out memory for the player program: the program from address 0, the song at 0x080000 and its
// PCM data at 0x200000. Longs at 0xC0 to 0xCC pass the song's address and size and then those of
// the PCM data; the bytes at 0xD0 and 0xD1 say which of the two are there.
bool X68kDriver::LoadMnd(ssDriverConfig* entry) {
  {
    ssRawFile program;
    if (!program.Open(kMndProgram)) {
      SetError(kErrorFileOpen, kMndProgram);
      return false;
    }
    // The program stays below the song; an empty file is no player program.
    if (program.Read(image_.get(), kMndSongAt, -1, 0) <= 0) {
      SetError(kErrorInvalidFormat, kMndProgram);
      return false;
    }
  }
  // The program file is read from address 0 and may cover these two flags, so they are cleared
  // after it is loaded.
  image_[0xD0] = image_[0xD1] = 0;
  ssRawFile song;
  if (!song.Open(entry->archive)) {
    SetError(kErrorFileOpen, entry->archive);
    return false;
  }
  const int32_t size = song.Read(image_.get() + kMndSongAt, kMndPcmAt - kMndSongAt, -1, 0);
  song.Close();
  mnd_size_ = std::max<int32_t>(size, 0);
  WriteLong(0xC0, kMndSongAt);
  WriteLong(0xC4, uint32_t(mnd_size_));
  image_[0xD0] = 1;
  const uint8_t* s = image_.get() + kMndSongAt;
  const uint32_t song_size = uint32_t(mnd_size_);

  // The title: at the offset in the header, up to a CR or zero byte, inside
  // the song.
  std::string title;
  // The long at 0x0C needs the first 16 bytes of the song. A shorter song counts as untitled, so
  // nothing left beyond its end is taken for an offset.
  const uint32_t title_at = song_size >= 0x10 ? ReadLong(kMndSongAt + 0x0C) : 0;
  if (title_at && title_at < song_size) {
    for (uint32_t i = title_at; i < song_size && s[i]; ++i) {
      if (s[i] == 0x0D) {
        // The CR becomes a zero in the song itself, so a program that reads the title there finds
        // it ending at the same place.
        image_[kMndSongAt + i] = 0;
        break;
      }
      title.push_back(char(s[i]));
    }
  }
  entry->name = title.empty() ? kNoTitle + entry->archive : title;

  // The PCM file named in the song, by its file name alone, from the song's
  // directory or the PDX folders.
  const uint32_t pcm_at = song_size >= 0x18 ? ReadLong(kMndSongAt + 0x14) : 0;
  // The field at 0x14 counts only if the word at 6 is greater than 0x14. It leads to a word that
  // must not be zero, with the file name right behind it.
  if (song_size >= 8 && ReadWord(kMndSongAt + 6) > 0x14 && pcm_at && pcm_at + 2 < song_size &&
      (s[pcm_at] || s[pcm_at + 1])) {
    std::string name;
    for (uint32_t i = pcm_at + 2; i < song_size && s[i]; ++i) name.push_back(char(s[i]));
    name = X68kFileName(name);
    ssRawFile pcm;
    const std::string dir = std::filesystem::path(entry->archive).parent_path().string();
    // The song's own directory is added before the PDX folders. If no file is found the load still
    // succeeds, and 0xD1 stays 0.
    if (!dir.empty()) pcm.AddSearchDir(dir + "/");
    pcm.AddSearchDirs(ssSoundTask::GetInstance().GetSettings().pdx_dir);
    if (!name.empty() && pcm.Open(name)) {
      const int32_t n = pcm.Read(image_.get() + kMndPcmAt, kMainSize - kMndPcmAt, -1, 0);
      if (n > 0) {
        WriteLong(0xC8, kMndPcmAt);
        WriteLong(0xCC, uint32_t(n));
        image_[0xD1] = 1;
      }
    }
  }
  return true;
}

void X68kDriver::InitCpu() {
  // The acknowledge handler supplies the MFP and DMA vectors, so it is installed only when one of
  // those two options is on.
  if (mfp_option_ || dmaint_) cpu_.InitWithAck(&m68000_info, &X68kDriver::AcknowledgeIrq);
  else cpu_.InitWithAck(&m68000_info, nullptr);
  cpumem_set_bus24_be();
  uint8_t* image = image_.get();
  cpumem_map_code_ram(0x000000, kMainSize - 1, image);
  // The high area follows main memory directly in image_, though the CPU sees it at kHighBase.
  // Offset makes the same translation for the driver's own accesses, so the two must agree.
  cpumem_map_code_ram(kHighBase, kHighBase + kHighSize - 1, image + kMainSize);
  cpumem_install_read(0xE00000, 0xE009FF, &X68kDriver::ReadHostPort);
  cpumem_install_write(0xE00000, 0xE00010, &X68kDriver::WriteHostPort);
  cpumem_install_read(0xE84000, 0xE85FFF, &X68kDriver::ReadDma);
  cpumem_install_write(0xE84000, 0xE85FFF, &X68kDriver::WriteDma);
  cpumem_install_read(0xE88000, 0xE89FFF, &X68kDriver::ReadMfp);
  cpumem_install_write(0xE88000, 0xE89FFF, &X68kDriver::WriteMfp);
  cpumem_install_read(0xE8A000, 0xEAF9FF, &X68kDriver::ReadIo);
  cpumem_install_write(0xE8A000, 0xEAF9FF, &X68kDriver::WriteIo);
  cpumem_install_read(0xEAFA00, 0xEAFFFF, &X68kDriver::ReadMidiBoard);
  cpumem_install_write(0xEAFA00, 0xEAFFFF, &X68kDriver::WriteMidiBoard);
  if (variant_ != kGeneric) {
    cpumem_install_read(0xECC000, 0xECC0FF, &X68kDriver::ReadMu1o);
    cpumem_install_write(0xECC000, 0xECC0FF, &X68kDriver::WriteMu1o);
  }
  // This comes after the maps and handlers, which must be in place before the first fetch. A 68000
  // takes its stack pointer and start address from the longs at 0 and 4 on reset, so the image has
  // to be loaded by now too.
  StartCpu();
}

void X68kDriver::CreateChips(const std::string& log_name) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  opm_->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
  // kOpmRelease is the id that OnTimer answers by lowering the YM2151's interrupt again.
  opm_->SetIrqTarget(this, kOpmRelease);
  opm_->SetVolume(0, 0, opm_mix_);
  opm_->SetRealChipFmGain(opm_gain_);
  task.AddChip(opm_);

  if (task.GetSettings().s98enable) {
    s98_ = new S98Writer(kS98Tick, 10, 1000);
    s98_->AddDevice(S98Writer::kYM2151, kOpmClock, 0, 0);
    s98_->Open(log_name);
  }
  if (mfp_option_) {
    mfp_ = std::make_unique<Mfp68901>();
    mfp_->Init(kOpmClock, 6, kMfpTimerA, kMfpTimerD);
    // The handler gets the driver as its context pointer, so the lambda captures nothing. The MFP
    // chooses the level and the state, and the CPU line follows.
    mfp_->SetLineHandler([](void* self, int level, int state) {
      static_cast<X68kDriver*>(self)->cpu_.SetLine(level, state ? CPU_LINE_ASSERT : CPU_LINE_CLEAR);
    }, this);
    mfp_->WriteRegister(Mfp68901::kVector, 0x40);
    mfp_->WriteRegister(Mfp68901::kEnableB, 0x08);
    mfp_->WriteRegister(Mfp68901::kMaskB, 0x08);
    mfp_->WriteRegister(Mfp68901::kTimerAControl, 0x08);
  }

  // Exactly one ADPCM source is made, and the pcm8 option wins over the variant. msm_ exists only
  // in the last case; with the other two it stays null, and the DMA and ADPCM port code tests for
  // that.
  ssSoundChip* adpcm;
  if (pcm8_option_) {
    pcm8_ = new ssPCM8();
    pcm8_->Init(task.GetSettings().effective_sampling_rate());
    adpcm = pcm8_;
  } else if (variant_ != kGeneric) {
    mpcm_ = new ssMPCM();
    mpcm_->Init(kAdpcmRate, task.GetSettings().effective_sampling_rate());
    adpcm = mpcm_;
  } else {
    // The result tells the chip whether OnDmaComplete has already started another block.
    msm_ = new ssMSM6258V([this](ssADPCM&, int, uint32_t, int32_t, uint32_t) { return OnDmaComplete(); });
    msm_->Init(kAdpcmRate, task.GetSettings().effective_sampling_rate());
    adpcm = msm_;
  }
  adpcm->SetVolume(0, 0, pcm_mix_);
  task.AddChip(adpcm);

  if (variant_ != kGeneric) {
    opn_[0] = new ssYMF288(kOpnTimerA, kOpnTimerB, 1, false, task.GetChipSettings());
    // Both timers of the second chip share an id that has no case in OnTimer, so only the first
    // chip's timers interrupt the CPU.
    opn_[1] = new ssYMF288(kOpn2Timers, kOpn2Timers, 2, false, task.GetChipSettings());
    for (ssYMF288* opn : opn_) {
      task.StartChip(opn, opn3_mix_, kOpnClock);
    }
  }
}

void X68kDriver::CreateMidi() {
  if (!midiout_) return;
  midi_enabled_ = true;
  const MidiModule& m = ModuleFor(midiout_type_);
  midi_module_ = m.number;
  if (ssDriverInfo* info = ssSoundTask::GetInstance().GetDriverInfo()) info->AddChipName(m.name);
  midi_ = new ssMIDIOUT(m.mode, m.kind);
  if (midi_->Init(ssSoundTask::GetInstance().GetSettings().effective_sampling_rate())) {
    midi_->SetVolume(0, 0, midiout_mix_);
    ssSoundTask::GetInstance().AddChip(midi_);
  } else {
    delete midi_;
    midi_ = nullptr;  // the program still sees MIDI enabled; its bytes are lost
  }
}

bool X68kDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssDriverInfo* info = task.GetDriverInfo();
  if (info) {
    info->SetTitle("X68000");
    info->SetCpus(driver_cpu::kM68000, driver_cpu::kNone);
    info->SetChipNames("YM2151 , MSM6258", "", "");
    if (variant_ != kGeneric) info->AddChipName("MK-MU1O");
  }
  ReadOptions(config);
  // Cleared before loading, so whatever the files do not cover reads as zero, including the view
  // pointer tested below.
  std::memset(image_.get(), 0, kImageSize);

  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  std::string log_name;
  if (entry) {
    log_name = entry->archive;
    if (entry->IsFile()) {
      // A single file is a song: the kMnd variant loads it together with its player program.
      // Otherwise the entry is a title whose archive supplies the program through LoadItems.
      if (variant_ == kMnd && !LoadMnd(entry)) return false;
      if (variant_ != kMnd) entry->name = kNoTitle + entry->archive;
      entry->AddTitle(1, "PLAY");
      entry->AddTitle(2, "STOP");
    } else if (!LoadItems(entry)) {
      return false;
    }
  }

  InitCpu();
  CreateChips(log_name);
  CreateMidi();

  // Read only after loading, because the title's own files supply the pointer. Reach shortens the
  // view when it would run past the end of its memory area.
  const uint32_t view_at = ReadLong(kViewPointer);
  if (view_at) {
    if (uint8_t* p = At(view_at, 1)) {
      view_->SetMemory(p, Reach(view_at, kViewSize));
      task.AddChip(view_);
    }
  }
  // A song file starts by itself: code 1 and its flag are waiting when the program first looks.
  if (variant_ == kMnd && entry && entry->IsFile()) Play(1);
  return true;
}

// ---- Running -------------------------------------------------------------------

void X68kDriver::Update(double step_seconds, double) {
  cpu_.RunForRounded(step_seconds, kCpuClock);
}

void X68kDriver::OnTimer(int id) {
  switch (id) {
    case kOpmTimerA:
    case kOpmTimerB:
      if (id == kOpmTimerA) opm_->OnTimerA();
      else opm_->OnTimerB();
      // The chip handles its timer first, so its state is up to date when the CPU is interrupted.
      // The line then stays up until kOpmRelease arrives.
      RaiseOpmIrq(true);
      break;
    case kOpmRelease: RaiseOpmIrq(false); break;
    case kMfpTimerA:
    case kMfpTimerD:
      if (mfp_) mfp_->OnTimerExpired(id == kMfpTimerA ? Mfp68901::kTimerA : Mfp68901::kTimerD);
      break;
    case kOpnTimerA:
    case kOpnTimerB:
      // The program stores its vector through the MU1O port at 0xB1. Until that is nonzero there
      // is no handler to call, and the timer passes without an interrupt.
      if (opn_[0] && mu1o_vector_) PulseLine(4);
      break;
    default: break;
  }
}

// The program sees the flag at kCommandFlag, reads the code as two bytes and resets the flag by
// writing to the same port. Code 0x123 reads as 0x23 at kCommandLow and 0x01 at kCommandHigh. A
// second call before the program looks replaces the first code.
bool X68kDriver::Play(int code) {
  command_code_ = code;
  command_flag_ = 1;
  if (s98_) s98_->Start();
  return true;
}

// Stopping is a request too: the title's "stop" code goes out like a play code, and it is up to
// the program to silence the chips. The log ends here at once.
bool X68kDriver::Stop() {
  command_code_ = stop_code_;
  command_flag_ = 1;
  if (s98_) s98_->Close();
  return true;
}

// With an MFP the YM2151 drives one of its inputs, and the MFP decides whether and when the CPU is
// interrupted. Without one it drives level 6 directly.
void X68kDriver::RaiseOpmIrq(bool on) {
  if (mfp_) mfp_->SetInput(Mfp68901::kChannelOpm, on ? 1 : 0);
  else cpu_.SetLine(6, on ? CPU_LINE_ASSERT : CPU_LINE_CLEAR);
}

// The DMA end and the YMF288 timers have no later event that would lower the line, so it is raised
// and dropped in one go.
void X68kDriver::PulseLine(int line) {
  cpu_.SetLine(line, CPU_LINE_ASSERT);
  cpu_.SetLine(line, CPU_LINE_CLEAR);
}

void X68kDriver::BusError() {
  cpu_.SetLine(M68K_LINE_BUS_ERROR, CPU_LINE_ASSERT);
  cpu_.SetLine(M68K_LINE_BUS_ERROR, CPU_LINE_CLEAR);
}

int X68kDriver::AcknowledgeIrq(int line) {
  X68kDriver* d = instance_;
  if (!d) return M68K_INT_ACK_AUTOVECTOR;
  switch (line) {
    case 3:
    case 7: return 0x6A;  // DMA end
    case 4: return d->mu1o_vector_;
    // 30 is the 68000's autovector for level 6 (24 + 6), so without an MFP the program's ordinary
    // level 6 handler runs.
    case 6: return d->mfp_ ? d->mfp_->Acknowledge() : 30;
    default: return M68K_INT_ACK_AUTOVECTOR;
  }
}

// ---- Memory --------------------------------------------------------------------

int64_t X68kDriver::Offset(uint32_t address, uint32_t length) const {
  const uint64_t a = address & 0xFFFFFF;
  if (a + length <= kMainSize) return int64_t(a);
  if (a >= kHighBase && a + length <= kHighBase + kHighSize) return int64_t(a - kHighBase + kMainSize);
  return -1;
}

uint8_t* X68kDriver::At(uint32_t address, uint32_t length) {
  const int64_t o = Offset(address, length);
  return o < 0 ? nullptr : image_.get() + o;
}

// Cuts a length to what is left of the area the address lies in: 100 bytes asked for 16 bytes
// before the end of main memory give 16. An address outside both areas gives 0. A length of
// 0xFFFFFFFF asks for all that is left.
uint32_t X68kDriver::Reach(uint32_t address, uint32_t length) const {
  const uint32_t a = address & 0xFFFFFF;
  uint32_t end = 0;
  if (a < kMainSize) end = kMainSize;
  else if (a >= kHighBase && a < kHighBase + kHighSize) end = kHighBase + kHighSize;
  else return 0;
  return std::min(length, end - a);
}

// These accessors see only image_, not the device handlers. Reads outside it give 0 and writes are
// dropped.
uint8_t X68kDriver::ReadByte(uint32_t address) const {
  const int64_t o = Offset(address, 1);
  return o < 0 ? 0 : image_[size_t(o)];
}
uint16_t X68kDriver::ReadWord(uint32_t address) const {
  // Built from single bytes, high byte first, so odd addresses work and each byte is checked by
  // itself at the edge of an area.
  return uint16_t(ReadByte(address) << 8 | ReadByte(address + 1));
}
uint32_t X68kDriver::ReadLong(uint32_t address) const {
  return uint32_t(ReadWord(address)) << 16 | ReadWord(address + 2);
}
void X68kDriver::WriteByte(uint32_t address, uint8_t value) {
  const int64_t o = Offset(address, 1);
  if (o >= 0) image_[size_t(o)] = value;
}
void X68kDriver::WriteWord(uint32_t address, uint16_t value) {
  WriteByte(address, uint8_t(value >> 8));
  WriteByte(address + 1, uint8_t(value));
}
void X68kDriver::WriteLong(uint32_t address, uint32_t value) {
  WriteWord(address, uint16_t(value >> 16));
  WriteWord(address + 2, uint16_t(value));
}

uint8_t X68kDriver::Peek(uint32_t address) const { return ReadByte(address); }
uint32_t X68kDriver::PeekLong(uint32_t address) const { return ReadLong(address); }

void X68kDriver::CopyBlock(uint32_t from, uint32_t to, uint32_t length) {
  // The copy is cut to the shorter of what the two areas allow, and memmove keeps overlapping
  // blocks intact.
  const uint32_t n = std::min(Reach(from, length), Reach(to, length));
  uint8_t* src = At(from, 1);
  uint8_t* dst = At(to, 1);
  if (n && src && dst) std::memmove(dst, src, n);
}

// Moves a loaded X program from the base in its header to where its text now lies. Behind text and
// data comes a table of distances, each counted from the place patched before. With the text at
// 0x10000, the words 0x0004 and 0x0006 patch longs at 0x10004 and 0x1000A; with a base of 0, a
// long 0x124 there becomes 0x10124.
void X68kDriver::RelocateX(uint32_t text) {
  if (text < kXHeader) return;
  const uint32_t h = text - kXHeader;
  const uint32_t base = ReadLong(h + 0x04);
  const uint64_t text_size = ReadLong(h + 0x0C);
  const uint64_t data_size = ReadLong(h + 0x10);
  const uint64_t bss_size = ReadLong(h + 0x14);
  const uint64_t table_size = ReadLong(h + 0x18);
  // Unsigned wrap-around makes this work downwards as well: text 0x10000 with base 0x20000 gives
  // 0xFFFF0000, and adding that subtracts 0x10000.
  const uint32_t delta = text - base;
  const uint64_t table = uint64_t(text) + text_size + data_size;
  if (table >= kImageSize) return;
  // The table is read only inside the image.
  const uint64_t table_end = std::min<uint64_t>(table + table_size, Reach(uint32_t(table), 0xFFFFFFFF) + table);
  uint64_t at = table;
  uint64_t position = text;
  while (at + 2 <= table_end) {
    uint32_t displacement = ReadWord(uint32_t(at));
    at += 2;
    // An odd word is only a marker that the real distance follows as a long, for gaps too large
    // for a word.
    if (displacement & 1) {
      if (at + 4 > table_end) break;
      displacement = ReadLong(uint32_t(at));
      at += 4;
    }
    if (displacement & 1) {
      // Bit 0 of the long is a flag, not distance: it is taken off, and a 16-bit word is patched
      // instead of a long.
      position += displacement - 1;
      if (position > 0xFFFFFF) break;
      WriteWord(uint32_t(position), uint16_t(ReadWord(uint32_t(position)) + delta));
    } else {
      position += displacement;
      if (position > 0xFFFFFF) break;
      WriteLong(uint32_t(position), ReadLong(uint32_t(position)) + delta);
    }
  }
  // The bss lies over the table.
  const uint32_t bss = uint32_t(std::min<uint64_t>(bss_size, 0xFFFFFFFF));
  // Clearing has to come last, since zeroing the bss earlier would wipe out table entries not yet
  // applied.
  if (uint8_t* p = At(uint32_t(table), 1)) std::memset(p, 0, Reach(uint32_t(table), bss));
}

// ---- Handlers ------------------------------------------------------------------

uint32_t X68kDriver::ReadHostPort(uint32_t address) {
  X68kDriver* d = instance_;
  if (!d) return 0;
  switch (address & 0xFFFFFF) {
    case kCommandFlag: return uint32_t(d->command_flag_);
    case kCommandLow: return uint32_t(d->command_code_) & 0xFF;
    case kCommandHigh: return (uint32_t(d->command_code_) >> 8) & 0xFF;
    // A program with nothing to do reads this port to give up the rest of its time slice instead
    // of spinning through it.
    case kIdle: d->cpu_.EndSlice(); return 0;
    case kMidiState: return d->midi_enabled_ ? 1 : 0;
    case kMidiModule: return uint32_t(d->midi_module_);
    case kRelocate: d->RelocateX(uint32_t(d->Reg(M68K_REG_A0 + 6))); return 0;
    case kCopy:
      d->CopyBlock(uint32_t(d->Reg(M68K_REG_A0)), uint32_t(d->Reg(M68K_REG_A0 + 1)), uint32_t(d->Reg(M68K_REG_D0)));
      return 0;
    default: return 0;
  }
}

void X68kDriver::WriteHostPort(uint32_t address, uint32_t value) {
  X68kDriver* d = instance_;
  if (!d) return;
  const uint32_t a = address & 0xFFFFFF;
  if (a == kCommandFlag) d->command_flag_ = int(value & 0xFF);
  else if (a == kServiceCall) d->ServiceCall(uint8_t(value));
}

uint32_t X68kDriver::ReadMfp(uint32_t address) {
  X68kDriver* d = instance_;
  if (!d || !d->mfp_) return 0;
  // The registers lie on every second byte: 0xE88001 is register 0, 0xE88003 is register 1. The
  // mask repeats the set every 64 bytes.
  return d->mfp_->ReadRegister(int((address >> 1) & 0x1F));
}

void X68kDriver::WriteMfp(uint32_t address, uint32_t value) {
  X68kDriver* d = instance_;
  if (d && d->mfp_) d->mfp_->WriteRegister(int((address >> 1) & 0x1F), uint8_t(value));
}

// Goes through WriteOpm so that the log and the remembered register number stay in step with the
// chip. It therefore replaces a register number the program has selected.
void X68kDriver::SetOpmRegister(uint8_t reg, uint8_t data) {
  WriteOpm(0, reg);
  WriteOpm(1, data);
}

void X68kDriver::WriteOpm(int port, uint8_t value) {
  if (port == 0) {
    // The number is kept because a later data write does not say which register it is for, and
    // register 0x1B also concerns the MSM6258.
    opm_register_ = value;
    opm_->Write(0, value);
    if (s98_) s98_->Write(0, 0, value);
    return;
  }
  // Register 0x1B bit 7: the MSM6258's 4 MHz (1) or 8 MHz (0) clock.
  if (opm_register_ == 0x1B && msm_) msm_->SetClockSelect(value >> 7);
  opm_->Write(1, value);
  if (s98_) s98_->Write(0, 1, value);
}

uint32_t X68kDriver::ReadIo(uint32_t address) {
  X68kDriver* d = instance_;
  if (!d) return 0;
  switch (address & 0xFFFFFF) {
    case 0xE90003: return d->opm_->Read(1);
    case 0xE9A005: return d->msm_ ? d->msm_->ReadStatus() : 0;
    default: return 0;
  }
}

void X68kDriver::WriteIo(uint32_t address, uint32_t value) {
  X68kDriver* d = instance_;
  if (!d) return;
  const uint8_t v = uint8_t(value);
  switch (address & 0xFFFFFF) {
    case 0xE90001: d->WriteOpm(0, v); break;
    case 0xE90003: d->WriteOpm(1, v); break;
    case 0xE92001:
      if (!d->msm_) break;
      // Stop is handled before start, so a value with both bits set restarts the block from its
      // beginning.
      if (v & 1) d->msm_->WriteCommand(0);
      if (v & 2) d->StartAdpcm();
      break;
    case 0xE9A005:
      if (d->msm_) d->msm_->WriteControl(v);
      break;
    case 0xE9A007:
      // Port C bit set/reset: bit ((v >> 1) AND 7) := v bit 0.
      if (d->msm_ && v < 0x80) {
        const uint8_t bit = uint8_t(1u << ((v >> 1) & 7));
        const uint8_t control = d->msm_->ReadStatus();
        d->msm_->WriteControl((v & 1) ? uint8_t(control | bit) : uint8_t(control & ~bit));
      }
      break;
    default: break;
  }
}

uint32_t X68kDriver::ReadMidiBoard(uint32_t address) {
  X68kDriver* d = instance_;
  if (!d) return 0;
  // The fault is raised only when the MFP is emulated. Without it, a missing board shows itself as
  // 0xFF at offset 0x01.
  if (!d->midi_enabled_ && d->mfp_) {
    d->BusError();  // no board: the access faults
    return 0xFF;
  }
  switch (address & 0xFF) {
    case 0x01: return d->midi_enabled_ ? 0 : 0xFF;
    case 0x09: return d->midi_enabled_ && d->midi_group_ == 0x50 ? 0xC0 : 0;
    default: return 0;
  }
}

void X68kDriver::WriteMidiBoard(uint32_t address, uint32_t value) {
  X68kDriver* d = instance_;
  if (!d) return;
  if (!d->midi_enabled_) {
    if (!d->mfp_) return;
    d->BusError();
  }
  const uint8_t v = uint8_t(value);
  const uint32_t low = address & 0xFF;
  if (low == 0x03) {
    d->midi_group_ = uint8_t(v << 4);
    return;
  }
  if (low != 0x09 && low != 0x0B && low != 0x0D && low != 0x0F) return;
  // The group picks the high digit and the four ports give 4 to 7: group 5 makes midi_group_ 0x50,
  // and port 0x0D then means register 0x56, the one whose bytes go out as MIDI.
  const uint8_t reg = uint8_t(d->midi_group_ + 4 + ((low - 0x09) >> 1));
  d->midi_registers_[reg] = v;
  if (reg == 0x56 && d->midi_) d->midi_->WriteByte(v);
}

uint32_t X68kDriver::ReadMu1o(uint32_t address) {
  X68kDriver* d = instance_;
  if (!d) return 0;
  const uint32_t low = address & 0xFF;
  if (low == 0x91) return d->mu1o_extra_[0];
  if (low == 0xA1) return d->mu1o_extra_[1];
  if (low == 0xB1) return d->mu1o_vector_;
  if (low >= 0xC1 && low <= 0xCF && (low & 1)) {
    // Each chip has four odd addresses: 0xC1 to 0xC7 are ports 0 to 3 of the first, 0xC9 to 0xCF
    // those of the second.
    ssYMF288* opn = d->opn_[low >= 0xC9 ? 1 : 0];
    return opn ? opn->Read(int((low >> 1) & 3)) : 0;
  }
  return 0;
}

void X68kDriver::WriteMu1o(uint32_t address, uint32_t value) {
  X68kDriver* d = instance_;
  if (!d) return;
  const uint32_t low = address & 0xFF;
  const uint8_t v = uint8_t(value);
  if (low == 0x91) d->mu1o_extra_[0] = v;
  else if (low == 0xA1) d->mu1o_extra_[1] = v;
  else if (low == 0xB1) d->mu1o_vector_ = v;
  else if (low >= 0xC1 && low <= 0xCF && (low & 1)) {
    ssYMF288* opn = d->opn_[low >= 0xC9 ? 1 : 0];
    if (opn) opn->Write(int((low >> 1) & 3), v);
  }
}
