/*
 * Carries requests both ways between a player and the program running in the emulated machine.
 * Play and Stop empty the request queue and post commands; when the hook address is reached, the
 * mailbox is read, song slots are copied if a start asks for them, and the program's interrupt is
 * raised. In the other direction the program fills byte registers through the ports, and its write
 * to register 0 runs a copy or bank command at once. Configure has to come before slots and
 * strings are filled, because it allocates both and discards their earlier contents.
 */
#include "drivers/pcmachines/host_port_protocol.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/s98_writer.h"
#include "drivers/base/board_driver.h"
#include "machines/dos/dos_layer.h"
#include "machines/hosts/pch.h"
#include "titles/driver_config.h"

namespace {

constexpr char kIdentity[4] = {'M', 'I', 'R', 'L'};
// Bit 0 of the four slot commands is the bank number (32 and 48 use bank 0, 33 and 49 bank 1);
// RunCommand relies on it through code & 1.
enum : uint8_t {
  kIdentify = 0,
  kSetBank = 16,
  kGetBank = 17,
  kCopyString = 24,
  kCopySlot = 32,
  kCopySlot2 = 33,
  kCopyPart = 48,
  kCopyPart2 = 49,
};

uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

uint32_t HostPortProtocol::LinearAddress(int32_t addressing, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  if (addressing == 0) return v & 0xFFFFF;
  // For example 0x12340010 gives 0x1234 x 16 + 0x10 = 0x12350. The unsigned cast above keeps
  // segments from 0x8000 up, which arrive as negative values, from being sign-extended by the
  // shift.
  return (v >> 16) * 16 + (v & 0xFFFF);
}

bool HostPortProtocol::Configure(ssIfDriverConfig* config, std::string& error) {
  function_vector_ = ssBoardOptionOr(config, "funcvect", 127);
  addressing_ = ssBoardOptionOr(config, "addressing", 0);
  const int32_t dataaddr = ssBoardOptionOr(config, "dataaddr", 0), filesize = ssBoardOptionOr(config, "filesize", 4096);
  const int32_t data2addr = ssBoardOptionOr(config, "data2addr", 0), file2size = ssBoardOptionOr(config, "file2size", 4096);
  const int32_t datamax = ssBoardOptionOr(config, "datamax", 32), strlistmax = ssBoardOptionOr(config, "strlistmax", 0);
  if (filesize < 0 || file2size < 0 || datamax < 0 || strlistmax < 0) {
    error = "Invalid option: negative filesize, file2size, datamax or strlistmax";
    return false;
  }
  // Checking the larger size covers both banks with one 64-bit product. The limit holds for each
  // bank: 65536 x 1024 is exactly 64 MiB and passes, 65536 x 1025 fails.
  const uint64_t largest = std::max(filesize, file2size);
  if (largest * static_cast<uint64_t>(datamax) > kMaxBankBytes) {
    error = "Invalid option: " + std::string(file2size > filesize ? "file2size" : "filesize") + " x datamax is too large";
    return false;
  }
  if (strlistmax > kMaxStrings) {
    error = "Invalid option: strlistmax is too large";
    return false;
  }
  slot_count_ = static_cast<uint32_t>(datamax);
  banks_[0].load_address = LinearAddress(addressing_, dataaddr);
  banks_[1].load_address = LinearAddress(addressing_, data2addr);
  banks_[0].slot_size = static_cast<uint32_t>(filesize);
  banks_[1].slot_size = static_cast<uint32_t>(file2size);
  // With no slots both arrays stay null; with a slot size of 0 there are flags but no data.
  // MarkSlot and CopySlot test for both cases. The arrays start zeroed, so no slot counts as
  // loaded.
  for (Bank& b : banks_) {
    b.loaded.reset();
    b.data.reset();
    if (slot_count_ == 0) continue;
    b.loaded.reset(new uint8_t[slot_count_]());
    if (b.slot_size != 0) b.data.reset(new uint8_t[size_t(b.slot_size) * slot_count_]());
  }
  strings_.clear();
  strings_.resize(static_cast<size_t>(strlistmax));
  return true;
}

uint8_t* HostPortProtocol::MarkSlot(int bank, uint32_t slot) {
  Bank& b = banks_[bank & 1];
  if (slot >= slot_count_ || !b.loaded) return nullptr;
  // The flag is set before the caller fills the storage, so the slot counts as loaded whatever is
  // written there afterwards. The caller may write at most slot_size bytes.
  b.loaded[slot] = 1;
  return b.data ? b.data.get() + size_t(slot) * b.slot_size : nullptr;
}

void HostPortProtocol::SetString(uint32_t index, const std::string& text) {
  if (index < strings_.size()) strings_[index] = std::make_unique<std::string>(text);
}

void HostPortProtocol::WritePort(PCH& machine, uint32_t port, uint8_t value) {
  if ((port & 0x0F) != 0) {
    registers_[port & 0x0F] = value;
    return;
  }
  // Failure is assumed until RunCommand succeeds. Parameters must already be in the other
  // registers, and the command code itself is not kept.
  registers_[0] = 0xFF;
  if (RunCommand(machine, value)) registers_[0] = 0x00;
}

bool HostPortProtocol::RunCommand(PCH& machine, uint8_t code) {
  switch (code) {
    case kIdentify: std::memcpy(registers_ + 2, kIdentity, 4); return true;
    case kSetBank:
      if (registers_[2] >= 2) return false;
      banks_[registers_[2]].load_address = Target();
      return true;
    case kGetBank: {
      if (registers_[2] >= 2) return false;
      const uint32_t a = banks_[registers_[2]].load_address;
      // The address comes back normalised, with an offset of 0 to 15: a bank set as 1234:0010 is
      // linear 0x12350 and reads back as 1235:0000.
      registers_[4] = static_cast<uint8_t>(a & 0x0F);
      registers_[5] = 0;
      registers_[6] = static_cast<uint8_t>(a >> 4);
      registers_[7] = static_cast<uint8_t>(a >> 12);
      return true;
    }
    case kCopyString: {
      const uint32_t index = Pair(2);
      if (index >= strings_.size() || !strings_[index]) return false;
      const std::string& s = *strings_[index];
      const uint32_t target = Target();
      // Running to i == size writes the closing zero, so "AB" takes three bytes and an empty text
      // one.
      for (size_t i = 0; i <= s.size(); ++i) machine.Write8(target + static_cast<uint32_t>(i), i < s.size() ? s[i] : 0);
      return true;
    }
    case kCopySlot:
    case kCopySlot2: return CopySlot(machine, code & 1, Pair(2), Target(), 0, kWhole) > 0;
    case kCopyPart:
    case kCopyPart2: {
      // The block holds the destination offset (bytes 0-1) and segment (2-3), then the start
      // within the slot (4-7) and the length (8-11). Bytes 00 01 00 20 give 2000:0100, linear
      // 0x20100.
      uint8_t block[12];
      const uint32_t at = Target();
      for (uint32_t i = 0; i < 12; ++i) block[i] = machine.Read8(at + i);
      const uint32_t destination = static_cast<uint32_t>(block[2] | block[3] << 8) * 16 + (block[0] | block[1] << 8);
      return CopySlot(machine, code & 1, Pair(2), destination, le32(block + 4), le32(block + 8)) > 0;
    }
    default: return false;
  }
}

uint32_t HostPortProtocol::CopySlot(PCH& machine, int bank, uint32_t slot, uint32_t destination, uint32_t offset,
                                    uint32_t length) {
  if (bank < 0 || bank >= 2 || slot >= slot_count_) return 0;
  const Bank& b = banks_[bank];
  const uint32_t size = b.slot_size;
  if (!b.loaded || !b.loaded[slot] || !b.data) return 0;
  // The offset is limited first so that size - offset cannot wrap. In a slot of 4096, offset 4000
  // with length 200 copies 96 bytes, and offset 5000 copies none; kWhole shrinks to the slot size.
  offset = std::min(offset, size);
  length = std::min(length, size - offset);
  if (length) machine.WriteBlock(destination, b.data.get() + size_t(slot) * size + offset, length);
  return length;
}

void HostPortProtocol::RaiseProgramInterrupt(PCH& machine) { machine.Core().interrupt(function_vector_ & 0xFF); }

bool HostPortProtocol::OnRequestHook(PCH& machine, uint32_t address) {
  if (address != kRequestHook) return false;
  const PCHRequestMailbox& m = machine.Mailbox();
  switch (m.command) {
    case RequestSelect:
    case RequestStop: RaiseProgramInterrupt(machine); return true;
    case RequestStart: {
      const uint32_t slot = m.parameter & 0xFFFF;
      uint32_t n = 0;
      // One copied bank is enough to enter the program. If neither bank has an address and a
      // loaded slot, the interrupt is not raised.
      for (int bank = 0; bank < 2; ++bank)
        if (banks_[bank].load_address != 0) n += CopySlot(machine, bank, slot, banks_[bank].load_address, 0, kWhole);
      if (n == 0) return false;
      RaiseProgramInterrupt(machine);
      return true;
    }
    default: return false;
  }
}

void HostPortProtocol::QueuePlay(PCH& machine, int code) {
  machine.ClearRequests();
  machine.Request(RequestSelect, code);
  machine.Request(RequestStart, code);
}

void HostPortProtocol::QueueStop(PCH& machine) {
  machine.ClearRequests();
  machine.Request(RequestStop, 0);
}

bool HostPortProtocol::OnDosRequestHook(PCH& machine, DosLayer& dos, uint32_t address) {
  if (address != kRequestHook) return false;
  const PCHRequestMailbox& m = machine.Mailbox();
  switch (m.command) {
    // The text has to be in place before the interrupt, since the program may read its input as
    // soon as it is entered.
    case RequestSelect: dos.SetConsoleInput(m.parameter & 0xFFFF); [[fallthrough]];
    case RequestStop: RaiseProgramInterrupt(machine); return true;
    default: return false;
  }
}

void HostPortProtocol::QueueDosPlay(PCH& machine, int code) {
  machine.ClearRequests();
  machine.Request(RequestSelect, code);
}

void HostPortProtocol::StartSong(PCH& machine, int code) {
  if (machine.S98()) machine.S98()->Start();
  QueuePlay(machine, code);
}

void HostPortProtocol::StartDosSong(PCH& machine, int code) {
  if (machine.S98()) machine.S98()->Start();
  QueueDosPlay(machine, code);
}

void HostPortProtocol::StopSong(PCH& machine) {
  if (machine.S98()) machine.S98()->Close();
  QueueStop(machine);
}
