/*
 * Plays the music of a cartridge by calling the game's own sound routines from a small stub
 * instead of running the game. Open loads the image, identifies it by CRC and takes the routine
 * addresses, stack and mapper settings from the matching title row; an unknown cartridge is
 * refused. The stub idles until a frame timer interrupts it, then calls the init routine if a new
 * code waits, and the update routine each time. Play merely posts the code and lets those
 * interrupts through. The mapper methods redraw the Z80's memory map as the program writes bank
 * numbers.
 */
#include "drivers/sega/sms_driver.h"

#include <zlib.h>

#include <cstring>
#include <iterator>
#include <string>

#include "archive/unzip.h"
#include "core/message_log.h"
#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/memory_dump.h"
#include "sound/chips/sn76496.h"
#include "sound/fm/ym2413.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "sega";
constexpr const char* kSubtypes[] = {"sg1000", "sms", "gamegear"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "sg1000",
     {"SEGA SG-1000 / SC-3000 / Othello Multivision"},
     {{"code", "program code"}},
     {
         {"dcsg_mix", 144, "SN76489A mixing level"},
         {"clock_type", 0, "0:auto 1:NTSC 2:PAL"},
         {"stop", -1, "-1:stop int other:stop code"},
     }},
    {kTag,
     "sms",
     {"SEGA MkIII / MASTER SYSTEM"},
     {{"code", "program code"}},
     {
         {"opll_mix", 656, "YM2413 mixing level"},
         {"dcsg_mix", 144, "SEGA PSG mixing level"},
         {"disable_fm", 0, "Force SN76496 only"},
         {"clock_type", 0, "0:auto 1:NTSC 2:PAL"},
         {"stop", -1, "-1:stop int other:stop code"},
     }},
    {kTag,
     "gamegear",
     {"SEGA GAME GEAR"},
     {{"code", "program code"}},
     {
         {"dcsg_mix", 144, "SEGA PSG mixing level"},
         {"stop", -1, "-1:stop int other:stop code"},
     }},
    {},
};

constexpr int kFrameTimer = 1;
constexpr int kS98Tick = 2;
constexpr int kVectorFF = 0xFF;
constexpr size_t kZ80Size = 0x10000;
constexpr size_t kCartRamSize = 0x8000;
// The first 1 KB is read from a copy in z80_ and not from a paged bank, so the stub stays in place
// whichever bank slot 0 shows.
constexpr size_t kStubSize = 0x400;

// Ports of the stub's request protocol.
constexpr uint8_t kPortFmDetect = 0xF2;
constexpr uint8_t kPortIdle = 0xF4;
constexpr uint8_t kPortCode = 0xF5;
constexpr uint8_t kPortStatus = 0xF6;
constexpr uint8_t kPortCodeHigh = 0xF7;

// The first SG-1000 game: a 48-byte patch at 0x3FD0 holds its two routines.
// Its bytes belong to the cartridge's row; without them the row only names
// the routines (the patch length 0).
const SmsTitleEntry kSg1000Titles[] = {
    {0xC5A67B95, 1, 0, 0xF380, 0x3FD0, 0x3FD8, {0, 0xFF, 0xFF}, -1, 0, nullptr},
    {},
};
// These two tables hold just their end row, so no Master System or Game Gear cartridge is
// recognised until SetTitles supplies a table.
const SmsTitleEntry kMasterSystemTitles[] = {{}};
const SmsTitleEntry kGameGearTitles[] = {{}};

// A row is a CRC and two offset and value pairs. An offset of 0 means no change, so the row here
// alters the one byte at 0x594D.
const SmsRomFix kRomFixes[] = {
    {0x5CBD1163, 0x594D, 0xC9, 0, 0},
    {},
};

// The built-in tables are kept apart from the current ones so that SetTitles can restore them.
// Both arrays are indexed by variant, like the names and chip types below.
const SmsTitleEntry* const kBuiltIn[3] = {kSg1000Titles, kMasterSystemTitles, kGameGearTitles};
const SmsTitleEntry* g_titles[3] = {kSg1000Titles, kMasterSystemTitles, kGameGearTitles};

constexpr const char* kBoardTitles[3] = {"SG-1000", "MASTER SYSTEM", "GAME GEAR"};
constexpr const char* kPsgNames[3] = {"SN76489A", "SEGA PSG", "SEGA PSG"};
constexpr int kPsgTypes[3] = {ssSN76496::kSN76489A, ssSN76496::kSegaPsgMasterSystem, ssSN76496::kSegaPsgGameGear};

}  // namespace

SS_BOARD_FACTORY_INDEXED(SMSDriver, kTag, kSubtypes, kRecords, 0);

// The table is used in place, not copied, so it must outlive its use here and end with a row whose
// CRC is 0. A null pointer restores the built-in table.
void SMSDriver::SetTitles(int variant, const SmsTitleEntry* titles) {
  if (variant < 0 || variant > 2) return;
  g_titles[variant] = titles ? titles : kBuiltIn[variant];
}

// The first matching row wins. A CRC of 0 ends the table, so a cartridge with that CRC, such as an
// empty file, is never found.
const SmsTitleEntry* SMSDriver::FindTitle(int variant, uint32_t crc) {
  if (variant < 0 || variant > 2) return nullptr;
  for (const SmsTitleEntry* t = g_titles[variant]; t->crc != 0; ++t)
    if (t->crc == crc) return t;
  return nullptr;
}

const SmsRomFix* SMSDriver::FindFix(uint32_t crc) {
  for (const SmsRomFix* f = kRomFixes; f->crc != 0; ++f)
    if (f->crc == crc) return f;
  return nullptr;
}

// The base class gets a clock of 0 because the rate is known only once Open has chosen NTSC or
// PAL; Update uses clock_ instead.
SMSDriver::SMSDriver(int variant)
    : ssBoardDriver(0.0),
      variant_(variant),
      z80_(new uint8_t[kZ80Size]()),
      cart_ram_(new uint8_t[kCartRamSize]()),
      open_bus_(new uint8_t[kBank]),
      sink_(new uint8_t[kBank]()) {
  // Open bus reads as 0xFF. It is a separate buffer from sink_, so that writes dropped on ROM
  // cannot change what an empty slot shows.
  std::memset(open_bus_.get(), 0xFF, kBank);
  timer_ = Own(new ssTimer(kFrameTimer));
  dump_ = Own(new ssMemoryDump(512));
}

SMSDriver::~SMSDriver() {
  if (s98_) s98_->Close();
}

// Fails with an error set when the archive cannot be opened, an item is absent or too large, or
// there is no "code" item. With several code items, the last one becomes the cartridge and its
// CRC.
bool SMSDriver::LoadCartridge(ssIfDriverConfig* config) {
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  const std::string list = entry ? entry->archive : std::string();
  ssUnZip zip;
  if (!entry || !zip.Open(list)) {
    SetError(kErrorArchiveOpen, list);
    return false;
  }
  for (const ssRomEntry& item : entry->roms) {
    if (item.type != "code") continue;
    const int32_t size = zip.GetFileSize(item.file, item.crc32);
    if (size < 0) {
      SetError(kErrorArchiveNotFound, item.file);
      zip.Close();
      return false;
    }
    // The mappers reach 128 banks; a larger file is no cartridge of these
    // consoles.
    if (static_cast<size_t>(size) > kMaxCartridge) {
      SetError(kErrorUnsupported, list);
      zip.Close();
      return false;
    }
    // Each item makes a fresh image: nothing of an earlier one remains.
    bank_count_ = (static_cast<size_t>(size) + kBank - 1) / kBank;
    // The image is rounded up to whole 16 KB banks and its tail stays zero: a file of 0x8001 bytes
    // makes 3 banks. Bank16 can therefore hand out any bank below bank_count_ without running past
    // the end.
    cartridge_.reset(new uint8_t[bank_count_ * kBank + 1]());
    const int32_t got = zip.ReadFile(item.file, cartridge_.get(), bank_count_ * kBank, 0, item.crc32);
    if (got < 0) {
      SetError(kErrorArchiveNotFound, item.file);
      zip.Close();
      return false;
    }
    // The CRC covers the bytes read and not the padding. It is taken before Open patches the
    // image, so title and fix rows are matched against the cartridge as loaded.
    crc_ = static_cast<uint32_t>(crc32(0L, cartridge_.get(), static_cast<uInt>(got)));
  }
  zip.Close();
  if (!cartridge_) {  // no code item: nothing to identify
    SetError(kErrorUnsupported, list);
    return false;
  }
  return true;
}

bool SMSDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssSettings& settings = task.GetSettings();
  ssBoardDescribe(task.GetDriverInfo(), kBoardTitles[variant_], driver_cpu::kZ80, driver_cpu::kNone, kPsgNames[variant_]);
  if (!LoadCartridge(config)) return false;
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  const std::string list = entry ? entry->archive : std::string();
  const SmsTitleEntry* title = FindTitle(variant_, crc_);
  if (!title) {
    SetError(kErrorText, ssBoardUnsupportedCartridge(config, "code", crc_));
    return false;
  }
  // The row is copied, so a later SetTitles does not alter the settings of an open driver.
  title_ = *title;
  const size_t image_size = bank_count_ * kBank;
  // A negative offset or a null patch means nothing to apply. A patch that would run over the end
  // of the image is cut to the room left.
  if (title_.patch_offset >= 0 && title_.patch && static_cast<size_t>(title_.patch_offset) < image_size) {
    const size_t room = image_size - static_cast<size_t>(title_.patch_offset);
    std::memcpy(cartridge_.get() + title_.patch_offset, title_.patch,
                title_.patch_length < room ? title_.patch_length : room);
  }
  recognised_ = true;
  // Fixes come after the title's patch and so win where both touch the same byte.
  if (const SmsRomFix* fix = FindFix(crc_)) {
    if (fix->offset1 > 0 && static_cast<size_t>(fix->offset1) < image_size)
      cartridge_[static_cast<size_t>(fix->offset1)] = static_cast<uint8_t>(fix->value1);
    if (fix->offset2 > 0 && static_cast<size_t>(fix->offset2) < image_size)
      cartridge_[static_cast<size_t>(fix->offset2)] = static_cast<uint8_t>(fix->value2);
  }
  // The copy is made after patch and fixes so that it carries them, and before InstallStub, which
  // overwrites a few parts of it.
  std::memcpy(z80_.get(), cartridge_.get(), image_size < kStubSize ? image_size : kStubSize);

  const int opll_mix = ssBoardOptionOr(config, "opll_mix", 656);
  const int dcsg_mix = ssBoardOptionOr(config, "dcsg_mix", 144);
  const int disable_fm = ssBoardOptionOr(config, "disable_fm", 0);
  // 0 auto, 1 NTSC, 2 PAL: anything else is brought into that range, and said.
  const int clock_type =
      static_cast<int>(ssBoundOption("clock_type", ssBoardOptionOr(config, "clock_type", 0), 0, 2));
  stop_code_ = ssBoardOptionOr(config, "stop", -1);
  const bool use_fm = (title_.flags & kFlagFm) && disable_fm == 0;
  // An explicit clock_type wins. On auto, a title that uses FM runs as NTSC even if its row says
  // otherwise; without FM the row decides.
  const bool ntsc = clock_type == 1 || (clock_type != 2 && (use_fm || title_.ntsc != 0));
  clock_ = ntsc ? kNtscClock : kPalClock;

  cpu_.Init(&z80_info, &SMSDriver::AcknowledgeIrq);
  // BuildMap reads the title's flags, so title_ must be set by now.
  BuildMap();
  opened_ = true;

  if (!psg_) psg_ = Own(new ssSN76496(kPsgTypes[variant_]));
  // fm_ stays null on the other consoles, for titles without the FM flag and when disable_fm is
  // set. The port handlers test that pointer to decide whether the FM ports exist.
  if (variant_ == kMasterSystem && use_fm && !fm_) {
    fm_ = Own(ssYM2413::Create(SS_ENGINE_SETTING, task.GetChipSettings()));
    if (ssDriverInfo* info = task.GetDriverInfo()) info->AddChipName("YM2413");
    task.StartChip(fm_, opll_mix, static_cast<uint32_t>(clock_), false);
    fm_detect_ = 0;
  }
  task.StartChip(psg_, dcsg_mix, static_cast<uint32_t>(clock_));

  if (settings.s98enable) {
    s98_ = Own(new S98Writer(kS98Tick, 1, ntsc ? 120 : 100));
    // The PSG must be added first: PortWrite logs it under number 0 and the FM chip, as the second
    // device, under 2.
    s98_->AddDevice(S98Writer::kSN76489, clock_, 0, 0);
    if (fm_) s98_->AddDevice(S98Writer::kYM2413, clock_, 0, 0);
    s98_->Open(list);
  }
  dump_->SetMemory(z80_.get() + 0xC000, 512);
  task.AddChip(dump_);

  playing_ = false;
  // The slots start with banks 0, 1 and 2. These writes also create the first mapping of the three
  // slots, which BuildMap leaves without ROM above the first 1 KB.
  WriteSegaMapper(0xFFFD, 0);
  WriteSegaMapper(0xFFFE, 1);
  WriteSegaMapper(0xFFFF, 2);
  // The row's own banks follow, with 0xFF meaning keep the default. With {0, 0xFF, 0xFF} only slot
  // 0 is written again and slots 1 and 2 stay at 1 and 2.
  for (int i = 0; i < 3; ++i)
    if (title_.banks[i] != 0xFF) WriteSegaMapper(static_cast<uint16_t>(0xFFFD + i), title_.banks[i]);
  InstallStub();

  cpu_.Reset();
  // The registers are set after the reset so that it cannot undo them. The stub never loads SP
  // itself, yet the first interrupt already pushes onto the stack.
  cpu_set_int(&z80_info, CPU_INFO_REGISTER + Z80_PC, 0x0000);
  cpu_set_int(&z80_info, CPU_INFO_REGISTER + Z80_SP, title_.stack);
  ssBoardArmTimer(*timer_, ntsc ? kNtscFrame : kPalFrame);
  return true;
}

// Later entries lie over earlier ones, so the order matters: writes to 0x0000 to 0xBFFF first go
// to the sink, and the bank registers and extra RAM are then laid over it where the title has
// them.
void SMSDriver::BuildMap() {
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, kStubSize - 1, z80_.get());
  cpumem_map_write(0x0000, 0xBFFF, sink_.get());  // ROM: writes land in a sink
  cpumem_map_code_ram(0xC000, 0xDFFF, z80_.get() + 0xC000);
  cpumem_map_fetch(0xE000, 0xFFFF, z80_.get() + 0xC000);  // the RAM mirror
  // Data accesses to the RAM mirror go through handlers because its last four addresses are the
  // mapper registers. Code fetches read the RAM directly.
  cpumem_install_read(0xE000, 0xFFFF, &SMSDriver::ReadMapperHandler);
  cpumem_install_write(0xE000, 0xFFFF, &SMSDriver::WriteMapperHandler);
  if (title_.flags & kFlagBankMapper) {
    cpumem_install_write(0x0000, 0x00FF, &SMSDriver::WriteBankHandler);
    cpumem_install_write(0xA000, 0xA0FF, &SMSDriver::WriteBankHandler);
  }
  if (title_.flags & kFlagExtRam) {
    cpumem_map_ram(0x2000, 0x3FFF, z80_.get() + 0x2000);
  }
  cpumem_finish_map();
  cpumem_set_port_read(&SMSDriver::PortReadHandler);
  cpumem_set_port_write(&SMSDriver::PortWriteHandler);
}

// Must run after Open has copied the cartridge's first 1 KB, which would otherwise cover the stub.
// The title's init and update addresses are built into the code, so a change of title needs a new
// stub.
void SMSDriver::InstallStub() {
  // 0x0000: IM 1 / EI / idle: IN A,(0F4h) / JR idle.
  const uint8_t reset[] = {0xED, 0x56, 0xFB, 0xDB, kPortIdle, 0x18, 0xFC};
  std::memcpy(z80_.get(), reset, sizeof reset);
  // 0x0038: PUSH AF / DI / IN A,(0F6h) / CP 0FFh / JP Z,0046h /
  // IN A,(0F5h) / CALL init / 0x0046: CALL update / EI / POP AF / RETI.
  const uint8_t frame[] = {0xF5, 0xF3, 0xDB, kPortStatus, 0xFE, 0xFF, 0xCA, 0x46, 0x00, 0xDB, kPortCode,
                           0xCD, static_cast<uint8_t>(title_.init), static_cast<uint8_t>(title_.init >> 8),
                           0xCD, static_cast<uint8_t>(title_.update), static_cast<uint8_t>(title_.update >> 8),
                           0xFB, 0xF1, 0xED, 0x4D};
  // The routine fills 0x0038 to 0x004C. Its jump to 0x0046 is absolute and must land on the second
  // CALL, so adding a byte before that point means changing the target. Addresses are stored low
  // byte first: 0x3FD0 becomes D0 3F.
  std::memcpy(z80_.get() + 0x38, frame, sizeof frame);
  // 0x0066 is the Z80's NMI entry, so an NMI returns at once.
  z80_[0x66] = 0xED;  // RETN
  z80_[0x67] = 0x45;
}

const uint8_t* SMSDriver::Bank16(unsigned bank, unsigned fallback) const {
  // A bank past the end falls back to the slot's own bank. On a cartridge of 2 banks, asking for
  // bank 5 shows bank 1 in slot 1 but open bus in slot 2, whose own bank 2 does not exist either.
  if (bank < bank_count_) return cartridge_.get() + bank * kBank;
  // A slot whose own bank lies past a short cartridge shows open bus.
  if (fallback < bank_count_) return cartridge_.get() + fallback * kBank;
  return open_bus_.get();
}

void SMSDriver::ShowSlot(uint16_t start, uint16_t end, const uint8_t* memory) {
  cpumem_map_rom(start, end, memory);
}

// Works out what an address holds from the mapper state without going through the Z80's memory
// map. A change to the layout in BuildMap or WriteSegaMapper has to be repeated here. Address
// 0x5123, for instance, is slot 1 at offset 0x1123.
uint8_t SMSDriver::Peek(uint16_t address) const {
  if (address >= 0xE000) return ReadMapper(address);
  if (address < kStubSize) return z80_[address];
  if ((title_.flags & kFlagExtRam) && address >= 0x2000 && address < 0x4000) return z80_[address];
  if (address >= 0xC000) return z80_[address];
  const unsigned slot = address / kBank;
  const size_t offset = address % kBank;
  if (slot == 1 && (title_.flags & kFlagSlot1Ram)) return z80_[address];
  // Bit 3 of the control register puts cartridge RAM in slot 2, and bit 2 chooses its upper 16 KB.
  if (slot == 2 && (control_ & 0x08)) return cart_ram_[((control_ & 0x04) ? kBank : 0) + offset];
  return Bank16(slot_[slot], slot)[offset];
}

// Expects an address from 0xE000 up. Bank registers read back as stored, without bit 7: after
// writing 0x82, the program reads 0x02. Lower addresses read the RAM 0x2000 below.
uint8_t SMSDriver::ReadMapper(uint16_t address) const {
  if (address == 0xFFFC) return control_;
  if (address >= 0xFFFD) return slot_[address - 0xFFFD];
  return z80_[address - 0x2000];
}

// Receives every data write from 0xE000 up, not just those to the registers. The byte is stored
// both at its address and in the real RAM 0x2000 below, so a write to 0xFFFE also changes 0xDFFE,
// which keeps the mirror true.
void SMSDriver::WriteSegaMapper(uint16_t address, uint8_t data) {
  z80_[address] = data;
  if (address >= 0xE000) z80_[address - 0x2000] = data;
  switch (address) {
    case 0xFFFC:
      control_ = data;
      if (data & 0x08) {
        uint8_t* ram = cart_ram_.get() + ((data & 0x04) ? kBank : 0);
        ShowSlot(0x8000, 0xBFFF, ram);
        cpumem_map_write(0x8000, 0xBFFF, ram);
      } else {
        // Turning cartridge RAM off brings back the bank last chosen for slot 2 and sends writes
        // to the sink again, so they no longer reach the RAM.
        ShowSlot(0x8000, 0xBFFF, Bank16(slot_[2], 2));
        cpumem_map_write(0x8000, 0xBFFF, sink_.get());
      }
      break;
    case 0xFFFD:
      slot_[0] = data & 0x7F;
      // Slot 0 begins above the stub's 1 KB, so the same distance is skipped in the bank to keep
      // its bytes at their proper addresses.
      ShowSlot(kStubSize, 0x3FFF, Bank16(slot_[0], 0) + kStubSize);
      // The slot just shown covers 0x2000 to 0x3FFF, so reads there must be pointed back at the
      // extra RAM.
      if (title_.flags & kFlagExtRam) cpumem_map_read(0x2000, 0x3FFF, z80_.get() + 0x2000);
      break;
    case 0xFFFE:
      slot_[1] = data & 0x7F;
      // With this flag the bank number is remembered but the slot goes on showing RAM.
      if (title_.flags & kFlagSlot1Ram) {
        ShowSlot(0x4000, 0x7FFF, z80_.get() + 0x4000);
        cpumem_map_write(0x4000, 0x7FFF, z80_.get() + 0x4000);
      } else {
        ShowSlot(0x4000, 0x7FFF, Bank16(slot_[1], 1));
      }
      break;
    case 0xFFFF: {
      slot_[2] = data & 0x7F;
      const uint8_t* bank = Bank16(slot_[2], 2);
      ShowSlot(0x8000, 0xBFFF, bank);
      // Writes reach the image only when the bank is one of its own.
      if ((title_.flags & kFlagSlot2Writable) && bank != open_bus_.get())
        cpumem_map_write(0x8000, 0xBFFF, const_cast<uint8_t*>(bank));
      // Mapping the slot writable also covers 0xA000 to 0xA0FF, so the handler for the bank
      // register there has to be installed again.
      if (title_.flags & kFlagBankMapper) cpumem_install_write(0xA000, 0xA0FF, &SMSDriver::WriteBankHandler);
      break;
    }
    default:
      break;
  }
}

// Registers 0 to 3 each page 8 KB and 0xA000 pages 16 KB. Value 5 written to 0x0001 shows image
// offset 5 * 0x2000 = 0xA000 at 0xA000. A value past the end falls back to the image offset equal
// to the window's address, or to open bus if the cartridge is shorter than that. Other addresses
// in the handler's range do nothing.
void SMSDriver::WriteBankMapper(uint16_t address, uint8_t data) {
  constexpr size_t k8 = 0x2000;
  const size_t banks8 = bank_count_ * 2;
  auto bank8 = [&](size_t own) -> const uint8_t* {
    if (data < banks8) return cartridge_.get() + data * k8;
    if (own < bank_count_ * kBank) return cartridge_.get() + own;
    return open_bus_.get();
  };
  switch (address) {
    case 0x0000: ShowSlot(0x8000, 0x9FFF, bank8(0x8000)); break;
    case 0x0001: ShowSlot(0xA000, 0xBFFF, bank8(0xA000)); break;
    case 0x0002: ShowSlot(0x4000, 0x5FFF, bank8(0x4000)); break;
    case 0x0003: ShowSlot(0x6000, 0x7FFF, bank8(0x6000)); break;
    case 0xA000: ShowSlot(0x8000, 0xBFFF, Bank16(data, 2)); break;
    default: break;
  }
}

uint8_t SMSDriver::PortRead(uint8_t port) {
  switch (port) {
    case kPortFmDetect: return fm_ ? fm_detect_ : 0xFF;
    // The idle loop reads this port on every turn, so ending the slice here saves running the
    // empty loop for the rest of the time.
    case kPortIdle: cpu_.EndSlice(); return 0xFF;
    // Taking the code sets the status to 0xFF, which makes the stub skip init on later frames. One
    // Play therefore causes one init call.
    case kPortCode: status_ = 0xFF; return code_low_;
    case kPortStatus: return status_;
    case kPortCodeHigh: return code_high_;
    default: return 0xFF;
  }
}

void SMSDriver::PortWrite(uint8_t port, uint8_t data) {
  if (port >= 0x40 && port <= 0x7F) {
    psg_->Write(data);
    if (s98_) {
      // The log holds the PSG as two registers: 0 for a normal data byte and 1 for the stereo byte
      // of port 0x06.
      s98_->Write(0, 0, 0);
      s98_->Write(0, 1, data);
    }
  } else if (port == 0x06) {
    psg_->WriteStereo(data);
    if (s98_) {
      s98_->Write(0, 0, 1);
      s98_->Write(0, 1, data);
    }
  } else if ((port == 0xF0 || port == 0xF1) && fm_) {
    fm_->Write(port, data);
    if (s98_) s98_->Write(2, port & 1, data);
  } else if (port == kPortFmDetect && fm_) {
    fm_detect_ = data;
  }
}

void SMSDriver::Update(double step_seconds, double) {
  // Until Open has accepted a title there is no program to run and no clock to run it at.
  if (!recognised_) return;
  cpu_.RunForRounded(step_seconds, clock_);
}

void SMSDriver::OnTimer(int id) {
  // Outside playback the interrupt is withheld, which leaves the stub in its idle loop and the
  // game's routines uncalled.
  if (id == kFrameTimer && playing_) cpu_.PulseLine(0);
}

// Nothing runs here: status 0 tells the stub at its next frame interrupt that a code waits. Code
// 0x123 is split into 0x23 on port 0xF5 and 0x01 on port 0xF7, and the stub itself reads only the
// low part. Another Play before that frame replaces the code.
bool SMSDriver::Play(int code) {
  status_ = 0;
  code_low_ = static_cast<uint8_t>(code);
  code_high_ = static_cast<uint8_t>(code >> 8);
  if (s98_ && code != stop_code_) s98_->Start();
  playing_ = true;
  return true;
}

void SMSDriver::Silence() {
  static constexpr uint8_t kVolumesOff[] = {0x9F, 0xBF, 0xDF, 0xFF};
  if (psg_)
    for (uint8_t v : kVolumesOff) psg_->Write(v);
  if (fm_) {
    // The mute mask is saved around the reset so that channels muted by the user stay muted.
    const uint64_t mask = fm_->GetMuteMask();
    fm_->CallReset();
    fm_->SetMuteMask(mask);
  }
}

// A stop code is played like any other, with frame interrupts left on so that the program can act
// on it. Since it equals stop_code_, Play does not start the log that was just closed. With -1
// there is no such code, so the interrupts are cut and the chips silenced directly.
bool SMSDriver::Stop() {
  if (s98_) s98_->Close();
  if (stop_code_ != -1) return Play(stop_code_);
  playing_ = false;
  Silence();
  return true;
}

uint32_t SMSDriver::ReadMapperHandler(uint32_t address) {
  return instance_ ? instance_->ReadMapper(static_cast<uint16_t>(address)) : 0xFF;
}

void SMSDriver::WriteMapperHandler(uint32_t address, uint32_t value) {
  if (instance_) instance_->WriteSegaMapper(static_cast<uint16_t>(address), static_cast<uint8_t>(value));
}

void SMSDriver::WriteBankHandler(uint32_t address, uint32_t value) {
  if (instance_) instance_->WriteBankMapper(static_cast<uint16_t>(address), static_cast<uint8_t>(value));
}

uint8_t SMSDriver::PortReadHandler(uint16_t port) {
  return instance_ ? instance_->PortRead(static_cast<uint8_t>(port)) : 0xFF;
}

void SMSDriver::PortWriteHandler(uint16_t port, uint8_t value) {
  if (instance_) instance_->PortWrite(static_cast<uint8_t>(port), value);
}

int SMSDriver::AcknowledgeIrq(int line) {
  // The stub selects IM 1, so the Z80 enters at 0x0038 whatever vector is returned here.
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, kVectorFF) : kVectorFF;
}
