// SCSP core: register map, timers, interrupt line, MIDI FIFO and DMA.
#include <algorithm>
#include <iterator>

#include "classic/sound/scsp.h"
#include "cpu/env/cpumem.h"

namespace {

// Common registers, byte addresses.
enum : uint32_t {
  kCommonBase = 0x400,
  kDspRing = 0x402,       // 7-8 ring length code, 0-5 ring base
  kMidiIn = 0x404,        // FIFO byte at the read position
  kMidiOut = 0x406,       // loops back into instance 0's input FIFO
  kMonitor = 0x408,       // 11-15 monitored slot, read-back fields
  kDmaMemory = 0x412,     // memory address bits 1-15
  kDmaRegister = 0x414,   // 12-15 memory address bits 16-19, 1-11 register address
  kDmaControl = 0x416,    // 13 direction, 12 execute, 1-11 length
  kTimerA = 0x418,        // 8-10 prescale, 0-7 counter (also B at 0x41A, C at 0x41C)
  kTimerC = 0x41C,
  kIrqEnable = 0x41E,
  kIrqPending = 0x420,
  kIrqReset = 0x422,
  kIrqLevel0 = 0x424,     // level bit 0 of each source (bit 6 timer A, 7 timers B/C, 3 MIDI)
  kIrqLevel2 = 0x428,
  kMainEnable = 0x42A,
  kMainPending = 0x42C,
  kMainReset = 0x42E,
  kCommonEnd = 0x430,
  kStackBase = 0x600,
  kCoefficientBase = 0x700,
  kAddressBase = 0x780,
  kAddressMirror = 0x7C0,
  kProgramBase = 0x800,
  kProgramEnd = 0xC00,
  kProgramStart = 0xBF0,  // writing this program word starts the DSP
};

// The timer bits must stay adjacent and in this order: the code forms them as kPendingTimerA << t
// for timer t.
enum : uint16_t {
  kPendingMidi = 0x08,
  kPendingTimerA = 0x40,
  kPendingTimerB = 0x80,
  kPendingTimerC = 0x100,
  kDmaExecute = 0x1000,
  kDmaToMemory = 0x2000,
};

constexpr uint32_t kTimerRunning = 0xFF00;  // a counter above this has expired

// Takes a byte address from kCommonBase up to, not including, kCommonEnd; 0x420 is word 16. The
// reference lets callers update the register in place.
inline uint16_t& common(scsp_chip_state* chip, uint32_t address) {
  return chip->common[(address - kCommonBase) >> 1];
}

scsp_chip_state* instance(int i) {
  return static_cast<scsp_chip_state*>(chip_token(CHIP_TYPE_SCSP, i));
}

// A source's 3-bit level: bit n from interrupt-level register n.
int32_t source_level(scsp_chip_state* chip, int bit) {
  // With the source's bit set in the first and third level registers but not the second, the level
  // is 1 + 4 = 5.
  int32_t level = 0;
  for (int n = 0; n < 3; ++n)
    level |= ((common(chip, kIrqLevel0 + 2 * n) >> bit) & 1) << n;
  return level;
}

// Applies the key bits of all slots at once. A keyed slot starts only from the release state, so
// one that is still sounding is not restarted; a slot without its key bit goes into release.
void key_on_execute(scsp_chip_state* chip) {
  for (scsp_slot_state& slot : chip->slots) {
    if (scsp_field::key_on(slot)) {
      if (slot.eg.state == SCSP_RELEASE) scsp_key_on(chip, &slot);
    } else {
      slot.eg.state = SCSP_RELEASE;
      slot.regs[0] &= ~0x0800;
    }
  }
}

void write_slot(scsp_chip_state* chip, uint32_t address, uint16_t data) {
  scsp_slot_state& slot = chip->slots[address >> 5];
  const unsigned word = (address & 0x1F) >> 1;
  // The word is stored before the switch because the cases work from the slot, not from data.
  slot.regs[word] = data;
  switch (word) {
    case 0:
      // The execute bit in any one slot's word 0 acts on the whole chip, so several slots can be
      // prepared and started together. It is cleared afterwards and does not read back as set.
      if (data & 0x1000) {
        key_on_execute(chip);
        slot.regs[0] &= ~0x1000;
      }
      break;
    case 4:
      // These steps leave out the key rate scaling that scsp_key_on applies, so a write to a
      // sounding slot replaces the scaled steps until its next key on.
      slot.eg.attack_step = chip->attack_table[std::min(2u * scsp_field::attack_rate(slot), 63u)];
      slot.eg.decay1_step = chip->decay_table[2 * scsp_field::decay1_rate(slot)];
      slot.eg.decay2_step = chip->decay_table[2 * scsp_field::decay2_rate(slot)];
      break;
    case 5:
      slot.eg.release_step = chip->decay_table[2 * scsp_field::release_rate(slot)];
      // The register counts downwards from full level, the envelope upwards: a field of 0 becomes
      // 31, which a full level already meets, so the first decay ends on its first step.
      slot.eg.decay_level = 31 - int32_t(scsp_field::decay_level(slot));
      break;
    case 8: scsp_update_step(&slot); break;
    case 9: scsp_update_lfos(&slot); break;
    default: break;
  }
}

void write_common(scsp_chip_state* chip, uint32_t address, uint16_t data) {
  common(chip, address) = data;
  switch (address) {
    case kDspRing:
      chip->dsp.ring_base = data & 0x3F;
      // Code 2 gives 8192 << 2 = 32768 words. The DSP masks addresses with length - 1, so the
      // length has to remain a power of two.
      chip->dsp.ring_length = 8192u << ((data >> 7) & 3);
      return;
    case kMidiOut: scsp_midi_in(uint8_t(data)); return;
    // Just the slot number is kept; read_monitor works out the other fields at the time of the
    // read.
    case kMonitor: common(chip, address) = data & 0xF800; return;
    case kDmaMemory:
    case kDmaRegister:
    case kDmaControl: chip->dma.words[(address - kDmaMemory) >> 1] = data; return;
    default: break;
  }
  // The registers above work on any instance. Timers, interrupts and the main CPU registers act on
  // the master alone; elsewhere the write is merely stored.
  if (!chip->master) return;
  uint16_t& pending = common(chip, kIrqPending);
  switch (address) {
    case kTimerA:
    case kTimerA + 2:
    // The counter gets 8 fractional bits, so 0xF0 becomes 0xF000. Even 0xFF gives 0xFF00, which is
    // not yet expired, so a reload always sets the timer running again.
    case kTimerC: chip->timers.counter[(address - kTimerA) >> 1] = uint32_t(data & 0xFF) << 8; break;
    case kIrqEnable: scsp_check_interrupts(chip); break;
    case kIrqReset:
      // The line is updated before expired timers raise their bits again, so such a bit reaches
      // the line at the next check. Reloading the timer is what keeps its bit down.
      pending &= uint16_t(~data);
      scsp_check_interrupts(chip);
      // A timer that is still expired raises its bit again at once.
      for (int t = 0; t < 3; ++t)
        if (chip->timers.counter[t] > kTimerRunning) pending |= uint16_t(kPendingTimerA << t);
      break;
    case kIrqLevel0:
    case kIrqLevel0 + 2:
    case kIrqLevel2:
      // A level is spread over three registers, so a write to any of them recomputes all three
      // sources.
      chip->level_timer_a = source_level(chip, 6);
      chip->level_timer_bc = source_level(chip, 7);
      chip->level_midi = source_level(chip, 3);
      break;
    case kMainEnable: chip->main_enable = data; break;
    case kMainReset: chip->main_pending &= uint16_t(~data); break;
    default: break;
  }
}

uint16_t read_monitor(scsp_chip_state* chip) {
  const uint16_t word = common(chip, kMonitor);
  const scsp_slot_state& slot = chip->slots[word >> 11];
  // From the top: the slot number, bits 12-15 of the sample position, the envelope state, and the
  // attenuation, where a full envelope level reads as 0.
  return uint16_t((word & 0xF800) | (((slot.current >> 24) & 15) << 7) | ((slot.eg.state & 3) << 5) |
                  (31 - ((slot.eg.level >> 21) & 31)));
}

uint16_t read_midi(scsp_chip_state* chip) {
  uint16_t& word = common(chip, kMidiIn);
  scsp_midi_fifo& fifo = chip->midi;
  word = uint16_t((word & 0xFF00) | fifo.data[fifo.read_position]);
  // Reading drops the line; scsp_check_interrupts raises the source again while bytes remain. On
  // an empty FIFO the read position stays put.
  if (chip->irq) chip->irq(0);
  if (fifo.read_position != fifo.write_position) ++fifo.read_position;
  return word;
}

// Sound RAM is at 0 and the registers at 0x100000 on the bus the DMA uses.
void run_dma(scsp_chip_state* chip) {
  scsp_dma& dma = chip->dma;
  const uint16_t control = dma.words[2];
  // The addresses are copied to locals because the transfer can write the DMA registers and change
  // the decoded values midway.
  uint32_t memory = dma.memory_address;
  uint32_t reg = dma.register_address;
  const uint32_t words = dma.length / 2;
  dma.busy = 1;
  if (control & kDmaToMemory) {
    for (uint32_t n = 0; n < words; ++n) {
      cpumem_write16(memory, cpumem_read16(SCSP_DMA_REGISTERS + reg));
      memory = (memory + 2) & 0xFFFFF;
      reg = (reg + 2) & 0xFFF;
    }
  } else {
    // The copy may pass over the DMA registers themselves: they come back
    // as they were.
    std::copy(std::begin(dma.words), std::end(dma.words), std::begin(dma.saved));
    // This snapshot is taken with busy set, so restoring it keeps the flag up until the line that
    // clears it.
    const scsp_dma saved = dma;
    for (uint32_t n = 0; n < words; ++n) {
      cpumem_write16(SCSP_DMA_REGISTERS + reg, cpumem_read16(memory));
      memory = (memory + 2) & 0xFFFFF;
      reg = (reg + 2) & 0xFFF;
    }
    dma = saved;
  }
  dma.busy = 0;
  // The control word exists twice, in the DMA state that reads use and in the common registers, so
  // the execute bit is cleared in both.
  dma.words[2] &= uint16_t(~kDmaExecute);
  common(chip, kDmaControl) &= uint16_t(~kDmaExecute);
}

void write_dma_register(scsp_chip_state* chip, uint32_t address, uint16_t data) {
  scsp_dma& dma = chip->dma;
  switch (address) {
    case kDmaMemory:
    case kDmaRegister:
      // Both words contribute to the memory address, so either write rebuilds it: 0x1234 and
      // 0x3400 give memory 0x31234 and register 0x400.
      dma.memory_address = (uint32_t(dma.words[1] >> 12) << 16) | (dma.words[0] & 0xFFFE);
      if (address == kDmaRegister) dma.register_address = dma.words[1] & 0xFFE;
      break;
    case kDmaControl:
      // The length is an even byte count of at most 4094, or 2047 words. With 0 nothing is copied,
      // but the execute bit is still cleared.
      dma.length = dma.words[2] & 0xFFE;
      // A transfer that writes the control word starts no second one.
      if ((data & kDmaExecute) && !dma.busy) run_dma(chip);
      break;
    default: break;
  }
}

void write_masked(scsp_chip_state* chip, uint32_t offset, uint16_t data, uint16_t mask) {
  const uint32_t address = 2 * offset;
  const uint16_t current = scsp_reg_read(chip, address);
  // Set mask bits keep the current value: 0x12AB with data 0x0034 and mask 0xFF00 becomes 0x1234.
  const uint16_t value = uint16_t((mask & current) | (data & ~mask));
  scsp_reg_write(chip, address, value);
  // This must follow the register write, which stores the words that the DMA decoding reads.
  if (chip->master) write_dma_register(chip, address, value);
}

}  // namespace

uint16_t scsp_reg_read(scsp_chip_state* chip, uint32_t address) {
  address &= ~1u;
  // A slot takes 32 bytes, so 0x24 is word 2 of slot 1.
  if (address < kCommonBase) return chip->slots[address >> 5].regs[(address & 0x1F) >> 1];
  if (address < kCommonEnd) {
    switch (address) {
      case kMidiIn: return read_midi(chip);
      case kMonitor: return read_monitor(chip);
      case kDmaMemory:
      case kDmaRegister:
      case kDmaControl: return chip->dma.words[(address - kDmaMemory) >> 1];
      case kMainEnable: return chip->main_enable;
      case kMainPending: return chip->main_pending;
      default: return common(chip, address);
    }
  }
  if (address >= kStackBase && address < kCoefficientBase)
    return uint16_t(chip->stack[(address - kStackBase) >> 1]);
  return 0;
}

void scsp_reg_write(scsp_chip_state* chip, uint32_t address, uint16_t data) {
  address &= ~1u;
  if (address < kCommonBase) {
    write_slot(chip, address, data);
  } else if (address < kCommonEnd) {
    write_common(chip, address, data);
  } else if (address >= kStackBase && address < kCoefficientBase) {
    chip->stack[(address - kStackBase) >> 1] = int16_t(data);
  } else if (address >= kCoefficientBase && address < kAddressBase) {
    chip->dsp.coefficients[(address - kCoefficientBase) >> 1] = int16_t(data);
  } else if (address >= kAddressBase && address < kProgramBase) {
    // The mirror reaches the same 32 entries: 0x7C4 and 0x784 are both entry 2.
    const uint32_t base = address < kAddressMirror ? kAddressBase : kAddressMirror;
    chip->dsp.memory_addresses[(address - base) >> 1] = data;
  } else if (address >= kProgramBase && address < kProgramEnd) {
    // A step takes eight bytes, so 0x80A is word 5, which is word 1 of step 1. The word is stored
    // before the start so that the program count includes it.
    const uint32_t word = (address - kProgramBase) >> 1;
    chip->dsp.program[word >> 2][word & 3] = data;
    if (address == kProgramStart) scsp_effect_start(&chip->dsp);
  }
}

uint16_t scsp_read_0(uint32_t offset, uint16_t) {
  scsp_chip_state* chip = instance(0);
  return chip ? scsp_reg_read(chip, 2 * offset) : 0;
}

uint16_t scsp_read_1(uint32_t offset, uint16_t) {
  scsp_chip_state* chip = instance(1);
  return chip ? scsp_reg_read(chip, 2 * offset) : 0;
}

void scsp_write_0(uint32_t offset, uint16_t data, uint16_t mask) {
  if (scsp_chip_state* chip = instance(0)) write_masked(chip, offset, data, mask);
}

void scsp_write_1(uint32_t offset, uint16_t data, uint16_t mask) {
  if (scsp_chip_state* chip = instance(1)) write_masked(chip, offset, data, mask);
}

void scsp_midi_in(uint8_t byte) {
  scsp_chip_state* chip = instance(0);
  if (!chip) return;
  // No interrupt is raised here; scsp_check_interrupts notices the waiting byte by comparing the
  // two positions.
  chip->midi.data[chip->midi.write_position++] = byte;
}

// Timer t counts 1 << (8 - prescale) per sample in 8 fractional bits, from
// (register counter) << 8 up past 0xFF00.
void scsp_step_timers(scsp_chip_state* chip) {
  for (int t = 0; t < 3; ++t) {
    uint32_t& counter = chip->timers.counter[t];
    // An expired timer stands still until its register is written again.
    if (counter > kTimerRunning) continue;
    uint16_t& reg = common(chip, kTimerA + 2 * t);
    // Prescale 0 adds 256, a whole count per sample; prescale 7 adds 2, a count every 128 samples.
    // From 0xF0 at prescale 0 the timer expires on the 16th sample.
    counter += 1u << (8 - ((reg >> 8) & 7));
    if (counter > kTimerRunning) {
      counter = SCSP_TIMER_EXPIRED;
      common(chip, kIrqPending) |= uint16_t(kPendingTimerA << t);
    }
    // The count is written back so that register reads show it, with the prescale bits kept.
    reg = uint16_t((reg & 0xFF00) | (counter >> 8));
  }
}

// Timer A first, then timers B and C, then MIDI; with nothing enabled the
// line is dropped.
void scsp_check_interrupts(scsp_chip_state* chip) {
  uint16_t& pending = common(chip, kIrqPending);
  if (chip->midi.write_position != chip->midi.read_position) pending |= kPendingMidi;
  // With nothing pending the line is left as it is.
  if (pending == 0) return;
  const uint16_t enabled = common(chip, kIrqEnable) & pending;
  int32_t level = 0;
  if (enabled & kPendingTimerA) {
    level = chip->level_timer_a;
  } else if (enabled & (kPendingTimerB | kPendingTimerC)) {
    level = chip->level_timer_bc;
  } else if (enabled & kPendingMidi) {
    level = chip->level_midi;
    // The MIDI bit is dropped once signalled and returns at the next check while the FIFO holds
    // bytes. Timer bits stay until kIrqReset clears them.
    pending &= uint16_t(~kPendingMidi);
  }
  if (chip->irq) chip->irq(level);
}
