/*
 * Runs the H8/3002 sound program against a C352, shared RAM and a set of port latches. Open loads
 * program and samples, builds the variant's memory map, resets the MCU and then starts the chip.
 * From there the MCU core calls the static bus and port handlers, which reach the driver through
 * instance_ and sort each address into chip window, on-chip RAM or registers. Play and Stop do not
 * touch the chip: they leave bytes in shared_ for the MCU program to find.
 */
#include "drivers/namco/h8c352_driver.h"

#include <iterator>
#include <utility>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/h8/h8.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/c352.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "namco";
// Index 0 here, in kTitles and in kTimerLine belongs to variant 1 (kSystem12), since variant_ - 1
// picks the entry; keep the three in the same order.
constexpr const char* kSubtypes[] = {"system12", "nd1"};
constexpr const char* kTitles[] = {"NAMCO SYSTEM12", "NAMCO ND-1"};

constexpr int kPcmMix = NamcoC352Board::kPcmMix;

#define NAMCO_H8_RECORD(subtype, title)                                       \
  {kTag,                                                                      \
   subtype,                                                                   \
   {title},                                                                   \
   {{"code", "program code"}, {"pcm", "PCM data for C352"}},                  \
   {{"pcm_mix", kPcmMix, "C352 mixing level"},                                \
    {"pcm_size", NamcoH8C352Driver::kDefaultPcmSize, "C352 PCM data size"}}}

const ssDriverTypeRecord kRecords[] = {
    NAMCO_H8_RECORD("system12", "NAMCO SYSTEM-12"),
    NAMCO_H8_RECORD("nd1", "NAMCO ND-1"),
    {},
};
#undef NAMCO_H8_RECORD

// The timer's line: the core takes only IRQ0-IRQ5, so this has no effect.
constexpr int kTimerLine[] = {13, 17};
constexpr int kTimerLineState = 3;

constexpr uint8_t kPort6Start = 0x50;

// Both ends count as inside, so a word at the last address would run one byte past the RAM; the
// word handlers therefore also ask for a < H8_ONCHIP_RAM_END.
bool InOnChipRam(uint32_t a) { return a >= H8_ONCHIP_RAM_START && a <= H8_ONCHIP_RAM_END; }
bool InRegisters(uint32_t a) { return a >= H8_REGISTERS_START && a <= H8_REGISTERS_END; }
// System 12's unused I/O words next to the chip window.
bool InQuietIo(uint32_t a) { return (a >= 0x300000 && a <= 0x300003) || (a >= 0x300010 && a <= 0x300031); }

}  // namespace

SS_BOARD_FACTORY_INDEXED(NamcoH8C352Driver, kTag, kSubtypes, kRecords, 1);

NamcoH8C352Driver::NamcoH8C352Driver(int variant)
    : NamcoC352Board(variant, Clock(variant), kTimerId), chip_base_(ChipBase(variant)) {}

// The regions point into pcm_, so it is allocated first. The program must be loaded, byte-swapped
// and mapped before Reset, because the H8 takes its start address from the vector at address 0.
bool NamcoH8C352Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), kTitles[variant_ - 1], driver_cpu::kH8_3002, driver_cpu::kNone, "C352");
  if (!AllocatePcm(config, kDefaultPcmSize)) return false;

  const ssBoardRegion regions[] = {
      {"code", code_.get(), kCodeSize, false},
      {"pcm", pcm_.get(), size_t(pcm_size_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  // System 12's program is kept with its words low byte first.
  if (variant_ == kSystem12)
    for (int i = 0; i < kCodeSize; i += 2) std::swap(code_[i], code_[i + 1]);

  StartMcu(&h8_3002_info);
  BuildMap();
  if (variant_ == kSystem12) ports_[6] = kPort6Start;
  cpu_.Reset();

  // Half the MCU clock: 8467125 Hz on System 12, 8192000 Hz on ND-1.
  StartC352(config, uint32_t(clock_ / 2));
  return true;
}

// System 12 has its chip at 0x280000, below the io range, so it needs a handler range of its own;
// on ND-1 the io range starts at the chip window and covers both.
void NamcoH8C352Driver::BuildMap() {
  cpumem_set_bus20_be();
  cpumem_map_rom(0x000000, 0x07FFFF, code_.get());
  const uint32_t shared = SharedBase(variant_);
  cpumem_map_ram(shared, shared + kSharedSize - 1, shared_);
  if (variant_ == kSystem12) {
    cpumem_install_read(0x280000, 0x3FFFFF, &NamcoH8C352Driver::WordRead);
    cpumem_install_write(0x280000, 0x3FFFFF, &NamcoH8C352Driver::WordWrite);
  }
  const uint32_t io = variant_ == kSystem12 ? 0xFF0000 : 0xA00000;
  cpumem_install_read8(io, 0xFFFFFF, &NamcoH8C352Driver::ByteRead);
  cpumem_install_write8(io, 0xFFFFFF, &NamcoH8C352Driver::ByteWrite);
  cpumem_install_read16(io, 0xFFFFFF, &NamcoH8C352Driver::WordRead);
  cpumem_install_write16(io, 0xFFFFFF, &NamcoH8C352Driver::WordWrite);
  cpumem_finish_map();
  cpumem_set_port_read(&NamcoH8C352Driver::PortRead);
  cpumem_set_port_write(&NamcoH8C352Driver::PortWrite);
}

void NamcoH8C352Driver::OnTimer(int id) {
  if (id != kTimerId) return;
  cpu_.SetLine(kTimerLine[variant_ - 1], kTimerLineState);
}

bool NamcoH8C352Driver::Play(int code) {
  // The high byte goes first, with bit 6 set to mark a request: code 0x0123 is stored as 0x41,
  // 0x23.
  shared_[kRequestAt] = static_cast<uint8_t>((code >> 8) | 0x40);
  shared_[kRequestAt + 1] = static_cast<uint8_t>(code);
  return true;
}

bool NamcoH8C352Driver::Stop() {
  shared_[kStopAt] = 0x5A;
  return true;
}

uint32_t NamcoH8C352Driver::ByteRead(uint32_t address) {
  NamcoH8C352Driver* d = instance_;
  if (!d) return 0xFF;
  const uint32_t a = address & 0xFFFFFF;
  // The chip's registers are 16 bits wide, so the byte offset is halved: 0xA00006 on ND-1 is
  // register 3.
  if (d->InChip(a)) return d->c352_ ? d->c352_->Read((a - d->chip_base_) >> 1) : 0;
  if (InOnChipRam(a)) return d->onchip_ram_[a - H8_ONCHIP_RAM_START];
  if (InRegisters(a)) return h8_register_r(a);
  return 0xFF;
}

uint32_t NamcoH8C352Driver::WordRead(uint32_t address) {
  NamcoH8C352Driver* d = instance_;
  if (!d) return 0xFF;
  const uint32_t a = address & 0xFFFFFF;
  if (d->InChip(a)) return d->c352_ ? d->c352_->Read((a - d->chip_base_) >> 1) : 0;
  if (d->variant_ == kSystem12 && InQuietIo(a)) return 0;
  if (InOnChipRam(a) && a < H8_ONCHIP_RAM_END) {
    const uint8_t* p = d->onchip_ram_ + (a - H8_ONCHIP_RAM_START);
    // Words are big-endian on the H8: bytes 0x12, 0x34 read as 0x1234, and WordWrite stores them
    // the same way round.
    return uint32_t(p[0] << 8 | p[1]);
  }
  if (InRegisters(a)) return h8_itu_r((a - H8_REGISTERS_START) >> 1, 0);
  return 0xFF;
}

void NamcoH8C352Driver::ByteWrite(uint32_t address, uint32_t value) {
  NamcoH8C352Driver* d = instance_;
  if (!d) return;
  const uint32_t a = address & 0xFFFFFF;
  if (d->InChip(a)) return;  // ND-1: the chip takes words only
  if (InOnChipRam(a)) {
    d->onchip_ram_[a - H8_ONCHIP_RAM_START] = static_cast<uint8_t>(value);
  } else if (InRegisters(a)) {
    h8_register_w(a, value & 0xFF);
  }
}

void NamcoH8C352Driver::WordWrite(uint32_t address, uint32_t value) {
  NamcoH8C352Driver* d = instance_;
  if (!d) return;
  const uint32_t a = address & 0xFFFFFF;
  if (d->InChip(a)) {
    if (d->c352_) d->c352_->Write((a - d->chip_base_) >> 1, static_cast<uint16_t>(value));
  } else if (InOnChipRam(a) && a < H8_ONCHIP_RAM_END) {
    uint8_t* p = d->onchip_ram_ + (a - H8_ONCHIP_RAM_START);
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value);
  } else if (InRegisters(a)) {
    h8_itu_w((a - H8_REGISTERS_START) >> 1, value & 0xFFFF, 0);
  }
}

// Port 3 reads 2 whatever was written to it. Port 6 flips bit 7 of its latch on each read, so a
// polling program sees both levels: from System 12's start value 0x50 the reads give 0xD0, 0x50,
// 0xD0. Other ports return the last value written.
uint8_t NamcoH8C352Driver::PortRead(uint16_t port) {
  NamcoH8C352Driver* d = instance_;
  if (!d) return 0;
  const int p = port & 0x1FF;
  if (p == 3) return 2;
  if (p == 6) d->ports_[6] ^= 0x80;
  return d->ports_[p];
}

void NamcoH8C352Driver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->ports_[port & 0x1FF] = value;
}
