/*
 * Boots a 68000 player program, lays songs out in its memory and turns its port accesses into
 * YM2151 and PCM8 calls. Open either lays out one song file before the processor starts, or keeps
 * an archive open from which Play loads a song by its code and then restarts the program. Play and
 * Stop leave a command word that the program collects by reading the command port. The port
 * handlers are static and reach the driver through instance_, and the PCM calls are bounded by the
 * area sizes that PrepareAreas stored last.
 */
#include "drivers/sharp/mxdrv_driver.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <mutex>

#include "archive/raw_file.h"
#include "archive/unzip.h"
#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/sharp/mdx_file.h"
#include "drivers/sharp/x68k_pcm8_call.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/memory_dump.h"
#include "sound/chips/x68_pcm8.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"
#include "drivers/base/board_sound_driver.h"

namespace {

constexpr const char* kTag = "x68k";
constexpr const char* kSubtypes[] = {"mxdrv"};
constexpr const char* kProgramFile = "mxdrv.bin";
constexpr const char* kNoTitle = "[NO TITLE]";
constexpr const char* kDataError = "MDX data error:";

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "mxdrv",
     {"MXDRV"},
     {{"data", "mdx data"}},
     {{"opm_mix", 192, "YM2151 mixing level"}, {"pcm_mix", 240, "MSM6258V mixing level"}}},
    {},
};

// The I/O block.
constexpr uint32_t kCommandPort = 0xE00000;
constexpr uint32_t kOpmAddress = 0xE90001;
constexpr uint32_t kOpmData = 0xE90003;
constexpr uint32_t kCallPcm8 = 2;
constexpr uint32_t kCallAdpcm = 15;

constexpr int kD0 = M68K_REG_D0, kD1 = M68K_REG_D0 + 1, kD2 = M68K_REG_D0 + 2, kD3 = M68K_REG_D0 + 3;
constexpr int kA1 = M68K_REG_A0 + 1;

// Reads a whole file of at most `limit` bytes; false when it does not open
// or is larger.
bool ReadWhole(ssRawFile& file, std::vector<uint8_t>& out, int32_t limit) {
  // An empty file succeeds with an empty vector and no read. A short read returns false but leaves
  // `out` at its full size, so the callers clear it themselves.
  const int32_t size = file.GetSize();
  if (size < 0 || size > limit) return false;
  out.assign(size_t(size), 0);
  return size == 0 || file.Read(out.data(), out.size(), size, 0) == size;
}

}  // namespace

SS_BOARD_FACTORY(Mxdrv, kTag, kSubtypes, kRecords);

// Both blocks start zeroed, so program bytes that a short file does not cover are 0. The areas
// block spans 0x10000 to 0xE00000 from the start, 0xDF0000 bytes, and is not resized for a song.
Mxdrv::Mxdrv() : program_(new uint8_t[kProgramSize]()), areas_(new uint8_t[kAreasSize]()) {
  opm_ = ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings());
  pcm8_ = new ssPCM8();
  view_ = new ssMemoryDump(kViewSize);
}

// Open can fail before InitCpu has run, so Exit depends on cpu_ready_. With instance_ cleared, the
// static port handlers read 0 and ignore writes.
Mxdrv::~Mxdrv() {
  if (cpu_ready_) cpu_.Exit();
  delete pcm8_;
  delete opm_;
  delete view_;
  zip_.reset();
  instance_ = nullptr;
}

// ---- Open ----------------------------------------------------------------------

bool Mxdrv::LoadProgram() {
  ssRawFile file;
  if (!file.Open(kProgramFile)) {
    SetError(kErrorFileOpen, kProgramFile);
    return false;
  }
  const int32_t got = file.Read(program_.get(), kProgramSize, -1, 0);
  // The 68000 starts from the reset vectors at the program's first bytes:
  // the program counter must be even and inside the program's 64 KB, or
  // the file is no player program.
  const uint32_t pc = got >= 8 ? ProgramLong(4) : 1;
  // Bytes 00 00 10 00 at offset 4 give 0x1000, which passes; 00 01 00 00 gives 0x10000, the first
  // address past the program, which is refused. A file under 8 bytes gets the odd value 1 and
  // fails the same way.
  if (got < 8 || (pc & 1) != 0 || pc >= kProgramSize) {
    SetError(kErrorInvalidFormat, kProgramFile);
    return false;
  }
  return true;
}

bool Mxdrv::LoadFile(ssDriverConfig* entry) {
  const std::string& path = entry->archive;
  ssRawFile file;
  if (!file.Open(path)) {
    SetError(kErrorFileOpen, path);
    return false;
  }
  if (!ReadWhole(file, mdx_, kFileLimit)) mdx_.clear();
  file.Close();
  const std::string title = MdxTitle(mdx_.data(), mdx_.size());
  pdx_.clear();
  const std::string name = MdxPdxName(mdx_.data(), mdx_.size());
  const std::string pdx_file = MdxPdxFileName(name);
  // A bank that is not found, too large or not fully read is no error: pdx_ is left empty and the
  // song is laid out without samples. The song's own folder is added to the search before the
  // configured ones.
  if (!pdx_file.empty()) {
    ssRawFile pdx;
    const std::string dir = std::filesystem::path(path).parent_path().string();
    if (!dir.empty()) pdx.AddSearchDir(dir + "/");
    pdx.AddSearchDirs(ssSoundTask::GetInstance().GetSettings().pdx_dir);
    if (pdx.Open(pdx_file) && !ReadWhole(pdx, pdx_, kFileLimit)) pdx_.clear();
  }
  if (!PrepareAreas()) {
    SetError(kErrorText, kDataError + path);
    return false;
  }
  entry->name = title.empty() ? kNoTitle + path : title;
  // These codes equal kCommandPlay and kCommandStop, because Play hands the code of a file title
  // to the program unchanged as its command word.
  entry->AddTitle(1, "PLAY");
  entry->AddTitle(2, "STOP");
  return true;
}

void Mxdrv::InitCpu() {
  cpu_.InitWithAck(&m68000_info, nullptr);  // autovectored
  cpumem_set_bus24_be();
  cpumem_map_code_ram(0x000000, kProgramSize - 1, program_.get());
  // The areas live in one block so that a later song's smaller areas never
  // leave a mapping behind.
  cpumem_map_code_ram(kMdxArea, kAreaEnd - 1, areas_.get());
  cpumem_install_read(0xE00000, 0xEFFFFF, &Mxdrv::ReadIo);
  cpumem_install_write(0xE00000, 0xEFFFFF, &Mxdrv::WriteIo);
  cpumem_finish_map();
  // The reset comes after the map is finished, since a 68000 takes its stack pointer and program
  // counter from the first eight bytes of memory.
  cpu_.Reset();
  cpu_ready_ = true;
}

bool Mxdrv::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "X68000 VM", driver_cpu::kM68000, driver_cpu::kNone, "YM2151", "MSM6258");
  opm_mix_ = ssBoardOptionOr(config, "opm_mix", 192);
  pcm_mix_ = ssBoardOptionOr(config, "pcm_mix", 240);
  opm_gain_ = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", task.GetSettings().romeo_ym2151_gain_fm);
  if (!LoadProgram()) return false;

  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  const bool direct = entry && entry->IsFile();
  if (direct) {
    if (!LoadFile(entry)) return false;
  } else if (entry) {
    zip_ = std::make_unique<ssUnZip>();
    if (!zip_->Open(entry->archive)) {
      SetError(kErrorArchiveOpen, entry->archive);
      return false;
    }
    // The songs are read as they are played; one the archives do not hold
    // is named now, and a title none of whose songs is there does not open.
    const ssRomEntry* first = nullptr;
    bool held = false;
    for (const ssRomEntry& item : entry->roms) {
      if (item.type != "data") continue;
      items_.push_back({item.offset, item.file, item.crc32});
      if (!first) first = &item;
      const bool here = zip_->GetFileSize(item.file, item.crc32) >= 0;
      if (!here) AddWarning(kErrorArchiveNotFound, item.file);
      held = held || here;
    }
    // `first` stays null when the title lists no data items, so such a title still opens.
    if (first && !held) {
      SetError(kErrorArchiveNotFound, first->file);
      return false;
    }
  }

  InitCpu();
  // The chips are set up before the boot run below, because the program may already write the
  // YM2151 ports during it.
  opm_->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
  opm_->SetIrqTarget(this, kBoardFmIrqRelease);
  opm_->SetVolume(0, 0, opm_mix_);
  opm_->SetRealChipFmGain(opm_gain_);
  task.AddChip(opm_);
  pcm8_->Init(task.GetSettings().effective_sampling_rate());
  pcm8_->SetVolume(0, 0, pcm_mix_);
  task.AddChip(pcm8_);
  // The first bytes of the MDX area, for this song and the ones Play loads.
  view_->SetMemory(areas_.get(), kViewSize);
  task.AddChip(view_);

  {
    auto guard = LockGuard();
    cpu_.Execute(kBootCycles);
    // Set after the boot run, so the program does not meet the command while it is still starting;
    // a file title begins once Update gives the processor time.
    if (direct) command_ = kCommandPlay;
  }
  return true;
}

// ---- Areas ---------------------------------------------------------------------

bool Mxdrv::PrepareAreas() {
  const size_t p = MdxBodyStart(mdx_.data(), mdx_.size());
  if (p == 0) return false;
  const uint8_t* body = mdx_.data() + p;
  const uint64_t stored = mdx_.size() - p;
  const uint64_t mdx_area = MdxAreaSize(std::max(stored, MdxUnpackedSize(body, stored)));
  const uint64_t pdx_area = pdx_.empty() ? 0 : MdxAreaSize(std::max<uint64_t>(pdx_.size(), MdxUnpackedSize(pdx_.data(), pdx_.size())));
  // Both refusals come before the first write, so a rejected song leaves the areas and the
  // parameter block as they were.
  if (mdx_area + pdx_area > kAreasSize) return false;

  // Clears the larger of the last and the new layout: going from 0x40000 to 0x20000 bytes clears
  // 0x40000, so nothing of the longer song stays behind the shorter one.
  std::memset(areas_.get(), 0, std::max<uint64_t>(areas_used_, mdx_area + pdx_area));
  mdx_area_size_ = uint32_t(mdx_area);
  // An MDX area of 0x20000 bytes puts the PDX area at 0x10000 + 0x20000 = 0x30000.
  pdx_area_address_ = kMdxArea + mdx_area_size_;
  pdx_area_size_ = uint32_t(pdx_area);
  areas_used_ = uint32_t(mdx_area + pdx_area);

  uint8_t* m = areas_.get();
  // Bytes 2 and 3 tell the program whether a bank is there: 0xFF without one, 0 with one. Byte 5
  // holds 6, the offset at which the body is copied, and the other header bytes are still 0 from
  // the memset.
  m[2] = m[3] = pdx_.empty() ? 0xFF : 0x00;
  m[5] = 0x06;
  std::memcpy(m + 6, body, stored);
  if (!pdx_.empty()) {
    uint8_t* d = areas_.get() + mdx_area_size_;
    d[5] = 0x06;
    std::memcpy(d + 6, pdx_.data(), pdx_.size());
  }

  // Address and length of the song, then of the bank, with zeros for a missing bank. The lengths
  // count the 6-byte header, so a stored body of 1000 bytes is entered as 1006. The block lies
  // inside program_ and overwrites what the program file had there.
  PutLong(0xC0, kMdxArea);
  PutLong(0xC4, uint32_t(stored + 6));
  PutLong(0xC8, pdx_.empty() ? 0 : pdx_area_address_);
  PutLong(0xCC, pdx_.empty() ? 0 : uint32_t(pdx_.size() + 6));
  program_[0xD0] = 0xFF;
  program_[0xD1] = pdx_.empty() ? 0x00 : 0xFF;
  PutLong(0xF0, mdx_area_size_);
  PutLong(0xF4, pdx_area_size_);
  return true;
}

// Stores the highest byte first, as the 68000 reads it: 0x00010000 becomes 00 01 00 00. The
// address is not checked, so callers must keep it within the program's 64 KB.
void Mxdrv::PutLong(uint32_t address, uint32_t value) {
  for (int i = 0; i < 4; ++i) program_[address + i] = uint8_t(value >> (24 - 8 * i));
}

uint32_t Mxdrv::ProgramLong(uint32_t address) const {
  if (address + 4 > kProgramSize) return 0;
  const uint8_t* p = program_.get() + address;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint8_t Mxdrv::AreaByte(uint32_t address) const {
  return address >= kMdxArea && address < kAreaEnd ? areas_[address - kMdxArea] : 0;
}

// ---- Playing -------------------------------------------------------------------

bool Mxdrv::LoadMember(int code) {
  // When two items share a code, the one listed first is played.
  const auto item = std::find_if(items_.begin(), items_.end(), [code](const DataItem& i) { return i.code == code; });
  if (item == items_.end() || !zip_) return true;  // nothing to load; the command goes out all the same
  const int32_t size = zip_->GetFileSize(item->file, item->crc);
  if (size < 0) {
    SetError(kErrorArchiveNotFound, item->file);
    return false;
  }
  if (size > kFileLimit) {
    SetError(kErrorText, kDataError + item->file);
    return false;
  }
  mdx_.assign(size_t(size), 0);
  if (size > 0 && zip_->ReadFile(item->file, mdx_.data(), mdx_.size(), size, item->crc) != size) {
    SetError(kErrorFileRead, item->file);
    return false;
  }
  const std::string pdx_file = MdxPdxFileName(MdxPdxName(mdx_.data(), mdx_.size()));
  // The bank is looked up in the archive by name, with 0 as its checksum. If it is missing, too
  // large or cut short, the song goes on without samples.
  if (!pdx_file.empty()) {
    const int32_t pdx_size = zip_->GetFileSize(pdx_file, 0);
    if (pdx_size > 0 && pdx_size <= kFileLimit) {
      pdx_.assign(size_t(pdx_size), 0);
      if (zip_->ReadFile(pdx_file, pdx_.data(), pdx_.size(), pdx_size, 0) != pdx_size) pdx_.clear();
    }
  }
  if (!PrepareAreas()) {
    SetError(kErrorText, kDataError + item->file);
    return false;
  }
  Boot();
  return true;
}

// Restarts the program so that it sees the new parameter block, which PrepareAreas must have
// written before. The command is cleared first, so one left from the last song is not taken during
// the boot run.
void Mxdrv::Boot() {
  cpu_.Reset();
  command_ = 0;
  cpu_.Execute(kBootCycles);
}

bool Mxdrv::Play(int code) {
  if (!zip_) {  // a file title: the code is the command
    command_ = code;
    return true;
  }
  // The mixer is reset before the areas it was given pointers into are rewritten. pdx_ has to be
  // emptied here, since LoadMember fills it just when a bank is found and would otherwise lay out
  // the previous song's bank.
  pcm8_->Reset();
  mdx_.clear();
  pdx_.clear();
  const bool loaded = LoadMember(code);
  command_ = kCommandPlay;
  return loaded;
}

plat::CriticalSection* Mxdrv::OuterLock() { return &ssSoundTask::GetInstance().GetMixingLock(); }

bool Mxdrv::Stop() {
  command_ = kCommandStop;
  return true;
}

void Mxdrv::Update(double step_seconds, double) {
  cpu_.RunFor(step_seconds, kCpuClock);
}

void Mxdrv::OnTimer(int id) {
  ssBoardFmInterruptRelay(cpu_, opm_, id, 1);
}

// ---- I/O block -----------------------------------------------------------------

int64_t Mxdrv::Reg(int n) const { return cpu_get_int(&m68000_info, CPU_INFO_REGISTER + uint32_t(n)); }

uint32_t Mxdrv::ReadIo(uint32_t address) {
  Mxdrv* d = instance_;
  if (!d) return 0;
  switch (address & 0xFFFFFF) {
    case kCommandPort: {
      // The read ends the processor's slice and clears the word, so a command is delivered once
      // and later polls get 0. There is a single slot: a Stop set before the program polls
      // replaces a waiting Play.
      d->cpu_.EndSlice();
      const int command = d->command_;
      d->command_ = 0;
      return uint32_t(command);
    }
    case kOpmData: return d->opm_->Read(1);
    default: return 0;
  }
}

void Mxdrv::WriteIo(uint32_t address, uint32_t value) {
  Mxdrv* d = instance_;
  if (!d) return;
  switch (address & 0xFFFFFF) {
    case kCommandPort:
      // The call number is the trigger: the handlers take their arguments from the processor's
      // registers at this moment, so the program must load D0-D3 and A1 before the write.
      if (value == kCallPcm8) d->Pcm8Call();
      else if (value == kCallAdpcm) d->AdpcmCall();
      break;
    case kOpmAddress: d->opm_->Write(0, int(value & 0xFF)); break;
    case kOpmData: d->opm_->Write(1, int(value & 0xFF)); break;
    default: break;
  }
}

// Samples play only from the PDX area: the offset and length are bounded by
// it.
void Mxdrv::AdpcmCall() {
  const uint32_t d0 = uint32_t(Reg(kD0)), d1 = uint32_t(Reg(kD1));
  switch (d0 & 0xFF) {
    case 0x60: {
      pcm8_->SetVolume(0, ssPCM8::kDefaultVolume);
      // D1 carries the rate in bits 8-15 and the pan in bits 0-7: 0x0403 means rate 4, pan 3.
      // Rates of 5 and above leave the voice's frequency and format unchanged.
      const uint32_t rate = (d1 >> 8) & 0xFF;
      if (rate < 5) {
        pcm8_->SetFrequency(0, kX68kAdpcmRates[rate]);
        pcm8_->SetFormat(0, ssADPCM::kFormatADPCM);
      }
      pcm8_->SetPan(0, int(d1 & 0xFF));
      // An address below the PDX area wraps to a huge unsigned offset, so one comparison covers
      // both ends. With the area at 0x30000 and 0x10000 bytes long, A1 = 0x3FF00 gives offset
      // 0xFF00 and cuts the length to 0x100.
      const uint32_t offset = uint32_t(Reg(kA1)) - pdx_area_address_;
      if (pdx_area_size_ && offset < pdx_area_size_)
        pcm8_->PlayRegion(0, areas_.get() + mdx_area_size_, offset,
                          std::min(uint32_t(Reg(kD2)), pdx_area_size_ - offset));
      break;
    }
    case 0x67:
      if (d1 <= 1) pcm8_->Stop(0);
      break;
    default: break;
  }
}

void Mxdrv::Pcm8Call() {
  const X68kPcm8Call call{uint32_t(Reg(kD0)), uint32_t(Reg(kD1)), uint32_t(Reg(kD2)), uint32_t(Reg(kD3))};
  // A negative voice means that the call starts no sample. The start address is then bounded as in
  // AdpcmCall.
  const int voice = x68k_pcm8_call(*pcm8_, pcm_mix_, call);
  const uint32_t offset = uint32_t(Reg(kA1)) - pdx_area_address_;
  if (voice >= 0 && pdx_area_size_ && offset < pdx_area_size_)
    pcm8_->PlayRegion(voice, areas_.get() + mdx_area_size_, offset, std::min(call.d2, pdx_area_size_ - offset));
}
