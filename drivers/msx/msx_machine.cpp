// The machine side of MsxDriver: the small BIOS, the primary slot register,
// the BIOS slot-call trap and the I/O ports.
#include <array>
#include <cstring>

#include "core/s98_writer.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/msx/msx_driver.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/dac.h"
#include "sound/fm/y8950.h"
#include "sound/fm/ym2413.h"
#include "sound/fm/ymf278b.h"

namespace {

struct BiosBytes {
  uint16_t address;
  uint8_t length;
  uint8_t bytes[36];
};

// Every entry that is not listed stays RET (page 0 of RAM starts as 0xC9).
constexpr BiosBytes kBiosEntries[] = {
    {0x0006, 2, {0x98, 0x98}},                   // VDP read and write ports
    {0x000C, 3, {0xCD, 0x63, 0x02}},             // RDSLT: the trap
    {0x0014, 3, {0xCD, 0x63, 0x02}},             // WRSLT
    {0x0020, 3, {0xC3, 0x4C, 0x02}},             // DCOMPR
    {0x0024, 3, {0xCD, 0x63, 0x02}},             // ENASLT
    {0x002D, 3, {0x01, 0x00, 0x00}},             // version byte 1 (an MSX2), two zero bytes
    {0x0038, 3, {0xC3, 0x00, 0x02}},             // interrupt entry
    {0x0090, 9, {0xC3, 0x21, 0x02, 0xC3, 0x3D, 0x02, 0xC3, 0x47, 0x02}},  // GICINI, WRTPSG, RDPSG
    {0x00D5, 6, {0xC3, 0x52, 0x02, 0xC3, 0x52, 0x02}},                    // GTSTCK, GTTRIG
    {0x0135, 9, {0xC3, 0x54, 0x02, 0xC3, 0x5D, 0x02, 0xC3, 0x60, 0x02}},  // CHGSND, RSLREG, WSLREG
    {0x0141, 3, {0xC3, 0x52, 0x02}},                                      // SNSMAT
    {0xF341, 4, {0x03, 0x03, 0x03, 0x03}},                                // RAMAD0-3: RAM in slot 3
    {0xFCC1, 8, {0x80, 0, 0, 0, 0, 0, 0, 0}},                            // EXPTBL: slot 0 expanded; SLTTBL
    {0xFD9A, 1, {0xC9}},                                                  // H.KEYI
    {0xFD9F, 1, {0xC9}},                                                  // H.TIMI
};

// The routines from 0x0200.
constexpr uint8_t kBiosRoutines[] = {
    // 0200 interrupt: save HL DE BC AF, the alternate set, IY, IX; CALL H.TIMI;
    // restore; EI; RET
    0xE5, 0xD5, 0xC5, 0xF5, 0xD9, 0x08, 0xE5, 0xD5, 0xC5, 0xF5, 0xFD, 0xE5, 0xDD, 0xE5, 0xCD, 0x9F, 0xFD,
    0xDD, 0xE1, 0xFD, 0xE1, 0xF1, 0xC1, 0xD1, 0xE1, 0x08, 0xD9, 0xF1, 0xC1, 0xD1, 0xE1, 0xFB, 0xC9,
    // 0221 GICINI: PSG registers 8, 9, 10 := 0, register 7 := 0xB8
    0xF5, 0xD5, 0x1E, 0x00, 0x3E, 0x08, 0xCD, 0x3D, 0x02, 0x3C, 0xCD, 0x3D, 0x02, 0x3C, 0xCD, 0x3D, 0x02,
    0x3C, 0x1E, 0xB8, 0x3E, 0x07, 0xCD, 0x3D, 0x02, 0xD1, 0xF1, 0xC9,
    // 023D WRTPSG: DI; register A through 0xA0, E through 0xA1; EI
    0xF3, 0xD3, 0xA0, 0xF5, 0x7B, 0xD3, 0xA1, 0xFB, 0xF1, 0xC9,
    // 0247 RDPSG: register A; value from 0xA2
    0xD3, 0xA0, 0xDB, 0xA2, 0xC9,
    // 024C DCOMPR: compare HL with DE
    0x7C, 0x92, 0xC0, 0x7D, 0x93, 0xC9,
    // 0252 GTSTCK, GTTRIG, SNSMAT: 0
    0xAF, 0xC9,
    // 0254 CHGSND: port 0xAB := 0x0E when A = 0, else 0x0F
    0xB7, 0x3E, 0x0E, 0x28, 0x01, 0x3C, 0xD3, 0xAB, 0xC9,
    // 025D RSLREG, 0260 WSLREG
    0xDB, 0xA8, 0xC9, 0xD3, 0xA8, 0xC9,
    // 0263 the slot-call trap: DI; OUT (08h),A; RET
    0xF3, 0xD3, 0x08, 0xC9,
};
constexpr uint16_t kBiosRoutinesAt = 0x0200;
static_assert(sizeof(kBiosRoutines) == 103);

// Return addresses of the calls to the trap routine: which entry called it.
constexpr uint16_t kFromRdslt = 0x000F;
constexpr uint16_t kFromWrslt = 0x0017;
constexpr uint16_t kFromCalslt = 0x001F;
constexpr uint16_t kFromEnaslt = 0x0027;
constexpr uint16_t kFromCallf = 0x0033;

// The two bits of a slot register value that belong to `page`.
uint8_t WithPageField(uint8_t value, int page, int field) {
  const int shift = 2 * page;
  return static_cast<uint8_t>((value & ~(3 << shift)) | ((field & 3) << shift));
}

int Z80Register(int reg) { return static_cast<int>(cpu_get_int(&z80_info, CPU_INFO_REGISTER + reg)); }
void SetZ80Register(int reg, int value) { cpu_set_int(&z80_info, CPU_INFO_REGISTER + reg, value); }

}  // namespace

void MsxDriver::WriteBios() {
  uint8_t* ram = ram_.get();
  for (const BiosBytes& e : kBiosEntries) std::memcpy(ram + e.address, e.bytes, e.length);
  std::memcpy(ram + kBiosRoutinesAt, kBiosRoutines, sizeof(kBiosRoutines));
}

// ---- Slots ---------------------------------------------------------------------------

void MsxDriver::SelectPrimarySlots(uint8_t value) {
  for (int page = 0; page < 4; ++page) {
    const uint8_t slot = (value >> (2 * page)) & 3;
    // An empty slot leaves the page where it was.
    if (!primary_[slot] || slot_of_page_[page] == slot) continue;
    slot_of_page_[page] = slot;
    primary_[slot]->Map(page);
  }
}

void MsxDriver::SlotCallTrap() {
  if (!ram_slot_ || !primary_[0]) return;
  const uint16_t sp = static_cast<uint16_t>(Z80Register(Z80_SP));
  const int a = Z80Register(Z80_A);
  const uint16_t hl = static_cast<uint16_t>(Z80Register(Z80_HL));
  // The stack lies in the RAM of page 3.
  auto word_at = [this](uint16_t at) {
    return static_cast<uint16_t>(ram_slot_->Read(at) | ram_slot_->Read(static_cast<uint16_t>(at + 1)) << 8);
  };
  const int slot = a & 3;
  const int sub = (a >> 2) & 3;
  const int page = hl >> 14;
  switch (word_at(sp)) {
    case kFromRdslt:
      SetZ80Register(Z80_A, primary_[slot] ? primary_[slot]->ReadSub(sub, hl) : msx::kOpenBus);
      break;
    case kFromWrslt: {
      // The page shows the slot only for the write.
      SelectPrimarySlots(WithPageField(ports_[0xA8], page, slot));
      if (primary_[slot]) primary_[slot]->WriteSub(sub, hl, static_cast<uint8_t>(Z80Register(Z80_E)));
      SelectPrimarySlots(ports_[0xA8]);
      break;
    }
    case kFromCalslt: break;
    case kFromEnaslt:
      if (page == 0) break;
      if (slot == 0) {
        const uint8_t subs = static_cast<uint8_t>(~primary_[0]->Read(ExpSlot::kSubSlotRegister));
        primary_[0]->Write(ExpSlot::kSubSlotRegister, WithPageField(subs, page, sub));
      }
      ports_[0xA8] = WithPageField(ports_[0xA8], page, slot);
      SelectPrimarySlots(ports_[0xA8]);
      break;
    case kFromCallf: {
      // The caller's three inline bytes (slot and address) are skipped.
      const uint16_t at = static_cast<uint16_t>(sp + 2);
      const uint16_t ret = word_at(at);
      for (int i = 0; i < 3; ++i) ReadMemory(static_cast<uint16_t>(ret + i));
      const uint16_t next = static_cast<uint16_t>(ret + 3);
      ram_slot_->Write(at, static_cast<uint8_t>(next));
      ram_slot_->Write(static_cast<uint16_t>(at + 1), static_cast<uint8_t>(next >> 8));
      break;
    }
    default: return;  // not from a BIOS entry: SP stays
  }
  // The routine's RET returns straight to the entry's caller.
  SetZ80Register(Z80_SP, static_cast<uint16_t>(sp + 2));
}

// ---- Ports ----------------------------------------------------------------------------

uint8_t MsxDriver::ReadChipPresence() const {
  return static_cast<uint8_t>((opll_ ? 1 : 0) | (msx_audio_ ? 2 : 0) | (scc1_ ? 4 : 0) | (scc2_ ? 8 : 0));
}

void MsxDriver::CopyBgm(uint8_t number) {
  if (number >= mdata_num_ || !bgm_present_[number]) return;
  if (mdata_addr_ < msx::kRamSize) {
    const uint32_t room = msx::kRamSize - mdata_addr_;
    const uint32_t length = mdata_size_ < room ? mdata_size_ : room;
    std::memcpy(ram_.get() + mdata_addr_, bgm_.get() + size_t(number) * mfile_size_, length);
  }
  ports_[0x02] = 0;
}

void MsxDriver::CopyVoice(uint8_t number) {
  if (number >= vdata_num_ || !voice_present_[number]) return;
  // 16-bit address and size: always inside the 256 KB.
  std::memcpy(ram_.get() + vdata_addr_, voice_.get() + size_t(number) * vfile_size_, vdata_size_);
}

namespace {

// What answers at each I/O port (its low 8 bits).
enum class Device : uint8_t {
  kLatch,       // the port latch alone
  kCommand,     // 0x02
  kBgm,         // 0x03
  kVoice,       // 0x04
  kChips,       // 0x07
  kTrap,        // 0x08
  kPsg2,        // 0x10-0x12
  kOpll,        // 0x7C-0x7D
  kOpl4Wave,    // 0x7E-0x7F
  kPsg,         // 0xA0-0xA7
  kSlotSelect,  // 0xA8
  kDacBit,      // 0xAA: PPI port C
  kPpiControl,  // 0xAB: PPI bit set/reset
  kMsxAudio,    // 0xC0-0xC1
  kOpl4Fm,      // 0xC4-0xC7
  kTimerLow,    // 0xE6
  kTimerHigh,   // 0xE7
  kMapper,      // 0xFC-0xFF: RAM page registers
};

constexpr std::array<Device, 256> kDevices = [] {
  std::array<Device, 256> d{};
  auto set = [&d](int first, int last, Device device) {
    for (int port = first; port <= last; ++port) d[port] = device;
  };
  set(0x02, 0x02, Device::kCommand);
  set(0x03, 0x03, Device::kBgm);
  set(0x04, 0x04, Device::kVoice);
  set(0x07, 0x07, Device::kChips);
  set(0x08, 0x08, Device::kTrap);
  set(0x10, 0x12, Device::kPsg2);
  set(0x7C, 0x7D, Device::kOpll);
  set(0x7E, 0x7F, Device::kOpl4Wave);
  set(0xA0, 0xA7, Device::kPsg);
  set(0xA8, 0xA8, Device::kSlotSelect);
  set(0xAA, 0xAA, Device::kDacBit);
  set(0xAB, 0xAB, Device::kPpiControl);
  set(0xC0, 0xC1, Device::kMsxAudio);
  set(0xC4, 0xC7, Device::kOpl4Fm);
  set(0xE6, 0xE6, Device::kTimerLow);
  set(0xE7, 0xE7, Device::kTimerHigh);
  set(0xFC, 0xFF, Device::kMapper);
  return d;
}();

}  // namespace

uint8_t MsxDriver::PortIn(uint8_t port) {
  switch (kDevices[port]) {
    case Device::kCommand:
      cpu_.EndSlice();  // a program waiting for a command costs little
      return ports_[port];
    case Device::kChips: return ReadChipPresence();
    case Device::kPsg2: return port == 0x12 && psg2_ ? psg2_->Read() : ports_[port];
    case Device::kOpl4Wave: return opl4_ ? opl4_->Read(4 + (port & 1)) : ports_[port];
    case Device::kPsg: return psg_ ? psg_->Read() : ports_[port];
    case Device::kMsxAudio: return msx_audio_ ? msx_audio_->Read(port) : ports_[port];
    case Device::kOpl4Fm: return opl4_ ? opl4_->Read(port & 3) : ports_[port];
    case Device::kTimerLow:
    case Device::kTimerHigh:
      timer_counter_ = static_cast<uint16_t>(timer_counter_ + 16);
      return static_cast<uint8_t>(kDevices[port] == Device::kTimerLow ? timer_counter_ : timer_counter_ >> 8);
    default: return ports_[port];
  }
}

void MsxDriver::PortOut(uint8_t port, uint8_t value) {
  switch (kDevices[port]) {
    case Device::kBgm:
      if (value == 0xFF)
        ports_[0x02] = 0;
      else
        CopyBgm(value);
      break;
    case Device::kVoice: CopyVoice(value); break;
    case Device::kTrap: SlotCallTrap(); break;
    case Device::kPsg2:
      if (psg2_ && port != 0x12) psg2_->Write(port, value);
      break;
    case Device::kOpll:
      if (opll_) opll_->Write(port, value);
      if (s98_ && s98_opll_ >= 0) s98_->Write(s98_opll_, port, value);
      break;
    case Device::kOpl4Wave:
      if (opl4_) opl4_->Write(4 + (port & 1), value);
      break;
    case Device::kPsg:
      if (psg_) psg_->Write(port, value);
      if (s98_ && s98_psg_ >= 0) s98_->Write(s98_psg_, port, value);
      break;
    case Device::kSlotSelect: SelectPrimarySlots(value); break;
    case Device::kDacBit:
      if (dac_) dac_->WriteBit(value & 0x80);
      break;
    case Device::kPpiControl:
      // Set/reset of port C bit 7: the 1-bit sound.
      if ((value & 0x0E) == 0x0E && dac_) dac_->WriteBit(value & 1);
      break;
    case Device::kMsxAudio:
      if (msx_audio_) msx_audio_->Write(port, value);
      break;
    case Device::kOpl4Fm:
      if (opl4_) opl4_->Write(port & 3, value);
      break;
    case Device::kMapper: {
      const int page = port - 0xFC;
      if (!ram_slot_) break;
      ram_slot_->SetPageRegister(page, value);
      // Fetches follow only where the page shows the RAM.
      if (slot_of_page_[page] == 3) ram_slot_->Map(page);
      break;
    }
    default: break;
  }
  ports_[port] = value;
}
