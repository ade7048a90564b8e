// ADPCM units of the YM2608 and YM2610 fmx chips.
//
// ADPCM-A: six channels of 4-bit ADPCM with a 12-bit wrapping accumulator,
// read from sample ROM (the YM2608 rhythm sounds, the YM2610 sample channels).
// ADPCM-B: one delta-T ADPCM channel with a variable playback rate, playing
// from external memory or from bytes the processor writes, and able to write
// and read back that memory through its data register.
#pragma once

#include <cstdint>

namespace fmx {

class fmx_interface;

class adpcm_a_unit {
public:
    static constexpr uint32_t CHANNELS = 6;
    static constexpr uint32_t REGISTERS = 0x30;
    static constexpr uint32_t ALL_CHANNELS = (1u << CHANNELS) - 1;

    // address_shift: 0 when the address registers count bytes (YM2608),
    // 8 when they count 256-byte units (YM2610).
    adpcm_a_unit(fmx_interface& intf, uint32_t address_shift);

    void Reset();
    void Write(uint32_t reg, uint8_t data);
    // One ADPCM sample for the channels in `mask`; returns the channels that
    // reached their end address.
    uint32_t Clock(uint32_t mask);
    // Adds the channels in `mask` to the output pair (left, right).
    void Output(int32_t (&out)[2], uint32_t mask) const;

    uint8_t Register(uint32_t reg) const { return reg < REGISTERS ? m_regs[reg] : 0; }
    bool Playing(uint32_t ch) const { return ch < CHANNELS && m_ch[ch].playing; }
    int32_t Accumulator(uint32_t ch) const { return ch < CHANNELS ? m_ch[ch].accumulator : 0; }

private:
    struct channel {
        uint32_t playing = 0;
        uint32_t nibble = 0; // 0: high nibble next, 1: low
        uint32_t byte = 0;
        uint32_t address = 0;
        int32_t accumulator = 0; // 12 bits, stored unsigned
        int32_t step_index = 0;  // 0..48
    };

    void key_on(uint32_t ch);
    bool clock_channel(uint32_t ch);
    uint32_t start_address(uint32_t ch) const;
    uint32_t end_address(uint32_t ch) const;

    fmx_interface& m_intf;
    uint32_t m_shift;
    uint8_t m_regs[REGISTERS] {};
    channel m_ch[CHANNELS];
};

class adpcm_b_unit {
public:
    static constexpr uint32_t REGISTERS = 0x10;

    // Status bits.
    static constexpr uint8_t STATUS_EOS = 0x01;         // end of sample
    static constexpr uint8_t STATUS_BRDY = 0x02;        // ready for data
    static constexpr uint8_t STATUS_PLAYING = 0x04;     // playing, as the chip status reports it
    static constexpr uint8_t STATUS_ENDED_READ = 0x08;  // end reached during a memory read
    static constexpr uint8_t STATUS_DECODING = 0x10;
    static constexpr uint8_t STATUS_ENDED_WRITE = 0x20; // end reached during a memory write

    static constexpr uint32_t NOT_LOADED = 0xFFFFFFFF;

    // address_shift: fixed unit size of the address registers (8 on the
    // YM2610), or 0 to take it from register 0x01 (YM2608).
    adpcm_b_unit(fmx_interface& intf, uint32_t address_shift);

    void Reset();
    void Write(uint32_t reg, uint8_t data);
    uint8_t Read(uint32_t reg);
    // One FM sample.
    void Clock();
    // Adds the channel to the output pair, scaled down by `shift` more bits.
    void Output(int32_t (&out)[2], uint32_t shift) const;

    uint8_t Status() const { return m_status; }
    void ClearStatus(uint8_t bits) { m_status &= ~bits; }

    uint8_t Register(uint32_t reg) const { return reg < REGISTERS ? m_regs[reg] : 0; }
    uint32_t Address() const { return m_address; }
    int32_t CurrentOutput() const { return m_output; }

private:
    uint32_t address_shift() const;
    uint32_t start_register() const { return m_regs[2] | (m_regs[3] << 8); }
    uint32_t end_register() const { return m_regs[4] | (m_regs[5] << 8); }
    uint32_t limit_register() const { return m_regs[0x0C] | (m_regs[0x0D] << 8); }
    uint32_t delta_n() const { return m_regs[9] | (m_regs[0x0A] << 8); }
    bool repeat() const { return m_regs[0] & 0x10; }

    void write_data(uint8_t data);
    bool advance_address();
    bool fetch();
    void push_byte(uint8_t data);
    uint8_t memory_read_step();

    fmx_interface& m_intf;
    uint32_t m_fixed_shift;
    uint8_t m_regs[REGISTERS] {};
    uint8_t m_status = STATUS_BRDY;
    uint32_t m_buffer = 0; // next nibble in bits 28-31
    uint32_t m_nibbles = 0;
    uint32_t m_position = 0; // 16-bit fraction
    uint32_t m_address = 0;
    int32_t m_accumulator = 0;
    int32_t m_output = 0;
    int32_t m_prev_output = 0;
    int32_t m_step = 127;
};

} // namespace fmx
