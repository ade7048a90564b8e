#include "sound/fm/engines/fmx/fmx_opn_chips.h"

#include <algorithm>

#include "sound/fm/engines/fmx/fmx_dac.h"

namespace fmx {

namespace {

// Busy time of a data write: 32 cycles of the prescaled clock.
constexpr uint32_t kBusyCycles = 32;

// Prescaler selection through the address port (YM2203, YM2608).
constexpr uint8_t kPrescale6 = 0x2D;
constexpr uint8_t kPrescale3 = 0x2E;
constexpr uint8_t kPrescale2 = 0x2F;

// Output frames per FM sample, by prescale.
uint8_t outputs_per_fm_sample(uint32_t prescale)
{
    return prescale == 2 ? 6 : prescale == 3 ? 9 : 18;
}

// Output frames per SSG sample, by prescale: the SSG prescaler follows the FM one.
uint32_t frames_per_ssg_sample(uint32_t prescale)
{
    return prescale == 2 ? 1 : prescale == 3 ? 2 : 4;
}

// Applies a prescaler address write; returns the new prescale.
uint32_t prescale_after(uint8_t address, uint32_t prescale)
{
    if (address == kPrescale6)
        return 6;
    if (address == kPrescale3)
        return prescale == 6 ? 3 : prescale;
    if (address == kPrescale2)
        return 2;
    return prescale;
}

// A chip with the OPN prescaler (YM2203, YM2608) at a prescale: the FM
// engine's clock, the output frames per FM sample and the SSG's resampling.
template <class Fm>
void apply_prescale(uint32_t prescale, Fm& fm, uint8_t& frames_per_fm_sample, psg_decimator& decimator)
{
    fm.SetClockPrescale(prescale);
    frames_per_fm_sample = outputs_per_fm_sample(prescale);
    decimator.Configure(frames_per_ssg_sample(prescale), 1);
}

// An address write of such a chip: a prescaler selection takes effect at once.
template <class Fm>
void select_prescale(uint8_t address, Fm& fm, uint8_t& frames_per_fm_sample, psg_decimator& decimator)
{
    const uint32_t prescale = fm.ClockPrescale();
    const uint32_t next = prescale_after(address, prescale);
    if (next != prescale)
        apply_prescale(next, fm, frames_per_fm_sample, decimator);
}

} // namespace

// ---------------------------------------------------------------- YM2203

ym2203::ym2203(fmx_interface& intf)
    : m_intf(intf), m_fm(intf), m_ssg(intf), m_decimator(m_ssg, false)
{
    apply_prescale(6, m_fm, m_outputs_per_fm_sample, m_decimator);
}

void ym2203::Reset()
{
    m_fm.Reset();
    m_ssg.Reset();
}

void ym2203::WriteAddress(uint8_t data)
{
    m_address = data;
    select_prescale(data, m_fm, m_outputs_per_fm_sample, m_decimator);
}

void ym2203::WriteData(uint8_t data)
{
    if (m_address > 0x0F)
        m_fm.Write(m_address, data);
    else
        m_ssg.Write(m_address & 0x0F, data);
    m_intf.OnWriteBusy(kBusyCycles * m_fm.ClockPrescale());
}

void ym2203::Write(uint32_t port, uint8_t data)
{
    if (port & 1)
        WriteData(data);
    else
        WriteAddress(data);
}

uint8_t ym2203::Read(uint32_t port)
{
    if (port & 1)
        return m_address <= 0x0F ? m_ssg.Read(m_address) : 0;
    return m_fm.Status() & 0x7F;
}

void ym2203::clock_fm()
{
    m_fm.Clock(fm_engine::ALL_CHANNELS);
    fm_output out;
    out.Clear();
    m_fm.Output(out, 0, 32767, m_output_mask & fm_engine::ALL_CHANNELS);
    m_last_fm = round_dac(out.data[0]);
}

void ym2203::Generate(output_data* frames, uint32_t count)
{
    uint32_t index = m_decimator.Index();
    for (uint32_t i = 0; i < count; ++i) {
        if (frames_into_fm_sample(index + i, m_outputs_per_fm_sample) == 0)
            clock_fm();
        frames[i].data[0] = m_last_fm;
    }
    m_decimator.Resample(frames, count);
}

uint32_t ym2203::GenerateRuns(fm_run<output_data>* runs, uint32_t max_runs, uint32_t frames)
{
    // The runs first, each with the number of the FM sample it holds (0 the
    // one before the call, n the call's n-th), then the call's FM samples
    // in one go: the SSG's runs do not depend on the FM.
    max_runs = std::min(max_runs, kMaxRunBatch);
    const uint32_t per = m_outputs_per_fm_sample;
    // A run ends at the FM sample's end at the latest.
    uint32_t fm_samples = 0;
    const uint32_t n = m_decimator.ResampleRunsBetween(runs, max_runs, frames, per,
                                                       frames_into_fm_sample(m_decimator.Index(), per), fm_samples);
    if (fm_samples == 0) {
        for (uint32_t i = 0; i < n; ++i)
            runs[i].value.data[0] = m_last_fm;
        return n;
    }
    fm_output fm[kMaxRunBatch];
    m_fm.ClockAndOutput(fm, fm_samples, fm_engine::ALL_CHANNELS, 0, 32767, m_output_mask & fm_engine::ALL_CHANNELS);
    int32_t value[kMaxRunBatch + 1];
    value[0] = m_last_fm;
    for (uint32_t i = 0; i < fm_samples; ++i)
        value[i + 1] = round_dac(fm[i].data[0]);
    for (uint32_t i = 0; i < n; ++i)
        runs[i].value.data[0] = value[runs[i].value.data[0]];
    m_last_fm = value[fm_samples];
    return n;
}

// ---------------------------------------------------------------- YM2608

namespace {

// Built-in rhythm memory of the YM2608, inclusive byte ranges: bass drum,
// snare, top cymbal, hi-hat, tom, rim shot.
constexpr uint16_t kRhythmRange[6][2] = {
    {0x0000, 0x01BF}, {0x01C0, 0x043F}, {0x0440, 0x1B7F},
    {0x1B80, 0x1CFF}, {0x1D00, 0x1F7F}, {0x1F80, 0x1FFF},
};

// ADPCM-A register bases for the start and end addresses.
constexpr uint32_t kStartLow = 0x10, kStartHigh = 0x18, kEndLow = 0x20, kEndHigh = 0x28;

} // namespace

ym2608::ym2608(fmx_interface& intf) : opna_adpcm_chip(intf, 0)
{
    apply_prescale(6, m_fm, m_outputs_per_fm_sample, m_decimator);
}

void ym2608::Reset()
{
    m_fm.Reset();
    m_ssg.Reset();
    m_adpcm_a.Reset();
    m_adpcm_b.Reset();
    for (uint32_t ch = 0; ch < 6; ++ch) {
        m_adpcm_a.Write(kStartLow + ch, kRhythmRange[ch][0] & 0xFF);
        m_adpcm_a.Write(kStartHigh + ch, kRhythmRange[ch][0] >> 8);
        m_adpcm_a.Write(kEndLow + ch, kRhythmRange[ch][1] & 0xFF);
        m_adpcm_a.Write(kEndHigh + ch, kRhythmRange[ch][1] >> 8);
    }
    m_irq_enable = 0x1F;
    m_flag_control = 0x1C;
    m_fm.SetIrqMask(m_irq_enable & ~m_flag_control & 0x1F);
    read_status_hi();
}

void ym2608::WriteAddress(uint8_t data)
{
    m_address = data;
    select_prescale(data, m_fm, m_outputs_per_fm_sample, m_decimator);
}

void ym2608::write_low(uint8_t reg, uint8_t data)
{
    if (reg <= 0x0F) {
        m_ssg.Write(reg, data);
    } else if (reg <= 0x1F) {
        m_adpcm_a.Write(reg & 0x0F, data);
    } else if (reg == 0x29) {
        // IRQ enable; bit 7 also switches channels 3-5 on.
        m_irq_enable = data;
        m_fm.SetIrqMask(m_irq_enable & ~m_flag_control & 0x1F);
        m_intf.SyncCheckInterrupts();
    } else {
        m_fm.Write(reg, data);
    }
}

void ym2608::write_high(uint8_t reg, uint8_t data)
{
    if (reg <= 0x0F) {
        m_adpcm_b.Write(reg, data);
    } else if (reg == 0x10) {
        if (data & 0x80) {
            // IRQ reset: clear every flag.
            m_fm.SetStatus(0);
            m_intf.SyncCheckInterrupts();
            m_adpcm_b.ClearStatus(adpcm_b_unit::STATUS_EOS | adpcm_b_unit::STATUS_PLAYING);
        } else {
            m_flag_control = data;
            m_fm.SetIrqMask(m_irq_enable & ~data & 0x1F);
            m_intf.SyncCheckInterrupts();
        }
    } else {
        m_fm.Write(0x100 | reg, data);
    }
}

uint8_t ym2608::read_status_hi()
{
    uint8_t b = m_adpcm_b.Status();
    uint8_t s = uint8_t((m_fm.Status() & 0x53) | ((b & 3) << 2) |
                        ((b & adpcm_b_unit::STATUS_PLAYING) ? 0x20 : 0));
    s &= uint8_t(~(m_flag_control & 0x1F));
    m_fm.SetStatus(s);
    m_intf.SyncCheckInterrupts();
    return s;
}

uint8_t ym2608::Read(uint32_t port)
{
    switch (port & 3) {
    case 0:
        return m_fm.Status() & 3;
    case 1:
        if (m_address <= 0x0F)
            return m_ssg.Read(m_address);
        return m_address == 0xFF ? 1 : 0; // chip ID
    case 2:
        return read_status_hi();
    default:
        return (m_address & 0xFF) <= 0x0F ? m_adpcm_b.Read(m_address & 0x0F) : 0;
    }
}

void ym2608::clock_adpcm(uint32_t env)
{
    if ((env & 3) == 0) {
        // Tom and rim shot (channels 4, 5) run at half the rate of the others.
        m_adpcm_a.Clock((env & 4) ? 0x0F : 0x3F);
    }
    m_adpcm_b.Clock();
}

// ---------------------------------------------------------------- YM2610

ym2610::ym2610(fmx_interface& intf, uint8_t fm_channel_mask)
    : opna_adpcm_chip(intf, 8), m_fm_mask(fm_channel_mask)
{
    m_decimator.Configure(2, 1);
}

void ym2610::Reset()
{
    m_fm.Reset();
    m_ssg.Reset();
    m_adpcm_a.Reset();
    m_adpcm_b.Reset();
    m_eos_status = 0;
    m_flag_mask = 0xBF;
}

void ym2610::write_low(uint8_t reg, uint8_t data)
{
    if (reg <= 0x0D) {
        m_ssg.Write(reg, data);
    } else if (reg <= 0x0F) {
        // No I/O ports on this chip.
    } else if (reg <= 0x1B) {
        // The ADPCM-B always plays from its ROM: no recording, external memory.
        if (reg == 0x10)
            data = uint8_t((data & ~0x40) | 0x20);
        m_adpcm_b.Write(reg & 0x0F, data);
    } else if (reg == 0x1C) {
        // Flag control: set bits mask the end-of-sample flags and clear them.
        uint8_t bits = data & 0xBF;
        m_flag_mask = bits ^ 0xBF;
        m_eos_status &= uint8_t(~bits);
        if (data & 0x80)
            m_adpcm_b.ClearStatus(adpcm_b_unit::STATUS_EOS);
    } else {
        m_fm.Write(reg, data);
    }
}

void ym2610::write_high(uint8_t reg, uint8_t data)
{
    if (reg <= 0x2F)
        m_adpcm_a.Write(reg, data);
    else
        m_fm.Write(0x100 | reg, data);
}

uint8_t ym2610::Read(uint32_t port)
{
    switch (port & 3) {
    case 0:
        return m_fm.Status() & 3;
    case 1:
        if (m_address <= 0x0D)
            return m_ssg.Read(m_address);
        if (m_address <= 0x0F)
            return 0xFF;
        return m_address == 0xFF ? 1 : 0; // chip ID
    case 2:
        return m_eos_status & m_flag_mask;
    default:
        return 0;
    }
}

void ym2610::clock_adpcm(uint32_t env)
{
    if ((env & 3) == 0)
        m_eos_status |= uint8_t(m_adpcm_a.Clock(adpcm_a_unit::ALL_CHANNELS));
    m_adpcm_b.Clock();

    // Bit 6 keeps the last ADPCM-B end bit seen; bit 7 reports a change to set.
    bool b_end = m_adpcm_b.Status() & adpcm_b_unit::STATUS_EOS;
    if (b_end != ((m_eos_status & 0x40) != 0))
        m_eos_status = uint8_t((m_eos_status & 0x3F) | (b_end ? 0xC0 : 0));
}

// ---------------------------------------------------------------- YM2612

namespace {

constexpr uint8_t kDacData = 0x2A;
constexpr uint8_t kDacEnable = 0x2B;
constexpr uint8_t kDacLowBit = 0x2C;
constexpr uint16_t kPanChannel6 = 0x1B6;

// The YM2612 DAC's crossover step: non-negative values sit 4 above zero,
// negative ones 3 below.
int32_t crossover(int32_t v) { return v >= 0 ? v + 4 : v - 3; }

} // namespace

ym2612::ym2612(fmx_interface& intf) : m_intf(intf), m_fm(intf) {}

void ym2612::Reset()
{
    // The DAC data and enable keep their values.
    m_fm.Reset();
}

void ym2612::WriteAddress(uint8_t data) { m_address = data; }

void ym2612::WriteAddressHi(uint8_t data) { m_address = 0x100 | data; }

void ym2612::WriteData(uint8_t data)
{
    if (m_address & 0x100)
        return;
    switch (m_address) {
    case kDacData:
        m_dac_data = uint16_t((m_dac_data & 1) | ((data ^ 0x80) << 1));
        break;
    case kDacEnable:
        m_dac_enable = data >> 7;
        break;
    case kDacLowBit:
        m_dac_data = uint16_t((m_dac_data & ~1) | ((data >> 3) & 1));
        break;
    default:
        m_fm.Write(m_address, data);
        break;
    }
    m_intf.OnWriteBusy(kBusyCycles * m_fm.ClockPrescale());
}

void ym2612::WriteDataHi(uint8_t data)
{
    if (!(m_address & 0x100))
        return;
    m_fm.Write(m_address, data);
    m_intf.OnWriteBusy(kBusyCycles * m_fm.ClockPrescale());
}

void ym2612::Write(uint32_t port, uint8_t data)
{
    switch (port & 3) {
    case 0: WriteAddress(data); break;
    case 1: WriteData(data); break;
    case 2: WriteAddressHi(data); break;
    default: WriteDataHi(data); break;
    }
}

uint8_t ym2612::Read(uint32_t port)
{
    return (port & 3) == 0 ? m_fm.Status() & 0x7F : 0;
}

void ym2612::Generate(output_data* frames, uint32_t count)
{
    // What only a register write changes holds for the call: whether the
    // DAC takes channel 6's slot, the output mask and the DAC's two sides.
    const uint32_t fm_channels = m_dac_enable ? 5 : 6;
    const uint32_t fm_mask = m_output_mask & ((1u << fm_channels) - 1);
    int32_t dac_left = 0, dac_right = 0;
    if (m_dac_enable && (m_output_mask & 0x20)) {
        const int32_t d = crossover((m_dac_data & 0x100) ? int32_t(m_dac_data) - 0x200 : int32_t(m_dac_data));
        const uint8_t pan = m_fm.Regs().Reg(kPanChannel6);
        dac_left = (pan & 0x80) ? d : 4;
        dac_right = (pan & 0x40) ? d : 4;
    }
    for (uint32_t i = 0; i < count; ++i) {
        m_fm.Clock(fm_engine::ALL_CHANNELS);
        // Each of the FM slots goes through the DAC's crossover on its own;
        // a silent slot gives the crossover's offset.
        int32_t sample[fm_engine::CHANNELS];
        const uint32_t heard = m_fm.ComputeChannels(sample, 5, 256, fm_mask);
        int32_t left = dac_left, right = dac_right;
        for (uint32_t ch = 0; ch < fm_channels; ++ch) {
            const bool on = (heard >> ch) & 1;
            left += crossover(on && m_fm.Voice(ch).Left() ? sample[ch] : 0);
            right += crossover(on && m_fm.Voice(ch).Right() ? sample[ch] : 0);
        }
        // Six 9-bit channels (at most 6 x 260) fill the 16-bit range.
        frames[i].data[0] = left * 8192 / 390;
        frames[i].data[1] = right * 8192 / 390;
    }
}

} // namespace fmx
