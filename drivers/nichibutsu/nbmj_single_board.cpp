/*
 * Provides the loading, patching, interrupt and request handling that a derived board builds on.
 * The board loads its image, places its stub and addresses in it and then starts the Z80 with its
 * own map and port handlers. Play and Stop post a flag and a code in the port shadow, which the
 * program polls. Ports and timers that are not handled here pass to the board's chip hooks.
 */
#include "drivers/nichibutsu/nbmj_single_board.h"

#include <zlib.h>

#include <cstring>
#include <iterator>

#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"

NbmjSingleBoard::NbmjSingleBoard(double cpu_clock) : ssBoardDriver(cpu_clock), irq_timer_(Own(new ssTimer(kIrqTimerId))) {}


bool NbmjSingleBoard::LoadProgram(ssIfDriverConfig* config, size_t checksum_bytes) {
  const ssBoardRegion regions[] = {{"code", program_, sizeof(program_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kQuiet)) return false;
  if (checksum_bytes > sizeof(program_)) checksum_bytes = sizeof(program_);
  // Taken from the image as loaded, so bytes placed later do not alter the checksum.
  checksum_ = static_cast<uint32_t>(crc32(0L, program_, static_cast<uInt>(checksum_bytes)));
  return true;
}

// The acknowledge clears line 0 and answers 0xFF (RST 38h under IM 1).
void NbmjSingleBoard::StartCpu(const Range* program, size_t program_ranges, Range ram,
                               uint8_t (*port_read)(uint16_t), void (*port_write)(uint16_t, uint8_t)) {
  cpu_.Init(&z80_info, &z80_irq_ack_clear);
  cpumem_set_bus16_be();
  for (size_t i = 0; i < program_ranges; ++i) {
    // The image offset equals the Z80 address, so Place and the map agree without translation.
    cpumem_map_rom(program[i].first, program[i].last, program_ + program[i].first);
  }
  cpumem_map_code_ram(ram.first, ram.last, ram_ + ram.first);
  cpumem_finish_map();
  cpumem_set_port_read(port_read);
  cpumem_set_port_write(port_write);
  opened_ = true;
}

void NbmjSingleBoard::Place(uint16_t address, const uint8_t* bytes, size_t count) {
  // Bytes past the end are dropped: four bytes at 0xFFFE leave room for two.
  const size_t room = sizeof(program_) - address;
  std::memcpy(program_ + address, bytes, count < room ? count : room);
}

void NbmjSingleBoard::PlaceWord(uint16_t address, uint16_t value) {
  // Low byte first, as the Z80 reads words: 0x1234 is stored as 34 12.
  const uint8_t bytes[] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  Place(address, bytes, sizeof(bytes));
}

void NbmjSingleBoard::OnTimer(int id) {
  if (id == kIrqTimerId) {
    cpu_.SetLine(0, CPU_LINE_ASSERT);  // the acknowledge clears it
  } else {
    OnChipTimer(id);
  }
}

bool NbmjSingleBoard::Play(int code) {
  // There is one request slot, so a new Play or Stop replaces one not yet taken.
  ports_[kFlagPort] = kPlayFlag;
  ports_[kCodePort] = static_cast<uint8_t>(code & 0xFF);
  return true;
}

bool NbmjSingleBoard::Stop() {
  ports_[kFlagPort] = kStopFlag;
  ports_[kCodePort] = 0;
  return true;
}

// The stub's wait on the flag ends the execute call: the program goes on at
// the next Update.
uint8_t NbmjSingleBoard::ReadPort(uint16_t port) {
  const uint8_t p = port & 0xFF;
  switch (p) {
    case kFlagPort:
      cpu_.EndSlice();
      return ports_[kFlagPort];
    case kCodePort:
      return ports_[kCodePort];
    default:
      return ReadChip(p);
  }
}

// The stub's OUT (0F0h),A clears the flag.
void NbmjSingleBoard::WritePort(uint16_t port, uint8_t value) {
  const uint8_t p = port & 0xFF;
  // Writes to the request ports reach WriteChip too, while reads of them never reach ReadChip.
  ports_[p] = value;
  WriteChip(p, value);
}
