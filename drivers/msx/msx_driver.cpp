/*
 * Runs an MSX program on an emulated Z80 with four slots, a PSG and optional sound chips. Open
 * reads the options, BuildMachine sizes the stores and creates the chips, the loaders fill RAM,
 * ROM and stores, and StartMachine wires slots, CPU and chips and runs the start code. After that
 * Play and Stop leave a command in the ports for the program, while Update gives the CPU its time
 * and a timer raises the frame interrupt. The CPU and the OPL4 call static functions that find the
 * machine through instance_, so they serve one machine at a time.
 */
#include "drivers/msx/msx_driver.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include "archive/raw_file.h"
#include "archive/unzip.h"
#include "core/message_log.h"
#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/board_sound_driver.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/dac.h"
#include "sound/chips/k051649.h"
#include "sound/chips/memory_dump.h"
#include "sound/fm/y8950.h"
#include "sound/fm/ym2413.h"
#include "sound/fm/ymf278b.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "msx";
// Index = variant: the cartridge subtypes put a ROM of that mapper in slot 1.
constexpr const char* kSubtypes[] = {"generic", "rom", "konami4", "konami5", "ascii8", "ascii16"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "generic",
     {"MSX"},
     {{"code", "program code"},
      {"bgm", "BGM data", {"offset means BGM number"}},
      {"voice", "Voice data", {"offset means voice file number"}},
      {"fmbios", "MSX-MUSIC bios"},
      {"adpcm", "MSX-AUDIO ADPCM data"},
      {"rom", "cartridge ROM image"},
      {"sccp", "SCC+ cartridge RAM"}},
     {{"psg_2nd", 0, "Enable 2nd AY-3-8910"},
      {"psg_mix", 166, "AY-3-8910 mixing level"},
      {"opll_mix", 606, "YM2413 mixing level"},
      {"msxa_mix", 264, "Y8950 mixing level"},
      {"scc_mix", 116, "051649 mixing level"},
      {"opl4_mix", 256, "YMF278B mixing level"},
      {"use_opll", 0, "enable MSX Music"},
      {"use_msxa", 0, "enable MSX Audio"},
      {"use_scc", 0, "enable SCC 0:Diable/2:SCC+/3:SCC+x2"},
      {"use_opl4", 0, "enable Moon Sound"},
      {"mdata_addr", 16384, "music data load address"},
      {"mdata_size", 4096, "music copy size"},
      {"mfile_size", 4096, "music file size"},
      {"mdata_num", 64, "number of music data"},
      {"vdata_addr", 24576, "voice data load address"},
      {"vdata_size", 512, "voice copy size"},
      {"vfile_size", 512, "voice file size"},
      {"vdata_num", 64, "number of voice data"},
      {"init_pc", 1024, "init procedure adderss", {"if 0, disable"}},
      {"video_pal", 0, "vblank is 50Hz"}}},
    {},
};

constexpr const char* kMoonSoundFile = "MOONSOUND.rom";
constexpr const char* kMoonSoundName = "MOONSOUND.ROM";

// The FM BIOS image whose 0x4230 is patched to RET.
constexpr uint32_t kFmBiosPatchCrc = 0xB2AE2619;
constexpr uint32_t kFmBiosOffset = 0x4000;
constexpr uint32_t kFmBiosPatchAt = 0x4230;
constexpr uint32_t kFmSignatureAt = 0x4018;
constexpr char kFmSignature[] = "PAC2OPLL";

// The largest cartridge the 8-bit bank registers reach: 256 banks of 8 KB,
// of 16 KB for the ASCII 16 KB mapper.
constexpr size_t kRomReach8k = 256 * 0x2000;
// This is 4 MB, against 2 MB for the 8 KB banks.
constexpr size_t kRomReach16k = 256 * 0x4000;
// The BGM and voice stores come from the title's options: a store past this
// is refused rather than allocated.
constexpr uint64_t kStoreLimit = 64u << 20;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Returns null when memory runs out instead of throwing. A size of 0 still gives a non-null block,
// so a title with no voices does not look like a failed allocation.
std::unique_ptr<uint8_t[]> Filled(size_t size, uint8_t fill) {
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size]);
  if (block) std::memset(block.get(), fill, size);
  return block;
}

}  // namespace

SS_BOARD_FACTORY_INDEXED(MsxDriver, kTag, kSubtypes, kRecords, 0);

MsxDriver::MsxDriver(int variant)
    : ssBoardDriver(0.0),
      variant_(variant),
      ram_(new uint8_t[msx::kRamSize]()),
      bios_(Filled(kImageSize, 0xC9)),
      fm_bios_(Filled(kImageSize, 0xC9)),
      scc_ram_(Filled(SccpSlot::kRamSize, 0xFF)),
      adpcm_(new uint8_t[kAdpcmSize]()),
      wave_(new uint8_t[kWaveSize]()) {
  // The static CPU and wave callbacks work on this object from here on, and MgsDriver::Create
  // tests the pointer before it makes another machine.
  instance_ = this;
  // Segment 0 is the BIOS page: RET everywhere until the BIOS is written.
  std::memset(ram_.get(), 0xC9, msx::kPageSize);
  std::memset(ports_, 0xFF, sizeof(ports_));
  // Port 0x02 holds the command and 0x03 to 0x06 the song code. The 0 is neither Play's 1 nor
  // Stop's 2, so no command is waiting at the start.
  for (int port = 0x02; port <= 0x06; ++port) ports_[port] = 0;
  // Makes the signature present even when the title brings no FM BIOS; a loaded one covers it. The
  // -1 leaves out the ending zero, so 8 bytes are written.
  std::memcpy(fm_bios_.get() + kFmSignatureAt, kFmSignature, sizeof(kFmSignature) - 1);
  memory_view_ = Own(new ssMemoryDump(kMemoryViewSize));
}

MsxDriver::~MsxDriver() {
  if (instance_ == this) instance_ = nullptr;
  delete frame_timer_;
  delete slice_timer_;
  if (s98_) s98_->Close();
}

// ---- Open ------------------------------------------------------------------------

uint32_t MsxDriver::BoundClockMul(uint32_t value) {
  // A multiplier of 0 would give the CPU no cycles in Update, so 1 is the least.
  return static_cast<uint32_t>(ssBoundOption("clock_mul", value, 1, kMaxClockMul));
}

void MsxDriver::ReadOpenOptions(ssIfDriverConfig* config) {
  // The field's current value is the fallback, so an option the title leaves out keeps it.
  auto option = [config](const char* name, int64_t current) {
    return ssBoardOptionOr(config, name, static_cast<int32_t>(current));
  };
  init_pc_ = static_cast<uint32_t>(option("init_pc", init_pc_));
  mdata_addr_ = static_cast<uint32_t>(option("mdata_addr", mdata_addr_));
  mdata_size_ = static_cast<uint32_t>(option("mdata_size", mdata_size_));
  mdata_num_ = static_cast<uint32_t>(option("mdata_num", mdata_num_));
  mfile_size_ = static_cast<uint32_t>(option("mfile_size", mfile_size_));
  vdata_addr_ = static_cast<uint16_t>(option("vdata_addr", vdata_addr_));
  vdata_size_ = static_cast<uint16_t>(option("vdata_size", vdata_size_));
  vdata_num_ = static_cast<uint32_t>(option("vdata_num", vdata_num_));
  vfile_size_ = static_cast<uint16_t>(option("vfile_size", vfile_size_));
  clock_mul_ = BoundClockMul(static_cast<uint32_t>(option("clock_mul", clock_mul_)));
  use_opll_ = option("use_opll", use_opll_);
  use_scc_ = option("use_scc", use_scc_);
  use_msxa_ = option("use_msxa", use_msxa_);
  use_opl4_ = option("use_opl4", use_opl4_);
  use_dac_ = option("use_dac", use_dac_);
}

bool MsxDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "MSX", driver_cpu::kZ80, driver_cpu::kNone, "AY-3-8910");
  ReadOpenOptions(config);
  // The stores must exist before items are read into them, and the BIOS image must be copied
  // before a title's code can change the RAM.
  if (!BuildMachine()) return false;
  if (!LoadItems(config)) return false;
  if (use_opl4_ && !LoadMoonSound()) return false;
  started_ = true;
  StartMachine(config);
  return true;
}

bool MsxDriver::BuildMachine() {
  // Both stores are sized by the title's options.
  const uint64_t bgm_size = uint64_t(mfile_size_) * mdata_num_ + mdata_size_;
  const uint64_t voice_size = uint64_t(vfile_size_) * vdata_num_ + vdata_size_;
  // The counts are tested on their own since a file size of 0 makes the product 0, while the
  // present tables still need a byte per number. A negative option arrives as a huge unsigned
  // value: -1 as mdata_num is 4,294,967,295 and is refused.
  if (bgm_size > kStoreLimit || voice_size > kStoreLimit || mdata_num_ > kStoreLimit || vdata_num_ > kStoreLimit) {
    const bool bgm = bgm_size > kStoreLimit || mdata_num_ > kStoreLimit;
    SetError(kErrorText, std::string("Invalid option: ") +
                             (bgm ? "mfile_size x mdata_num + mdata_size" : "vfile_size x vdata_num + vdata_size") +
                             " is too large (or negative)");
    return false;
  }
  bgm_ = Filled(static_cast<size_t>(bgm_size), 0);
  bgm_present_ = Filled(mdata_num_, 0);
  voice_ = Filled(static_cast<size_t>(voice_size), 0);
  voice_present_ = Filled(vdata_num_, 0);
  if (!bgm_ || !bgm_present_ || !voice_ || !voice_present_) {
    SetError(kErrorMemory, std::string());
    return false;
  }

  ssDriverInfo* info = ssSoundTask::GetInstance().GetDriverInfo();
  auto name = [info](const char* chip) {
    if (info) info->AddChipName(chip);
  };
  // 1 is a single 051649, 2 one 052539 and 3 two of them; other values create none.
  switch (use_scc_) {
    case 1:
      scc1_ = Own(new ss051649(ss051649::kType051649));
      name("051649");
      break;
    case 2:
      scc1_ = Own(new ss051649(ss051649::kType052539));
      name("052539");
      break;
    case 3:
      scc1_ = Own(new ss051649(ss051649::kType052539));
      scc2_ = Own(new ss051649(ss051649::kType052539));
      name("052539 x2");
      break;
    default: break;
  }
  // The chips are only created here; StartChips sets their clocks and levels. Later steps test the
  // pointers, not the options, to see which chips exist, apart from the FM BIOS test in
  // BuildSlots.
  if (use_opll_) {
    opll_ = Own(ssYM2413::Create(SS_ENGINE_SETTING, ssTaskChipSettings()));
    name("YM2413");
  }
  if (use_msxa_) {
    msx_audio_ = Own(new ssY8950(0, 0, 0x100));
    name("Y8950");
  }
  if (use_opl4_) {
    opl4_ = Own(new ssYMF278B(0, 0));
    name("YMF278B");
  }
  if (use_dac_) {
    dac_ = Own(new ssDAC());
    name("DAC");
  }
  WriteBios();
  // Slot 0 shows this copy, so the BIOS stays readable there when a title's code is loaded over
  // the same addresses in RAM.
  std::memcpy(bios_.get(), ram_.get(), kImageSize);
  return true;
}

bool MsxDriver::LoadItems(ssIfDriverConfig* config) {
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  archive_ = entry ? entry->archive : std::string();
  ssUnZip zip;
  if (!entry || !zip.Open(archive_)) {
    SetError(kErrorArchiveOpen, archive_);
    return false;
  }
  // Items are read in list order, so a later one overwrites an earlier one at the same place, and
  // a binary item has an effect only after a rom item.
  for (const ssRomEntry& item : entry->roms)
    if (!LoadItem(zip, item)) {
      zip.Close();
      return false;
    }
  zip.Close();
  return true;
}

bool MsxDriver::LoadItem(ssUnZip& zip, const ssRomEntry& item) {
  // A negative offset turns into a huge value and so fails the same limit test as one that is too
  // large.
  const uint32_t offset = static_cast<uint32_t>(item.offset);
  // An item whose offset (an address, or a song's or voice's number) lies
  // past its area reads nothing, and the warnings say so.
  auto outside = [&](uint32_t limit) {
    // Callers return true after this: a misplaced item is skipped and does not refuse the title.
    if (offset < limit) return false;
    ssBoardLoadReport(*this).NoteOutside(item, item.type, item.type == "code");
    return true;
  };
  if (item.type == "code") {
    // The program stays inside the 256 KB RAM.
    if (outside(msx::kRamSize)) return true;
    // The room shrinks with the offset: at 0x8000 it is 262,144 - 32,768 = 229,376 bytes.
    const int32_t got = zip.ReadFile(item.file, ram_.get() + offset, msx::kRamSize - offset, 0, item.crc32);
    // A failed read of program code refuses the title, while an empty file only gives a warning.
    if (got < 0) {
      SetError(kErrorFileOpen, item.file);
      return false;
    }
    WarnAnyLength(item, got, msx::kRamSize - offset);
    return true;
  }
  if (item.type == "rom") return LoadRom(zip, item);
  if (item.type == "bgm") {
    if (outside(mdata_num_)) return true;
    if (zip.ReadFile(item.file, bgm_.get() + size_t(offset) * mfile_size_, mfile_size_, mfile_size_, 0) < 0) {
      SetError(kErrorFileOpen, item.file);
      return false;
    }
    bgm_present_[offset] = 1;
    return true;
  }
  if (item.type == "voice") {
    if (outside(vdata_num_)) return true;
    // Unlike a song, a voice that can't be read only gives a warning, and loading goes on.
    WarnAnyLength(
        item, zip.ReadFile(item.file, voice_.get() + size_t(offset) * vfile_size_, vfile_size_, vfile_size_, item.crc32),
        vfile_size_);
    voice_present_[offset] = 1;
    return true;
  }
  if (item.type == "binary") {
    LoadBinary(item);
    return true;
  }
  if (item.type == "adpcm") {
    if (!outside(kAdpcmSize))
      WarnAnyLength(item,
                    zip.ReadFile(item.file, adpcm_.get() + offset, kAdpcmSize - offset, kAdpcmSize - offset, item.crc32),
                    kAdpcmSize - offset);
    return true;
  }
  if (item.type == "fmbios") {
    uint8_t* at = fm_bios_.get() + kFmBiosOffset;
    ssBoardWarnMember(*this, item, zip.ReadFile(item.file, at, 0x4000, 0x4000, item.crc32), 0x4000);
    // The sum covers what is now in memory, so the patch goes by content and not by file name.
    // Other images keep their byte at 0x4230.
    if (crc32(0L, at, 0x4000) == kFmBiosPatchCrc) fm_bios_[kFmBiosPatchAt] = 0xC9;
    return true;
  }
  if (item.type == "sccp") {
    if (!outside(SccpSlot::kRamSize))
      WarnAnyLength(item,
                    zip.ReadFile(item.file, scc_ram_.get() + offset, SccpSlot::kRamSize - offset,
                                 SccpSlot::kRamSize - offset, 0),
                    SccpSlot::kRamSize - offset);
    return true;
  }
  // Item types not handled above are ignored, so they don't keep a title from opening.
  return true;
}

bool MsxDriver::LoadRom(ssUnZip& zip, const ssRomEntry& item) {
  const uint32_t offset = static_cast<uint32_t>(item.offset);
  const int32_t size = zip.GetFileSize(item.file, item.crc32);
  if (size < 0) {
    SetError(kErrorFileOpen, item.file);
    return false;
  }
  if (!rom_) {
    // The first "rom" item sizes the image: file and offset in 16 KB steps,
    // never past what the bank registers reach.
    const size_t reach = variant_ == kAscii16 || variant_ <= kRom ? kRomReach16k : kRomReach8k;
    // Added in 64 bits, so a large offset can't wrap round to a small end that passes the limit.
    const uint64_t end = uint64_t(size) + offset;
    // A file of 0x6000 bytes at offset 0x4000 ends at 0xA000 and gives an image of 0xC000 bytes.
    const uint64_t rounded = (end + msx::kPageSize - 1) / msx::kPageSize * msx::kPageSize;
    if (rounded > reach) {
      SetError(kErrorInvalidFormat, item.file);
      return false;
    }
    rom_size_ = static_cast<size_t>(rounded);
    // Parts that no item fills read as 0xFF. One byte is taken even for size 0, because a set rom_
    // is the sign that the image has been sized.
    rom_ = Filled(rom_size_ ? rom_size_ : 1, 0xFF);
    if (!rom_) {
      rom_size_ = 0;
      SetError(kErrorMemory, std::string());
      return false;
    }
  }
  // A later item is cut at the image's end.
  if (offset >= rom_size_) return true;
  WarnAnyLength(item, zip.ReadFile(item.file, rom_.get() + offset, rom_size_ - offset, 0, item.crc32),
                rom_size_ - offset);
  return true;
}

// A member of any length read into `room` bytes: named in the warnings when
// it is missing, unreadable or empty.
void MsxDriver::WarnAnyLength(const ssRomEntry& item, int32_t got, size_t room) {
  // Passing the read length as the expected one makes any positive length match. For 0 or an error
  // the room is expected instead, so the member gets named.
  ssBoardWarnMember(*this, item, got, got > 0 ? static_cast<size_t>(got) : room);
}

void MsxDriver::LoadBinary(const ssRomEntry& item) {
  // item.file holds hex digits here, not a file name, and they overwrite bytes of the ROM image.
  // Without an image there is nothing to change.
  if (!rom_) return;
  size_t at = static_cast<uint32_t>(item.offset);
  const std::string& text = item.file;
  // Stops at the end of the image as well as at the end of the text. Characters that are no hex
  // digits act as separators.
  for (size_t i = 0; i < text.size() && at < rom_size_;) {
    const int high = HexDigit(text[i++]);
    if (high < 0) continue;
    // A lone digit is a byte of its own, so "A 5F" writes 0x0A and 0x5F: at the blank low is -1, i
    // stays there, and the next round skips it.
    const int low = i < text.size() ? HexDigit(text[i]) : -1;
    if (low >= 0) ++i;
    rom_[at++] = static_cast<uint8_t>(low >= 0 ? high << 4 | low : high);
  }
}

bool MsxDriver::LoadMoonSound() {
  ssRawFile file;
  // Opened as a plain file, not from the title's archive. Open asks for it only when use_opl4_ is
  // set, and then a missing file refuses the title.
  if (!file.Open(kMoonSoundFile)) {
    SetError(kErrorFileOpen, kMoonSoundName);
    return false;
  }
  // Fills the ROM part at the start of wave_; the writable part after it keeps the zeros from the
  // constructor.
  const int32_t got = file.Read(wave_.get(), kWaveRomSize, -1, 0);
  file.Close();
  ssBoardWarnMember(*this, ssRomEntry{"wave", 0, 0, kMoonSoundName}, got, kWaveRomSize);
  return true;
}

// ---- StartMachine ----------------------------------------------------------------

void MsxDriver::BuildSlots() {
  bios_slot_ = std::make_unique<RomSlot>(bios_.get(), kImageSize);
  // use_msxa_ has to be exactly 1 to bring in the FM BIOS without an OPLL; other nonzero values
  // create the Y8950 alone. With neither, sub-slot 1 is given a null pointer.
  if (opll_ || use_msxa_ == 1) fm_slot_ = std::make_unique<RomSlot>(fm_bios_.get(), kImageSize);
  exp_slot_ = std::make_unique<ExpSlot>();
  exp_slot_->SetSubSlot(0, bios_slot_.get());
  exp_slot_->SetSubSlot(1, fm_slot_.get());
  ram_slot_ = std::make_unique<RamSlot>(ram_.get());

  const uint8_t* rom = rom_.get();
  switch (variant_) {
    case kRom: cartridge_slot_ = std::make_unique<RomSlot>(rom, rom_size_); break;
    case kKonami4: cartridge_slot_ = std::make_unique<Konami4Slot>(rom, rom_size_, dac_); break;
    case kKonami5: cartridge_slot_ = std::make_unique<Konami5Slot>(rom, rom_size_, scc1_); break;
    case kAscii8: cartridge_slot_ = std::make_unique<Ascii8Slot>(rom, rom_size_); break;
    case kAscii16: cartridge_slot_ = std::make_unique<Ascii16Slot>(rom, rom_size_); break;
    default:
      // The SCC+ cartridge, when there is an SCC to put in it.
      if (scc1_) {
        // MgsDriver also takes this way, as it builds its base as kGeneric.
        cartridge_slot_ = std::make_unique<SccpSlot>(scc_ram_.get(), scc1_);
        scc1_->SetEnabled(true);
      }
      break;
  }
  primary_[0] = exp_slot_.get();
  primary_[1] = cartridge_slot_.get();
  // ReadMemory and WriteMemory call through primary_ without a null test, so slot_of_page_ must
  // not name this slot, nor slot 1 when it has no cartridge.
  primary_[2] = nullptr;
  primary_[3] = ram_slot_.get();
  // Must follow the assignments above and come before StartMachine maps the pages, so that each
  // slot has its number and the page table by then.
  for (int slot = 0; slot < 4; ++slot)
    if (primary_[slot]) primary_[slot]->SetPlace({slot_of_page_, slot});
}

void MsxDriver::StartMachine(ssIfDriverConfig* config) {
  BuildSlots();

  // 0xFF is the Z80's RST 38h, so a CPU in interrupt mode 0 goes to 0x0038, as it does in mode 1.
  irq_vector_ = 0xFF;
  cpu_.Init(&z80_info, &MsxDriver::AcknowledgeIrq);
  opened_ = true;
  cpumem_set_bus16_be();

  // Pages 0 and 3 show the RAM; 1 and 2 the cartridge of the cartridge kinds.
  const uint8_t middle = variant_ == kGeneric ? 3 : 1;
  const uint8_t first[4] = {3, middle, middle, 3};
  for (int page = 0; page < 4; ++page) {
    // Slot 1 is named only for the cartridge kinds, whose case in BuildSlots has filled it, so the
    // Map call finds a slot on every page.
    slot_of_page_[page] = first[page];
    primary_[first[page]]->Map(page);
  }
  // Keeps the slot port in step with slot_of_page_, two bits per page with page 0 lowest. RAM on
  // all pages gives 0xFF; a cartridge in the middle gives 0xC0 + 0x10 + 0x04 + 0x03 = 0xD7.
  ports_[0xA8] = static_cast<uint8_t>(first[3] << 6 | first[2] << 4 | first[1] << 2 | first[0]);

  // The whole address space goes to two functions that look up the slot on each access, so a slot
  // change needs no new handlers.
  cpumem_install_read(0x0000, 0xFFFF, &MsxDriver::ReadMemory);
  cpumem_install_write(0x0000, 0xFFFF, &MsxDriver::WriteMemory);
  cpumem_finish_map();
  cpumem_set_port_read(&MsxDriver::ReadPort);
  cpumem_set_port_write(&MsxDriver::WritePort);
  cpu_.Reset();
  // Set after Reset so that it is the value the start code finds.
  cpu_set_int(&z80_info, CPU_INFO_REGISTER + Z80_SP, 0xFFFE);

  // Before the CPU runs, as the start code may already write to the sound chips.
  StartChips(config);

  video_pal_ = ssBoardOptionOr(config, "video_pal", video_pal_);
  delete frame_timer_;
  frame_timer_ = new ssTimer(kFrameTimerId);
  ssBoardArmTimer(*frame_timer_, 1.0 / (video_pal_ ? kPalRate : kNtscRate));

  cpu_set_int(&z80_info, CPU_INFO_REGISTER + Z80_PC, init_pc_ & 0xFFFF);
  // Gives the start code a fixed number of cycles before Open returns, so it has had time to set
  // up when the first Play command arrives.
  cpu_.Execute(kBootCycles);

  delete slice_timer_;
  slice_timer_ = new ssTimer(kSliceTimerId);
  ssBoardArmTimer(*slice_timer_,
                  double(kSliceSamples) / ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
}

void MsxDriver::StartChips(ssIfDriverConfig* config) {
  // The fallbacks repeat the defaults in kRecords, except dac_mix, which has no entry there;
  // change both together.
  const int psg_2nd = ssBoardOptionOr(config, "psg_2nd", 0);
  const int psg_mix = ssBoardOptionOr(config, "psg_mix", 166);
  const int scc_mix = ssBoardOptionOr(config, "scc_mix", 116);
  const int opll_mix = ssBoardOptionOr(config, "opll_mix", 606);
  const int msxa_mix = ssBoardOptionOr(config, "msxa_mix", 264);
  const int opl4_mix = ssBoardOptionOr(config, "opl4_mix", 256);
  const int dac_mix = ssBoardOptionOr(config, "dac_mix", 128);
  ssSoundTask& task = ssSoundTask::GetInstance();
  const int s98enable = task.GetSettings().s98enable;

  auto make_psg = [&task, psg_mix] {
    ssAY8910* psg = ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_EMU, 1, task.GetChipSettings());
    psg->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
    psg->SetVolume(0, 0, psg_mix);
    psg->SetEngineGain(0);
    task.AddChip(psg);
    return psg;
  };
  // Register 7: tones off, noise off, port A in and port B out; levels 0.
  constexpr uint8_t kQuiet[][2] = {{7, 0xB8}, {8, 0}, {9, 0}, {10, 0}};
  psg_ = Own(make_psg());
  // The first write of each pair selects the register, the second sets it. The zero levels in
  // registers 8 to 10 silence the chip before the program runs.
  for (const auto& w : kQuiet) {
    psg_->Write(0, w[0]);
    psg_->Write(1, w[1]);
  }
  // Any nonzero setting makes a log; 2413 leaves the PSG out of it.
  if (s98enable) {
    s98_ = Own(new S98Writer(kS98TickId, 10, 1000));
    if (s98enable != 2413) {
      s98_->AddDevice(S98Writer::kAY38910, kPsgClock, 0, 0);
      // Device numbers go up in steps of two. With the PSG at 0 the YM2413 gets 2; without the PSG
      // it gets 0.
      s98_psg_ = s98_devices_++ * 2;
      // The writes above went straight to the chip, so the log needs them again to start from the
      // same state.
      for (const auto& w : kQuiet) {
        s98_->Write(s98_psg_, 0, w[0]);
        s98_->Write(s98_psg_, 1, w[1]);
      }
    }
  }
  if (psg_2nd) psg2_ = Own(make_psg());
  for (ss051649* scc : {scc1_, scc2_}) {
    if (!scc) continue;
    task.StartChip(scc, scc_mix, kPsgClock);
  }
  if (opll_) {
    task.StartChip(opll_, opll_mix, kFmClock, false);
    if (s98_) {
      s98_->AddDevice(S98Writer::kYM2413, kFmClock, 0, 0);
      s98_opll_ = s98_devices_++ * 2;
    }
  }
  if (msx_audio_) {
    task.StartChip(msx_audio_, msxa_mix, kFmClock, adpcm_.get(), kAdpcmSize);
  }
  if (opl4_) {
    // The chip also reaches wave_ through static functions, and the write function leaves the ROM
    // part alone.
    opl4_->Init(kOpl4Clock, task.GetSettings().effective_sampling_rate(), wave_.get(), kWaveSize, &MsxDriver::WriteWaveMemory, &MsxDriver::ReadWaveMemory);
    opl4_->SetVolume(0, 0, opl4_mix);
    opl4_->SetVolume(1, 0, opl4_mix);
    task.AddChip(opl4_);
  }
  if (dac_) {
    dac_->Init();
    dac_->SetVolume(0, 0, dac_mix);
    task.AddChip(dac_);
  }
  // The view shows the program from init_pc on, inside the RAM.
  const uint32_t view_at = init_pc_ < msx::kRamSize - kMemoryViewSize ? init_pc_ : msx::kRamSize - kMemoryViewSize;
  memory_view_->SetMemory(ram_.get() + view_at, kMemoryViewSize);
  task.AddChip(memory_view_);
  // Opened last, when the devices have been added.
  if (s98_) s98_->Open(archive_);
}

// ---- Running -----------------------------------------------------------------------

bool MsxDriver::Play(int code) {
  // This only leaves a command for the program, which can take it when Update next runs the CPU.
  // The result is true whether or not the song exists.
  ports_[0x02] = 1;
  // Lowest byte first: code 0x0102 puts 0x02 in port 3, 0x01 in port 4 and 0 in ports 5 and 6.
  for (int i = 0; i < 4; ++i) ports_[0x03 + i] = static_cast<uint8_t>(static_cast<uint32_t>(code) >> (8 * i));
  if (s98_) s98_->Start();
  return true;
}

bool MsxDriver::Stop() {
  ports_[0x02] = 2;
  if (s98_) s98_->Close();
  return true;
}

void MsxDriver::Update(double step_seconds, double) {
  // The CPU gets no time here until Open has loaded everything and set started_.
  if (!started_) return;
  // clock_mul_ speeds up the CPU alone; the sound chips keep their own fixed clocks.
  cpu_.RunForRounded(step_seconds, clock_mul_ * kCpuClock);
}

void MsxDriver::OnTimer(int id) {
  // The frame interrupt, at the rate chosen by video_pal_. The slice timer has no action here.
  if (id == kFrameTimerId) cpu_.PulseLine(0);
}

// ---- Functions given to the Z80 and the OPL4 ---------------------------------------

uint32_t MsxDriver::ReadMemory(uint32_t address) {
  MsxDriver* d = instance_;
  if (!d) return msx::kOpenBus;
  // Bits 14 and 15 pick the page, so 0x8123 is page 2. The slot gets the full address, not the
  // offset in the page.
  return d->primary_[d->slot_of_page_[(address >> 14) & 3]]->Read(static_cast<uint16_t>(address));
}

void MsxDriver::WriteMemory(uint32_t address, uint32_t value) {
  MsxDriver* d = instance_;
  if (!d) return;
  d->primary_[d->slot_of_page_[(address >> 14) & 3]]->Write(static_cast<uint16_t>(address), static_cast<uint8_t>(value));
}

// Only the low 8 bits count: the Z80 puts a register on the upper half of the port address, so
// 0x12A8 is port 0xA8.
uint8_t MsxDriver::ReadPort(uint16_t port) { return instance_ ? instance_->PortIn(static_cast<uint8_t>(port)) : 0xFF; }

void MsxDriver::WritePort(uint16_t port, uint8_t value) {
  if (instance_) instance_->PortOut(static_cast<uint8_t>(port), value);
}

int MsxDriver::AcknowledgeIrq(int line) {
  MsxDriver* d = instance_;
  return d ? d->cpu_.AcknowledgeHold(line, d->irq_vector_) : 0xFF;
}

uint8_t MsxDriver::ReadWaveMemory(uint32_t address) {
  MsxDriver* d = instance_;
  return d && address < kWaveSize ? d->wave_[address] : 0;
}

void MsxDriver::WriteWaveMemory(uint32_t address, uint8_t value) {
  MsxDriver* d = instance_;
  // Writes below kWaveRomSize are dropped, so a program can't change the data read by
  // LoadMoonSound.
  if (d && address >= kWaveRomSize && address < kWaveSize) d->wave_[address] = value;
}
