/*
 * Decodes two kinds of ADPCM samples and adds the result to a stereo pair. In both units Write
 * fills a register array, Clock advances the decoder by one step and Output scales the current
 * value without changing state, so Clock sets the pace and Output can follow it. The first unit
 * runs several channels, each from its own start to its end address in external memory. The second
 * has one stream, fed from external memory or byte by byte through register 0x08, and a small
 * nibble buffer shared by playback and register reads of memory.
 */
#include "sound/fm/engines/fmx/fmx_adpcm.h"

#include <algorithm>

#include "sound/fm/engines/fmx/fmx_engine.h"

namespace fmx {

namespace {

// ADPCM-A step sizes, indexed 0..48.
constexpr int32_t kStepA[49] = {
    16,  17,  19,  21,  23,  25,  28,  31,  34,  37,  41,  45,   50,   55,   60,   66,   73,
    80,  88,  97,  107, 118, 130, 143, 157, 173, 190, 209, 230,  253,  279,  307,  337,  371,
    408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552,
};

// Step-index change by the magnitude bits of an ADPCM-A nibble.
constexpr int32_t kStepIndexChange[8] = {-1, -1, -1, -1, 2, 5, 7, 9};

// ADPCM-B step scale by the magnitude bits of a nibble, in 1/64.
constexpr int32_t kStepScaleB[8] = {57, 57, 57, 57, 77, 102, 128, 153};

// The lower bound also keeps the step from decaying to zero: 127 x 57 / 64 is 113 and goes back to
// 127.
constexpr int32_t kStepMinB = 127;
constexpr int32_t kStepMaxB = 24576;

// ADPCM-A register numbers.
constexpr uint32_t kKeyControl = 0x00;
constexpr uint32_t kTotalLevel = 0x01;
constexpr uint32_t kChannelLevel = 0x08;
// These four are bases of per-channel registers: the channel number is added, and low and high
// bytes form a 16-bit address unit.
constexpr uint32_t kStartLow = 0x10;
constexpr uint32_t kStartHigh = 0x18;
constexpr uint32_t kEndLow = 0x20;
constexpr uint32_t kEndHigh = 0x28;

// ADPCM-B control register (0x00) bits.
constexpr uint8_t kCtrlStart = 0x80;
// Record and external together select memory writes through register 0x08; external alone selects
// reads, or playback from memory once start is set.
constexpr uint8_t kCtrlRecord = 0x40;
constexpr uint8_t kCtrlExternal = 0x20;
constexpr uint8_t kCtrlReset = 0x01;

// The address bits the ADPCM-A end comparator looks at.
constexpr uint32_t kEndCompareMask = 0xFFFFF;

// Host access classes of the two sample memories.
constexpr uint32_t kAccessAdpcmA = 1;
constexpr uint32_t kAccessAdpcmB = 2;

} // namespace

// ---------------------------------------------------------------- ADPCM-A

adpcm_a_unit::adpcm_a_unit(fmx_interface& intf, uint32_t address_shift)
    : m_intf(intf), m_shift(address_shift)
{
}

void adpcm_a_unit::Reset()
{
    // The total level becomes 0 here, which is an attenuation of 63 even at instrument level 31,
    // so Output skips the channels until a total level is written.
    for (auto& r : m_regs)
        r = 0;
    // Both sides on, instrument level 31.
    for (uint32_t ch = 0; ch < CHANNELS; ++ch)
        m_regs[kChannelLevel + ch] = 0xDF;
    for (auto& c : m_ch)
        c = channel {};
}

uint32_t adpcm_a_unit::start_address(uint32_t ch) const
{
    return ((m_regs[kStartHigh + ch] << 8) | m_regs[kStartLow + ch]) << m_shift;
}

// With a shift of 8, an end register of 0x0001 gives 0x200, the first address not played.
uint32_t adpcm_a_unit::end_address(uint32_t ch) const
{
    // The end register is inclusive: playback stops at the unit after it.
    return (((m_regs[kEndHigh + ch] << 8) | m_regs[kEndLow + ch]) + 1) << m_shift;
}

// Restarts the channel even if it is playing. The start address is latched here, while the end
// registers are read again before each byte, so changing them affects a sample already under way.
void adpcm_a_unit::key_on(uint32_t ch)
{
    channel& c = m_ch[ch];
    c.playing = 1;
    c.address = start_address(ch);
    c.nibble = 0;
    c.byte = 0;
    c.accumulator = 0;
    c.step_index = 0;
}

void adpcm_a_unit::Write(uint32_t reg, uint8_t data)
{
    if (reg >= REGISTERS)
        return;
    m_regs[reg] = data;
    if (reg != kKeyControl)
        return;
    // Bit 7 turns the same channel bits from key-on into stop; channels whose bit is 0 keep their
    // state either way.
    bool dump = data & 0x80;
    for (uint32_t ch = 0; ch < CHANNELS; ++ch) {
        if (!((data >> ch) & 1))
            continue;
        if (dump)
            m_ch[ch].playing = 0;
        else
            key_on(ch);
    }
}

// Returns true when the channel reached its end on this sample.
bool adpcm_a_unit::clock_channel(uint32_t ch)
{
    channel& c = m_ch[ch];
    if (!c.playing) {
        c.accumulator = 0;
        return false;
    }

    uint32_t nibble;
    if (c.nibble) {
        nibble = c.byte & 0x0F;
    } else {
        // The test is for equality and comes before the read, so the byte at the end address is
        // never fetched. An address already past the end plays on until its low 20 bits match.
        if (((c.address ^ end_address(ch)) & kEndCompareMask) == 0) {
            c.accumulator = 0;
            c.playing = 0;
            return true;
        }
        // One byte serves two clocks, high nibble first; the low one is taken from c.byte next
        // time.
        c.byte = m_intf.ExternalRead(kAccessAdpcmA, c.address++);
        nibble = c.byte >> 4;
    }
    c.nibble ^= 1;

    // The magnitude counts in odd eighths of the step, so a nibble of 0 still moves the value. At
    // index 0, nibble 7 gives 15 x 16 >> 3 = 30 and moves the index to 9.
    int32_t delta = (int32_t((nibble & 7) * 2 + 1) * kStepA[c.step_index]) >> 3;
    if (nibble & 8)
        delta = -delta;
    // The 12-bit value wraps instead of saturating: 0x7FF plus 1 becomes 0x800, which Output reads
    // as negative.
    c.accumulator = (c.accumulator + delta) & 0xFFF;
    c.step_index = std::clamp(c.step_index + kStepIndexChange[nibble & 7], 0, 48);
    return false;
}

uint32_t adpcm_a_unit::Clock(uint32_t mask)
{
    uint32_t ended = 0;
    for (uint32_t ch = 0; ch < CHANNELS; ++ch)
        if (((mask >> ch) & 1) && clock_channel(ch))
            ended |= 1u << ch;
    return ended;
}

void adpcm_a_unit::Output(int32_t (&out)[2], uint32_t mask) const
{
    uint32_t total = m_regs[kTotalLevel] & 0x3F;
    for (uint32_t ch = 0; ch < CHANNELS; ++ch) {
        if (!((mask >> ch) & 1))
            continue;
        uint8_t pan = m_regs[kChannelLevel + ch];
        // Attenuation in 0.75 dB steps: 8 steps per halving.
        uint32_t v = (31 - (pan & 0x1F)) + (63 - total);
        if (v >= 63)
            continue;
        // Moving bit 11 up to bit 15 lets the cast restore the sign: 0xFFF becomes 0xFFF0, which
        // is -16.
        int32_t value = int16_t(uint16_t(m_ch[ch].accumulator << 4));
        // The low three bits of v choose a factor from 15 down to 8 and the rest a shift. At v = 7
        // the factor is 8 with a shift of 5; at v = 8 it is 15 with a shift of 6, half of v = 0.
        value = ((value * int32_t(15 - (v & 7))) >> ((v >> 3) + 5)) & ~3;
        if (pan & 0x80)
            out[0] += value;
        if (pan & 0x40)
            out[1] += value;
    }
}

// ---------------------------------------------------------------- ADPCM-B

adpcm_b_unit::adpcm_b_unit(fmx_interface& intf, uint32_t address_shift)
    : m_intf(intf), m_fixed_shift(address_shift)
{
}

void adpcm_b_unit::Reset()
{
    for (auto& r : m_regs)
        r = 0;
    m_regs[0x0C] = 0xFF;
    m_regs[0x0D] = 0xFF;
    m_status = STATUS_BRDY;
    m_buffer = 0;
    m_nibbles = 0;
    m_position = 0;
    m_address = 0;
    m_accumulator = 0;
    m_output = 0;
    m_prev_output = 0;
    m_step = kStepMinB;
}

uint32_t adpcm_b_unit::address_shift() const
{
    if (m_fixed_shift != 0)
        return m_fixed_shift;
    // ROM or 8-bit DRAM: 32-byte units; 1-bit DRAM: 4-byte units.
    return (m_regs[1] & 0x03) ? 5 : 2;
}

// Moves to the next byte; true when the byte just used was the last of the
// end unit (the address then stays put).
bool adpcm_b_unit::advance_address()
{
    // With a shift of 5, only addresses whose low five bits are all 1, such as 0x3F at the end of
    // unit 1, are checked against the registers.
    uint32_t shift = address_shift();
    uint32_t unit_mask = (1u << shift) - 1;
    if ((m_address & unit_mask) == unit_mask) {
        uint32_t unit = m_address >> shift;
        // The end is tested before the limit, so when both name the same unit the stream ends
        // instead of wrapping to address 0.
        if (unit == end_register())
            return true;
        if (unit == limit_register()) {
            m_address = 0;
            return false;
        }
    }
    m_address = (m_address + 1) & 0xFFFFFF;
    return false;
}

void adpcm_b_unit::push_byte(uint8_t data)
{
    // The buffer is filled from the top: the next nibble is always in bits 28-31. The count must
    // be at most 6 here, or the shift amount would underflow.
    m_buffer |= uint32_t(data) << ((6 - m_nibbles) * 4);
    m_nibbles += 2;
}

bool adpcm_b_unit::fetch()
{
    bool external = m_regs[0] & kCtrlExternal;
    // The start registers are read at the first access, not when control is written. Without
    // external memory the 0 only marks the address as loaded.
    if (m_address == NOT_LOADED)
        m_address = external ? start_register() << address_shift() : 0;
    if (external) {
        uint8_t data = m_intf.ExternalRead(kAccessAdpcmB, m_address);
        push_byte(data);
        m_regs[8] = data;
        return advance_address();
    }
    // A clear BRDY means register 0x08 holds a byte not yet taken. If it is set, nothing is
    // pushed, and the buffer may run empty.
    if (!(m_status & STATUS_BRDY))
        push_byte(m_regs[8]);
    m_status |= STATUS_BRDY;
    return false;
}

void adpcm_b_unit::Write(uint32_t reg, uint8_t data)
{
    if (reg >= REGISTERS)
        return;
    m_regs[reg] = data;

    if (reg == 0x00) {
        // Reset wins over a start bit in the same write: decoding stops and the rest of the setup
        // is skipped.
        if (data & kCtrlReset) {
            if (m_status & STATUS_DECODING)
                m_status |= STATUS_EOS;
            m_status = (m_status & ~STATUS_DECODING) | STATUS_BRDY;
            return;
        }
        m_address = NOT_LOADED;
        m_status = (m_status & 0x03) | STATUS_BRDY;
        if (data & kCtrlStart) {
            m_step = kStepMinB;
            m_buffer = 0;
            m_nibbles = 0;
            m_position = 0;
            m_status &= ~STATUS_EOS;
            m_status |= STATUS_DECODING | STATUS_PLAYING;
            m_accumulator = 0;
            m_output = 0;
        }
        return;
    }

    if (reg == 0x08)
        write_data(data);
}

void adpcm_b_unit::write_data(uint8_t data)
{
    uint8_t ctrl = m_regs[0];
    if (ctrl & kCtrlStart) {
        // Playing from the processor: the byte waits for the next fetch.
        if ((ctrl & (kCtrlRecord | kCtrlExternal)) == 0)
            m_status &= ~STATUS_BRDY;
        return;
    }
    if ((ctrl & (kCtrlRecord | kCtrlExternal)) == (kCtrlRecord | kCtrlExternal)) {
        // Writing external memory.
        if (!(m_status & STATUS_ENDED_WRITE)) {
            if (m_address == NOT_LOADED)
                m_address = start_register() << address_shift();
            m_intf.ExternalWrite(kAccessAdpcmB, m_address, data);
            m_status |= STATUS_BRDY;
            if (advance_address()) {
                // Without repeat, the next write begins again at the start address. With repeat,
                // the flag sends later writes to the branch below, which queues the byte and steps
                // a read instead of storing it.
                m_status |= STATUS_EOS;
                m_address = NOT_LOADED;
                if (repeat())
                    m_status |= STATUS_ENDED_WRITE;
            }
        } else {
            m_buffer = uint32_t(data) << 16;
            m_nibbles = 4;
            memory_read_step();
        }
        return;
    }
    memory_read_step();
}

uint8_t adpcm_b_unit::memory_read_step()
{
    if (m_address == NOT_LOADED) {
        // Two stale bytes come out before the first byte of memory.
        m_status &= ~STATUS_ENDED_READ;
        while (m_nibbles < 4)
            push_byte(m_regs[8]);
    }

    // Reads run behind the fetches: the first two calls after loading return the old register
    // 0x08, the third the byte at the start address.
    uint8_t result = uint8_t(m_buffer >> 24);
    m_buffer <<= 8;
    m_nibbles = m_nibbles >= 2 ? m_nibbles - 2 : 0;
    m_status |= STATUS_BRDY;

    // When the end byte is fetched, two bytes are still queued, so EOS waits until both have been
    // read. With repeat, the last byte then comes out once more before the first one.
    if (m_status & STATUS_ENDED_READ) {
        if (m_nibbles == 0) {
            m_status &= ~STATUS_ENDED_READ;
            m_status |= STATUS_EOS;
            if (repeat()) {
                m_buffer = uint32_t(m_regs[8]) << 24;
                m_nibbles = 2;
                m_address = start_register() << address_shift();
                fetch();
            } else {
                m_address = NOT_LOADED;
            }
        }
    } else if (fetch()) {
        m_status |= STATUS_ENDED_READ;
    }
    return result;
}

uint8_t adpcm_b_unit::Read(uint32_t reg)
{
    // Only this mode moves the address; other reads return 0 and have no side effect.
    if (reg == 0x08 && (m_regs[0] & (kCtrlStart | kCtrlRecord | kCtrlExternal)) == kCtrlExternal)
        return memory_read_step();
    return 0;
}

void adpcm_b_unit::Clock()
{
    uint8_t ctrl = m_regs[0];
    if (!(ctrl & kCtrlStart) || (ctrl & kCtrlRecord) || !(m_status & STATUS_DECODING)) {
        m_status &= ~STATUS_DECODING;
        m_position = 0;
        // Making both interpolation points equal holds the last output steady while idle.
        m_prev_output = m_output;
        return;
    }

    // The phase is 16 bits, so a delta-N of 0x8000 consumes one nibble every second clock.
    m_position += delta_n();
    if (m_position < 0x10000)
        return;
    m_position &= 0xFFFF;

    // Empty at the start, the buffer lets the first step only fetch; playback from the processor
    // waits here for its first byte.
    if (m_nibbles != 0) {
        uint32_t nibble = m_buffer >> 28;
        m_buffer <<= 4;
        --m_nibbles;

        // At step 127, nibble 7 adds 15 x 127 >> 3 = 238, and the step becomes 153 x 127 / 64 =
        // 303.
        int32_t delta = (int32_t((nibble & 7) * 2 + 1) * m_step) >> 3;
        if (nibble & 8)
            delta = -delta;
        m_accumulator = std::clamp(m_accumulator + delta, -32768, 32767);
        m_step = std::clamp(kStepScaleB[nibble & 7] * m_step / 64, kStepMinB, kStepMaxB);
        m_prev_output = m_output;
        m_output = m_accumulator;

        // Reached after the end nibble, or when the processor supplies bytes too late. The decoder
        // restarts from zero, but m_output keeps the last sample.
        if (m_nibbles == 0) {
            m_status |= STATUS_EOS;
            m_accumulator = 0;
            m_step = kStepMinB;
            if (!repeat())
                m_status &= ~STATUS_DECODING;
        }
    }

    if ((m_status & STATUS_DECODING) && m_nibbles < 3) {
        if (fetch()) {
            // The end byte's last nibble is the one that still plays.
            m_buffer <<= 12;
            // Two nibbles before the fetch make four after it; dropping three leaves one, whose
            // decoding empties the buffer and so takes the end path above.
            m_nibbles = m_nibbles >= 3 ? m_nibbles - 3 : 0;
            if (repeat())
                m_address = start_register() << address_shift();
        }
    }
}

void adpcm_b_unit::Output(int32_t (&out)[2], uint32_t shift) const
{
    // Blends from the previous to the current sample by phase: at 0x4000 it is a quarter of the
    // new and three quarters of the old. The 64-bit casts keep the products signed, as the phase
    // is unsigned.
    int64_t mixed = (int64_t(m_position) * m_output + int64_t(0x10000 - m_position) * m_prev_output) >> 16;
    // Level 0xFF is 255/256 of full scale before the caller's extra shift.
    int32_t value = int32_t((mixed * m_regs[0x0B]) >> (8 + shift));
    if (m_regs[1] & 0x80)
        out[0] += value;
    if (m_regs[1] & 0x40)
        out[1] += value;
}

} // namespace fmx
