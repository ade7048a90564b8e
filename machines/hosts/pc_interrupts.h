// The interrupt controllers (a cascaded 8259 pair) and the interval timer
// (8253 counters) of the PC machine hosts, as records and functions over
// them. Every host keeps its own records among its fields and decodes its
// own ports; what differs between the machines (port numbers, power-on
// values, whether a level-triggered controller keeps its requests, which
// processor's clock the counters read) is passed in.
//
// A reduced model: edge requests set by the host and cleared by the
// acknowledgement, cascade, fully nested rotating priority, automatic and
// specific end of interrupt, special mask mode and the ISR/IRR read select;
// no poll command, no buffered mode. Each counter has one effect chosen by
// its host; counts are read back from the processor's clock count; there
// are no gates and no output levels.
#pragma once

#include <cstdint>

// ---- 8259 ------------------------------------------------------------------------

struct PicState {
  uint8_t icw1;           // bit 0: ICW4 expected; bit 3: level-triggered
  uint8_t icw2;           // vector base (bits 3-7)
  uint8_t icw3;           // master: a bit per line with a slave; slave: its cascade line
  uint8_t icw4;           // bit 1: automatic end of interrupt
  uint8_t imr;            // a set bit blocks that line
  uint8_t isr;            // in service
  uint8_t irr;            // requests
  uint8_t ocw3;           // bit 0: the even port reads ISR (else IRR); bit 5: special mask mode
  uint8_t priority_base;  // the line of highest priority; priority falls base, base + 1, ...
  uint8_t init_step;      // 0, or the next ICW on the odd port (1 ICW2, 2 ICW3, 3 ICW4)
};

struct PicPair {
  PicState master, slave;
};

// How an acknowledgement treats the request bits.
enum class PicAcknowledge {
  kClearRequest,       // edge requests: the acknowledged IRR bit clears
  kLevelKeepsRequest,  // a controller with ICW1 bit 3 keeps its IRR bit (and a slave line the master's cascade bit)
};

// How a machine decodes the pair's four ports: the slave's when
// (port AND slave_mask) = slave_value; the odd port when odd_bit is set.
struct PicPorts {
  uint32_t slave_mask, slave_value, odd_bit;
};
inline constexpr PicPorts kPc98PicPorts{0x08, 0x08, 0x02};  // 0x00/0x02 master, 0x08/0x0A slave
inline constexpr PicPorts kPc88VaPicPorts{0x08, 0x00, 0x02};  // 0x188/0x18A master, 0x184/0x186 slave
inline constexpr PicPorts kAtPicPorts{0x80, 0x80, 0x01};    // 0x20/0x21 master, 0xA0/0xA1 slave

uint8_t pic_port_read(const PicPair& pics, const PicPorts& ports, uint32_t port);
void pic_port_write(PicPair& pics, const PicPorts& ports, uint32_t port, uint8_t value);

// Odd port: IMR; even port: ISR or IRR by OCW3 bit 0.
uint8_t pic_read(const PicState& pic, bool odd_port);
// ICW1 (even, bit 4), OCW2 and OCW3 (even), ICW2-4 during initialisation
// and IMR otherwise (odd).
void pic_write(PicState& pic, bool odd_port, uint8_t value);
// The acceptance step, at most one interrupt: the vector to enter, or -1
// when none is taken. The caller has checked that the processor takes
// interrupts. The in-service and request bits are updated as the
// acknowledgement does.
int pic_accept(PicPair& pics, PicAcknowledge rule);
// Either controller has an in-service line its mask leaves open.
bool pic_unmasked_in_service(const PicPair& pics);
// Request line n (0-7) of one controller.
inline void pic_raise(PicState& pic, int line) { pic.irr = static_cast<uint8_t>(pic.irr | (1u << (line & 7))); }
inline void pic_lower(PicState& pic, int line) { pic.irr = static_cast<uint8_t>(pic.irr & ~(1u << (line & 7))); }

// ---- 8253 ------------------------------------------------------------------------

struct PitChannel {
  uint8_t control;  // bits 4-5 access mode (1 low, 2 high, 3 low then high), bits 1-3 counting
                    // mode; bit 6: a control word and no count since
  uint8_t flags;    // see the kPit* bits
  uint16_t count;   // the count last loaded (0 stands for 65536)
  uint16_t latched;
};

inline constexpr uint8_t kPitReadHigh = 0x01;   // access mode 3: the next read is the high byte
inline constexpr uint8_t kPitWriteHigh = 0x02;  // access mode 3: the next write is the high byte
inline constexpr uint8_t kPitLatchMore = 0x04;  // one more byte of the latched value to read
inline constexpr uint8_t kPitLatched = 0x10;
inline constexpr uint8_t kPitArmed = 0x20;      // the next expiry may raise the line

// Power-on: the control word, byte toggles and latch cleared, armed.
void pit_power_on(PitChannel& ch, uint8_t control);
// One byte of the latched value or of `current` (the running count the host
// computes for this counter).
uint8_t pit_read(PitChannel& ch, uint16_t current);
// A control word for this counter (the host picks the counter from bits 6-7
// and ignores 0xC0 and above): a new mode, or a latch of `current`.
void pit_control(PitChannel& ch, uint8_t value, uint16_t current);
// One byte of a count. The loaded count N (1-65536) when the count is
// complete, 0 while a low byte waits for its high byte.
uint32_t pit_load(PitChannel& ch, uint8_t value);
// The host's timer for this counter expired: whether the line is raised.
// Counting modes 2 and 3 raise it every period, the others once per load.
bool pit_expired(PitChannel& ch);

// The running count of a counter that reaches zero at `deadline` (clock
// counts that wrap at 32 bits: the difference is taken modulo 2^32).
inline uint16_t pit_count_down(uint32_t deadline, uint32_t clocks) { return static_cast<uint16_t>(deadline - clocks); }
