// DMA channel 3 of the X68000's controller and the MSM6258V it feeds: the
// program's register writes, the chain modes and the block end.
#include <algorithm>

#include "drivers/sharp/x68k_driver.h"
#include "sound/chips/msm6258.h"

namespace {
// Completions that start a block from inside a block start (empty blocks);
// a chain of empty entries that loops is cut here.
constexpr int kNestedStarts = 64;
constexpr uint8_t kCommandStart = 0x88;
constexpr uint32_t kDmaEndVector = 0x1A8;  // vector 0x6A
}  // namespace

uint32_t X68kDriver::ReadDma(uint32_t address) {
  X68kDriver* d = instance_;
  if (!d) return 0;
  const DmaChannel& c = d->dma_;
  switch (address & 0xFFFFFF) {
    case 0xE840C0: return c.status;
    case 0xE840C5: return c.operation;
    case 0xE840C7: return c.control & 0xE8;
    case 0xE840CC: return c.address >> 16;
    case 0xE840CE: return c.address & 0xFFFF;
    default: return 0;
  }
}

void X68kDriver::WriteDma(uint32_t address, uint32_t value) {
  if (X68kDriver* d = instance_) d->WriteDmaRegister(address & 0xFFFFFF, value);
}

void X68kDriver::WriteDmaRegister(uint32_t address, uint32_t value) {
  DmaChannel& c = dma_;
  switch (address) {
    case 0xE840C0:
      // A write of any value first keeps only status bits 0 and 3 and drops the rest. Without an
      // msm_ nothing else happens.
      c.status &= 0x09;
      if (!msm_) break;
      if ((value & 0xFF) == 0xFF) {
        msm_->WriteCommand(0);
        c.status &= uint8_t(~kDmaActive);
      } else {
        c.status |= kDmaActive;
      }
      break;
    case 0xE840C5: c.operation = uint16_t(value & 0xFF); break;
    case 0xE840C7: WriteDmaControl(uint8_t(value)); break;
    case 0xE840CA:
      c.length = uint16_t(value);
      PushDmaBlock();
      break;
    case 0xE840CC:
      // Writing the high word zeroes the low one, so the high word must come first: 0x0012 here
      // and 0x3456 at 0xE840CE give 0x00123456. The base registers below keep their other half and
      // take either order.
      c.address = (value & 0xFFFF) << 16;
      PushDmaBlock();
      break;
    case 0xE840CE:
      c.address = (c.address & 0xFFFF0000) | (value & 0xFFFF);
      PushDmaBlock();
      break;
    case 0xE840DA: c.count = int16_t(value); break;
    case 0xE840DC: c.base = (c.base & 0xFFFF) | (value & 0xFFFF) << 16; break;
    case 0xE840DE: c.base = (c.base & 0xFFFF0000) | (value & 0xFFFF); break;
    default: break;
  }
}

// The block the MSM6258V plays next: the memory address and transfer count,
// bounded by the image (an address outside it plays nothing).
void X68kDriver::PushDmaBlock() {
  if (!msm_) return;
  const uint32_t length = Reach(dma_.address, dma_.length);
  // At is asked for one byte because Reach has already cut the length. Asking for the whole block
  // would turn one that runs off the end into null instead of a shorter block.
  msm_->SetSampleAddress(At(dma_.address, 1));
  msm_->SetSampleLength(length);
}

// An entry is a big-endian long address and a word length, six bytes in all. Linked chains add a
// long at +6 that points to the next entry.
void X68kDriver::LoadDmaEntry(uint32_t entry) {
  dma_.address = ReadLong(entry);
  dma_.length = ReadWord(entry + 4);
  PushDmaBlock();
}

void X68kDriver::StartAdpcm() {
  if (!msm_) return;
  PushDmaBlock();
  msm_->WriteCommand(kCommandStart);
}

void X68kDriver::WriteDmaControl(uint8_t value) {
  DmaChannel& c = dma_;
  c.control = value;
  if (!msm_) return;
  const int chain = (c.operation >> 2) & 3;
  uint8_t command = value;
  if (command & kDmaStart) {
    if (c.status & kDmaActive) {
      c.status &= uint8_t(~kDmaActive);
      command &= uint8_t(~kDmaStart);
    } else {
      c.status |= kDmaActive;
      if (chain >= kChainArray && c.base) LoadDmaEntry(c.base);
    }
  }
  // Continue reaches the chip only while the channel is active and unchained. c.control keeps the
  // unmasked value, which OnDmaComplete tests later.
  if ((command & kDmaContinue) && (!(c.status & kDmaActive) || chain != 0)) command &= uint8_t(~kDmaContinue);
  if (command & kDmaAbort) {
    c.status &= uint8_t(~kDmaActive);
    c.status |= kDmaComplete;
  }
  PushDmaBlock();
  msm_->WriteCommand(command);
}

bool X68kDriver::OnDmaComplete() {
  auto guard = LockGuard();
  DmaChannel& c = dma_;
  c.status = uint8_t((c.status & ~kDmaActive) | kDmaComplete);
  const int chain = (c.operation >> 2) & 3;
  bool started = false;
  if (dma_depth_ < kNestedStarts) {
    ++dma_depth_;
    if (chain == kChainArray) {
      // WriteDmaControl has already loaded the first entry, so the count drops before the test: a
      // count of 3 plays the entries at base, base + 6 and base + 12, then ends.
      c.count = int16_t(c.count - 1);
      if (c.count > 0) {
        c.base += 6;
        LoadDmaEntry(c.base);
        started = true;
      }
    } else if (chain == kChainLinked) {
      const uint32_t next = ReadLong(c.base + 6);
      if (next) {
        c.base = next;
        LoadDmaEntry(c.base);
        started = true;
      }
    }
    if (!started && (c.control & kDmaContinue)) {
      // For continue, base and count hold the next block's address and length. The cast brings
      // back lengths above 32767, which count stores as negative.
      c.address = c.base;
      c.length = uint16_t(c.count);
      PushDmaBlock();
      started = true;
    }
    if (started) {
      c.status |= kDmaActive;
      msm_->WriteCommand(kCommandStart);
    }
    --dma_depth_;
  }
  // The interrupt is raised even when another block has started, but only if the program has
  // filled the vector at 0x1A8 (0x6A * 4). AcknowledgeIrq answers 0x6A for both levels.
  if (dmaint_ && (c.control & kDmaInterrupt) && ReadLong(kDmaEndVector)) PulseLine(mfp_ ? 3 : 7);
  return started;
}
