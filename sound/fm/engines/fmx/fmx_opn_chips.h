// OPN-family fmx chips: the FM engine with the SSG and ADPCM units, the
// address/data ports, the chip-level status and the output frames.
//
//   ym2203   3 FM channels, SSG              frame: FM, SSG A, SSG B, SSG C   clock / 4
//   ym2608   6 FM, SSG, rhythm (ADPCM-A),    frame: left, right, SSG          clock / 8
//            ADPCM-B
//   ym2610   4 FM (6 on the YM2610B), SSG,   frame: left, right, SSG          clock / 16
//            ADPCM-A, ADPCM-B
//   ym2612   6 FM, 9-bit DAC on channel 6    frame: left, right               clock / 144
//
// Each chip lives in a host that implements fmx_interface: it serves the
// ADPCM memories and the SSG I/O ports, and every data write the chip accepts
// is reported with OnWriteBusy(32 x prescale).
#pragma once

#include <algorithm>
#include <cstdint>

#include "sound/fm/engines/fmx/fmx_adpcm.h"
#include "sound/fm/engines/fmx/fmx_engine.h"
#include "sound/fm/engines/fmx/fmx_ssg.h"

namespace fmx {

// The frames of a running index past the start of its FM sample: index %
// per, the division by a constant for each count the prescales give.
inline uint32_t frames_into_fm_sample(uint32_t index, uint32_t per)
{
    switch (per) {
    case 6: return index % 6;
    case 9: return index % 9;
    case 18: return index % 18;
    default: return index % per;
    }
}

class ym2203 {
public:
    using fm_engine = opn_engine;
    static constexpr uint32_t OUTPUTS = 4;
    using output_data = fm_frame<OUTPUTS>;
    // Input clocks per output frame, at every prescale.
    static constexpr uint32_t CLOCK_DIVIDER = 4;

    explicit ym2203(fmx_interface& intf);

    void Reset();
    void WriteAddress(uint8_t data);
    void WriteData(uint8_t data);
    // Port 0 address, 1 data (odd ports data).
    void Write(uint32_t port, uint8_t data);
    uint8_t Read(uint32_t port);
    void Generate(output_data* frames, uint32_t count);
    // The same frames as runs of equal frames (ss_fmx.h).
    uint32_t GenerateRuns(fm_run<output_data>* runs, uint32_t max_runs, uint32_t frames);

    // Bits 0-2: FM channels.
    void SetOutputMask(uint32_t mask) { m_output_mask = mask; }
    uint32_t OutputMask() const { return m_output_mask; }
    // Bits 0-2: SSG channels A-C.
    void SetSsgOutputMask(uint32_t mask) { m_ssg.SetOutputMask(mask); }
    uint32_t SampleRate(uint32_t clock) const { return clock / CLOCK_DIVIDER; }
    // Input clocks per output frame.
    uint32_t RenderPeriod() const { return CLOCK_DIVIDER; }

    fm_engine& Engine() { return m_fm; }
    psg_unit& Ssg() { return m_ssg; }
    uint8_t Address() const { return m_address; }
    uint32_t OutputsPerFmSample() const { return m_outputs_per_fm_sample; }

private:
    // The most runs one GenerateRuns call makes.
    static constexpr uint32_t kMaxRunBatch = 256;

    void clock_fm();

    fmx_interface& m_intf;
    uint8_t m_address = 0;
    uint8_t m_outputs_per_fm_sample = 18;
    fm_engine m_fm;
    psg_unit m_ssg;
    psg_decimator m_decimator;
    uint32_t m_output_mask = 0x07;
    int32_t m_last_fm = 0;
};

// What the YM2608 and the YM2610 share: two register banks (the upper one
// selected by address bit 8), the FM engine with the SSG and both ADPCM
// units, and a left/right/SSG frame whose FM and ADPCM part is made once per
// FM sample. Chip supplies write_low, write_high, the FM channels it clocks
// and outputs (fm_clock_mask, fm_output_mask), clock_adpcm(envelope
// counter after the FM sample's clock) and the output frames an FM sample
// lasts (frames_per_fm_sample).
template <class Chip>
class opna_adpcm_chip {
public:
    using fm_engine = opna_engine;
    static constexpr uint32_t OUTPUTS = 3;
    using output_data = fm_frame<OUTPUTS>;

    // Output mask layout.
    static constexpr uint32_t MASK_FM = 0x3F;
    static constexpr uint32_t MASK_ADPCM_B = 1u << 9;
    static constexpr uint32_t MASK_ADPCM_A_SHIFT = 10;

    void WriteAddressHi(uint8_t data) { m_address = uint16_t(0x100 | data); }
    // A data write to the bank the address does not select is ignored and
    // takes no time.
    void WriteData(uint8_t data)
    {
        if (m_address & 0x100)
            return;
        chip().write_low(uint8_t(m_address), data);
        m_intf.OnWriteBusy(BUSY_CYCLES * m_fm.ClockPrescale());
    }
    void WriteDataHi(uint8_t data)
    {
        if (!(m_address & 0x100))
            return;
        chip().write_high(uint8_t(m_address), data);
        m_intf.OnWriteBusy(BUSY_CYCLES * m_fm.ClockPrescale());
    }
    // Ports 0/1 lower address/data, 2/3 upper address/data.
    void Write(uint32_t port, uint8_t data)
    {
        switch (port & 3) {
        case 0: chip().WriteAddress(data); break;
        case 1: WriteData(data); break;
        case 2: WriteAddressHi(data); break;
        default: WriteDataHi(data); break;
        }
    }

    // count frames, or the same as at most max_runs runs; the chip says
    // how many output frames an FM sample lasts (frames_per_fm_sample).
    void Generate(output_data* frames, uint32_t count) { generate(frames, count, chip().frames_per_fm_sample()); }
    uint32_t GenerateRuns(fm_run<output_data>* runs, uint32_t max_runs, uint32_t frames)
    {
        return generate_runs(runs, max_runs, frames, chip().frames_per_fm_sample());
    }

    void SetOutputMask(uint32_t mask) { m_output_mask = mask; }
    uint32_t OutputMask() const { return m_output_mask; }
    // Bits 0-2: SSG channels A-C.
    void SetSsgOutputMask(uint32_t mask) { m_ssg.SetOutputMask(mask); }
    uint32_t SampleRate(uint32_t clock) const { return clock / Chip::CLOCK_DIVIDER; }
    // Input clocks per output frame.
    uint32_t RenderPeriod() const { return Chip::CLOCK_DIVIDER; }

    fm_engine& Engine() { return m_fm; }
    psg_unit& Ssg() { return m_ssg; }
    adpcm_a_unit& AdpcmA() { return m_adpcm_a; }
    adpcm_b_unit& AdpcmB() { return m_adpcm_b; }
    uint16_t Address() const { return m_address; }

protected:
    // Clocks of a data write, before the prescale.
    static constexpr uint32_t BUSY_CYCLES = 32;

    opna_adpcm_chip(fmx_interface& intf, uint32_t adpcm_address_shift)
        : m_intf(intf), m_fm(intf), m_ssg(intf), m_decimator(m_ssg, true),
          m_adpcm_a(intf, adpcm_address_shift), m_adpcm_b(intf, adpcm_address_shift)
    {
    }

    // Adds the ADPCM channels the output mask enables to the FM pair and
    // keeps the clamped result as the frame's left and right.
    void mix_adpcm(int32_t left, int32_t right)
    {
        int32_t pair[2] = {left, right};
        m_adpcm_a.Output(pair, (m_output_mask >> MASK_ADPCM_A_SHIFT) & 0x3F);
        if (m_output_mask & MASK_ADPCM_B)
            m_adpcm_b.Output(pair, 1);
        m_last[0] = std::clamp(pair[0], -32768, 32767);
        m_last[1] = std::clamp(pair[1], -32768, 32767);
    }

    // count frames, a new FM and ADPCM sample every frames_per_fm_sample;
    // the decimator writes the mixed SSG into output 2.
    void generate(output_data* frames, uint32_t count, uint32_t frames_per_fm_sample)
    {
        uint32_t index = m_decimator.Index();
        for (uint32_t i = 0; i < count; ++i) {
            if (frames_into_fm_sample(index + i, frames_per_fm_sample) == 0)
                clock_fm_and_adpcm();
            frames[i].data[0] = m_last[0];
            frames[i].data[1] = m_last[1];
        }
        m_decimator.Resample(frames, count);
    }

    // One FM and ADPCM sample into m_last.
    void clock_fm_and_adpcm()
    {
        chip().clock_adpcm(m_fm.Clock(chip().fm_clock_mask()));
        fm_output out;
        out.Clear();
        m_fm.Output(out, 1, 32767, chip().fm_output_mask());
        mix_adpcm(out.data[0], out.data[1]);
    }

    // The same as runs: each run lasts until the next FM sample or the next
    // SSG sample that can change the output. The runs are made first, each
    // with the number of its FM sample (0 the one before the call, n the
    // call's n-th), then the call's FM samples in one go, and the ADPCM
    // units' sample by sample: neither depends on the SSG, nor the FM on
    // the ADPCM.
    uint32_t generate_runs(fm_run<output_data>* runs, uint32_t max_runs, uint32_t frames,
                           uint32_t frames_per_fm_sample)
    {
        max_runs = std::min(max_runs, kMaxRunBatch);
        const uint32_t per = frames_per_fm_sample;
        uint32_t fm_samples = 0;
        const uint32_t n = m_decimator.ResampleRunsBetween(
            runs, max_runs, frames, per, frames_into_fm_sample(m_decimator.Index(), per), fm_samples);
        int32_t value[kMaxRunBatch + 1][2];
        value[0][0] = m_last[0];
        value[0][1] = m_last[1];
        if (fm_samples > 0) {
            fm_output fm[kMaxRunBatch];
            uint32_t env = m_fm.EnvCounter();
            m_fm.ClockAndOutput(fm, fm_samples, chip().fm_clock_mask(), 1, 32767, chip().fm_output_mask());
            for (uint32_t i = 0; i < fm_samples; ++i) {
                env = fm_engine::NextEnvCounter(env);
                chip().clock_adpcm(env);
                mix_adpcm(fm[i].data[0], fm[i].data[1]);
                value[i + 1][0] = m_last[0];
                value[i + 1][1] = m_last[1];
            }
        }
        for (uint32_t i = 0; i < n; ++i) {
            const int32_t* v = value[runs[i].value.data[0]];
            runs[i].value.data[0] = v[0];
            runs[i].value.data[1] = v[1];
        }
        return n;
    }

    // The most runs one generate_runs call makes.
    static constexpr uint32_t kMaxRunBatch = 256;

    fmx_interface& m_intf;
    uint16_t m_address = 0; // bit 8: upper bank
    fm_engine m_fm;
    psg_unit m_ssg;
    psg_decimator m_decimator;
    adpcm_a_unit m_adpcm_a;
    adpcm_b_unit m_adpcm_b;
    uint32_t m_output_mask = MASK_FM;
    int32_t m_last[2] {};

private:
    Chip& chip() { return static_cast<Chip&>(*this); }
};

class ym2608 : public opna_adpcm_chip<ym2608> {
public:
    static constexpr uint32_t CLOCK_DIVIDER = 8;

    explicit ym2608(fmx_interface& intf);

    void Reset();
    void WriteAddress(uint8_t data);
    // Ports 0 lower status, 1 lower data, 2 upper status, 3 upper data.
    uint8_t Read(uint32_t port);
    uint8_t IrqEnable() const { return m_irq_enable; }
    uint8_t FlagControl() const { return m_flag_control; }
    uint32_t OutputsPerFmSample() const { return m_outputs_per_fm_sample; }

private:
    friend class opna_adpcm_chip<ym2608>;

    uint32_t frames_per_fm_sample() const { return m_outputs_per_fm_sample; }
    void write_low(uint8_t reg, uint8_t data);
    void write_high(uint8_t reg, uint8_t data);
    uint8_t read_status_hi();
    uint32_t fm_clock_mask() const { return fm_engine::ALL_CHANNELS; }
    // Without IRQ enable bit 7 the chip is in three-channel (YM2203) mode.
    uint32_t fm_output_mask() const { return m_output_mask & ((m_irq_enable & 0x80) ? 0x3F : 0x07); }
    void clock_adpcm(uint32_t env);

    uint8_t m_outputs_per_fm_sample = 18;
    uint8_t m_irq_enable = 0x1F;
    uint8_t m_flag_control = 0x1C;
};

class ym2610 : public opna_adpcm_chip<ym2610> {
public:
    static constexpr uint32_t CLOCK_DIVIDER = 16;
    // FM channel masks: the YM2610 has no first and fourth channel.
    static constexpr uint8_t CHANNELS_YM2610 = 0x36;
    static constexpr uint8_t CHANNELS_YM2610B = 0x3F;

    ym2610(fmx_interface& intf, uint8_t fm_channel_mask = CHANNELS_YM2610);

    void Reset();
    void WriteAddress(uint8_t data) { m_address = data; }
    // Ports 0 status, 1 data, 2 end-of-sample status, 3 nothing.
    uint8_t Read(uint32_t port);
    uint8_t FmChannelMask() const { return m_fm_mask; }
    uint8_t EndOfSampleStatus() const { return m_eos_status; }
    uint8_t FlagMask() const { return m_flag_mask; }

private:
    friend class opna_adpcm_chip<ym2610>;

    // Output frames per FM sample (144 / 16).
    static constexpr uint32_t kFramesPerFmSample = 9;
    uint32_t frames_per_fm_sample() const { return kFramesPerFmSample; }

    void write_low(uint8_t reg, uint8_t data);
    void write_high(uint8_t reg, uint8_t data);
    uint32_t fm_clock_mask() const { return m_fm_mask; }
    uint32_t fm_output_mask() const { return m_output_mask & m_fm_mask; }
    void clock_adpcm(uint32_t env);

    uint8_t m_fm_mask;
    uint8_t m_eos_status = 0;
    uint8_t m_flag_mask = 0xBF;
};

class ym2612 {
public:
    using fm_engine = opna_engine;
    static constexpr uint32_t OUTPUTS = 2;
    using output_data = fm_frame<OUTPUTS>;
    static constexpr uint32_t CLOCK_DIVIDER = 144; // 24 operators x prescale 6

    explicit ym2612(fmx_interface& intf);

    void Reset();
    void WriteAddress(uint8_t data);
    void WriteAddressHi(uint8_t data);
    void WriteData(uint8_t data);
    void WriteDataHi(uint8_t data);
    void Write(uint32_t port, uint8_t data);
    // Port 0 status; the other ports read 0.
    uint8_t Read(uint32_t port);
    void Generate(output_data* frames, uint32_t count);

    // Bits 0-5 FM channels; bit 5 also gates the DAC.
    void SetOutputMask(uint32_t mask) { m_output_mask = mask; }
    uint32_t OutputMask() const { return m_output_mask; }
    uint32_t SampleRate(uint32_t clock) const { return clock / CLOCK_DIVIDER; }
    // Input clocks per output frame.
    uint32_t RenderPeriod() const { return m_fm.ClockPrescale() * fm_engine::OPERATORS; }

    fm_engine& Engine() { return m_fm; }
    uint16_t Address() const { return m_address; }
    uint16_t DacData() const { return m_dac_data; }
    bool DacEnabled() const { return m_dac_enable != 0; }

private:
    fmx_interface& m_intf;
    uint16_t m_address = 0;
    uint16_t m_dac_data = 0; // 9 bits, offset binary
    uint8_t m_dac_enable = 0;
    fm_engine m_fm;
    uint32_t m_output_mask = 0x3F;
};

} // namespace fmx
