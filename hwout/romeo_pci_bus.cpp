// ROMEO register access: the OPM's FIFO and busy flag, the OPNA's busy flag
// and the minimum intervals between OPNA accesses.
#include "hwout/hw_clock.h"
#include "hwout/romeo_pci.h"
#include "hwout/scheduled_stream.h"
#include "platform/message_box.h"

namespace {

constexpr uint8_t kBusy = 0x80;
constexpr uint32_t kFifoCountMask = 0x1FF;

}  // namespace

// Offset of each port's register; -1 for ports the card does not have. The
// SSG ports reach the YM2608's first part.
int ssRomeoAccessPCI::PortOffset(int port) {
  switch (port) {
    case SS_PORT_OPM_ADDRESS: return 0x00;
    case SS_PORT_OPM_DATA: return 0x04;
    case SS_PORT_OPM_CONTROL: return 0x1C;
    case SS_PORT_OPNA_ADDRESS1: case SS_PORT_SSG_ADDRESS: return 0x100;
    case SS_PORT_OPNA_DATA1: case SS_PORT_SSG_DATA: return 0x104;
    case SS_PORT_OPNA_ADDRESS2: return 0x108;
    case SS_PORT_OPNA_DATA2: return 0x10C;
    case SS_PORT_OPNA_CONTROL: return 0x11C;
    case SS_PORT_OPM_FIFO: return 0x10;
    case SS_PORT_CARD_WORD: return 0x18;
    default: return -1;
  }
}

bool ssRomeoAccessPCI::IsLongPort(int port) {
  return port == SS_PORT_OPM_CONTROL || port == SS_PORT_OPNA_CONTROL || port == SS_PORT_OPM_FIFO ||
         port == SS_PORT_CARD_WORD;
}

uint8_t ssRomeoAccessPCI::ReadByte(int port) { return pci_.mem_read_char(register_base_ + uint32_t(PortOffset(port))); }
uint32_t ssRomeoAccessPCI::ReadLong(int port) { return pci_.mem_read_long(register_base_ + uint32_t(PortOffset(port))); }
void ssRomeoAccessPCI::WriteByte(int port, uint8_t value) {
  pci_.mem_write_char(register_base_ + uint32_t(PortOffset(port)), value);
}
void ssRomeoAccessPCI::WriteLong(int port, uint32_t value) {
  pci_.mem_write_long(register_base_ + uint32_t(PortOffset(port)), value);
}

// The card stopped answering: it counts as gone, so that nothing waits on it
// again (the sender, and with it the player's exit, would hang otherwise).
void ssRomeoAccessPCI::CardGone(const char* what) {
  plat::debug_printf("ROMEO: %s does not answer, card disabled\n", what);
  present_ = 0;
  opm_present_ = 0;
}

bool ssRomeoAccessPCI::WaitReady(int status_port) {
  const uint64_t start = clock_.Counter();
  const uint64_t limit = clock_.CounterFrequency() * kBusyTimeoutMs / 1000;
  while (ReadByte(status_port) & kBusy) {
    if (clock_.Counter() - start > limit) {
      CardGone(status_port == SS_PORT_OPM_DATA ? "YM2151" : "YM2608");
      return false;
    }
    clock_.Yield();
  }
  return true;
}

// The FIFO counter moves once the card has passed the previous byte on.
bool ssRomeoAccessPCI::WaitOpmFifo() {
  const uint64_t start = clock_.Counter();
  const uint64_t limit = clock_.CounterFrequency() * kBusyTimeoutMs / 1000;
  for (;;) {
    const int32_t count = int32_t(ReadLong(SS_PORT_OPM_FIFO) & kFifoCountMask);
    if (count != last_opm_counter_) {
      last_opm_counter_ = count;
      return true;
    }
    if (clock_.Counter() - start > limit) {
      CardGone("YM2151 FIFO");
      return false;
    }
    clock_.Yield();
  }
}

void ssRomeoAccessPCI::WaitDeadline() {
  if (!wait_pending_) return;
  while (clock_.Counter() < deadline_) clock_.Yield();
  wait_pending_ = false;
}

void ssRomeoAccessPCI::SetWait(int cycles) {
  if (cycles <= 0) return;
  deadline_ = clock_.Counter() + ticks_per_4096_cycles_ * uint64_t(cycles) / 4096;
  wait_pending_ = true;
}

// YM2608 access intervals in master-clock cycles: 17 after an address
// write; after a data write 576 for the ADPCM-B control (0x10), 83 for the
// rhythm and FM registers, 47 for the F-numbers and algorithm registers.
// The prescaler/SSG area, the mode registers and the ADPCM-B block of the
// second part need none.
int ssRomeoAccessPCI::OpnaWaitCycles(int reg, bool data_write) {
  struct Span {
    int first, last, address, data;
  };
  static constexpr Span kSpans[] = {
      {0x010, 0x010, 17, 576}, {0x011, 0x01D, 17, 83}, {0x021, 0x09E, 17, 83}, {0x09F, 0x09F, 17, 0},
      {0x0A0, 0x0B6, 17, 47},  {0x121, 0x12F, 0, 83},  {0x130, 0x19E, 17, 83}, {0x19F, 0x19F, 17, 0},
      {0x1A0, 0x1B6, 17, 47},
  };
  for (const Span& s : kSpans)
    if (reg >= s.first && reg <= s.last) return data_write ? s.data : s.address;
  return 0;
}

uint32_t ssRomeoAccessPCI::Read(int port) {
  if (!present_ || PortOffset(port) < 0) return 0;
  return IsLongPort(port) ? ReadLong(port) : ReadByte(port);
}

void ssRomeoAccessPCI::Write(int port_code, uint32_t value) {
  if (!present_) return;
  const int port = port_code & 0xFF;
  switch (port) {
    case SS_PORT_OPM_ADDRESS:
      if (opm_present_ && WaitOpmFifo() && WaitReady(SS_PORT_OPM_DATA)) WriteByte(port, uint8_t(value));
      return;
    case SS_PORT_OPM_DATA:
      if (opm_present_ && WaitReady(SS_PORT_OPM_DATA)) WriteByte(port, uint8_t(value));
      return;
    case SS_PORT_OPM_CONTROL:
    case SS_PORT_OPNA_CONTROL:
    case SS_PORT_OPM_FIFO:
    case SS_PORT_CARD_WORD:
      WriteLong(port, value);
      return;
    case SS_PORT_OPNA_ADDRESS1:
    case SS_PORT_SSG_ADDRESS:
    case SS_PORT_OPNA_DATA1:
    case SS_PORT_SSG_DATA:
    case SS_PORT_OPNA_ADDRESS2:
    case SS_PORT_OPNA_DATA2: {
      const int part = (port == SS_PORT_OPNA_ADDRESS2 || port == SS_PORT_OPNA_DATA2) ? 1 : 0;
      const bool data = port == SS_PORT_OPNA_DATA1 || port == SS_PORT_SSG_DATA || port == SS_PORT_OPNA_DATA2;
      WaitDeadline();
      if (!WaitReady(SS_PORT_OPNA_ADDRESS1)) return;
      WriteByte(port, uint8_t(value));
      if (!data) opna_address_[part] = int(value & 0xFF);
      SetWait(OpnaWaitCycles(opna_address_[part] + part * 256, data));
      return;
    }
    default: return;
  }
}
