/*
 * Models three tone counters, a noise shift register and an envelope step, and turns them, with
 * sixteen registers, into three channel amplitudes. Clock() moves this state by one sample, and
 * Advance() reaches the same state for n samples by arithmetic. ClockAndOutput() also forecasts
 * how many later samples leave the output alone; a caller reports those through SkipQuiet(), which
 * gathers them in m_pending. Clock() and Write() count the gathered samples before they change
 * anything, so the old register values apply to them.
 */
#include "sound/fm/engines/fmx/fmx_ssg.h"

#include <algorithm>
#include <cstdint>

#include "sound/fm/engines/fmx/fmx_engine.h"

namespace fmx {

namespace {

// Output amplitude of each 5-bit SSG volume (logarithmic DAC, 1.5 dB steps).
constexpr int32_t kAmplitude[32] = {
    0,    32,   78,   141,  178,  222,  262,  306,  369,  441,   509,   585,   701,   836,   965,   1112,
    1334, 1595, 1853, 2146, 2576, 3081, 3576, 4135, 5000, 6006, 7023, 8155, 9963, 11976, 14132, 16382,
};

// Register numbers.
constexpr uint32_t kMixer = 7;
constexpr uint32_t kEnvShape = 13;
constexpr uint32_t kPortA = 14;
constexpr uint32_t kPortB = 15;

// Envelope shape bits (register 13).
constexpr uint8_t kShapeHold = 0x01;
constexpr uint8_t kShapeAlternate = 0x02;
constexpr uint8_t kShapeAttack = 0x04;
constexpr uint8_t kShapeContinue = 0x08;

// A ramp has 32 steps, 0 to 31, so step 32 is the first past it and the place where one-shot
// shapes park.
constexpr uint32_t kEnvFinished = 32;

// Host access class of the I/O ports.
constexpr uint32_t kAccessIo = 0;

} // namespace

psg_unit::psg_unit(fmx_interface& intf) : m_intf(intf) {}

// Skipped samples are dropped uncounted, since the counters they belong to are cleared as well.
// The output mask keeps its value.
void psg_unit::Reset()
{
    m_quiet = 0;
    m_pending = 0;
    for (auto& r : m_regs)
        r = 0;
    for (uint32_t ch = 0; ch < 3; ++ch) {
        m_tone_count[ch] = 0;
        m_tone_state[ch] = 0;
    }
    m_noise_count = 0;
    // The shift register must not start at 0: its feedback would then be 0 too and the noise would
    // never move.
    m_noise_state = 1;
    m_env_count = 0;
    m_env_step = 0;
}

uint32_t psg_unit::tone_period(uint32_t ch) const
{
    uint32_t period = m_regs[ch * 2] | ((m_regs[ch * 2 + 1] & 0x0F) << 8);
    // Period 0 acts as 1, which also keeps run_counter() from dividing by zero.
    return period == 0 ? 1 : period;
}

void psg_unit::ClockAndOutput(int32_t (&out)[OUTPUTS])
{
    Clock();
    Output(out);
    // The forecast counts up to and including the sample that may change the output, so one less
    // is quiet.
    m_quiet = clocks_to_change() - 1;
}

void psg_unit::Clock()
{
    flush();
    m_quiet = 0;
    for (uint32_t ch = 0; ch < 3; ++ch) {
        if (++m_tone_count[ch] >= tone_period(ch)) {
            m_tone_state[ch] ^= 1;
            m_tone_count[ch] = 0;
        }
    }

    // The noise counter runs at half the tone rate; 17-bit LFSR, taps 0 and 3.
    ++m_noise_count;
    // The test against 1 matters at period 0, where the first count would already fire; with it,
    // periods 0 and 1 both step every 2 samples. Period 3 steps at count 6.
    if ((m_noise_count >> 1) >= (m_regs[6] & 0x1Fu) && m_noise_count != 1) {
        m_noise_state = (m_noise_state >> 1) ^ (((m_noise_state ^ (m_noise_state >> 3)) & 1) << 16);
        m_noise_count = 0;
    }

    uint32_t env_period = m_regs[11] | (m_regs[12] << 8);
    if (++m_env_count >= env_period) {
        ++m_env_step;
        m_env_count = 0;
        // One-shot shapes stop at the end of their first ramp.
        uint8_t shape = m_regs[kEnvShape];
        // Repeating shapes run on past 32, because envelope_volume() takes the ramp direction from
        // bit 5 of the step.
        if (m_env_step >= kEnvFinished && ((shape & kShapeHold) || !(shape & kShapeContinue)))
            m_env_step = kEnvFinished;
    }
}

uint32_t psg_unit::noise_period() const
{
    // The counter steps the noise once (count >> 1) reaches the period and
    // the count is not 1: every 2 x period samples, every 2 at period 0.
    return std::max(2u * (m_regs[6] & 0x1Fu), 2u);
}

uint32_t psg_unit::envelope_period() const
{
    return std::max(uint32_t(m_regs[11] | (m_regs[12] << 8)), 1u);
}

bool psg_unit::envelope_finished() const
{
    uint8_t shape = m_regs[kEnvShape];
    return m_env_step >= kEnvFinished && ((shape & kShapeHold) || !(shape & kShapeContinue));
}

namespace {

// Events of a counter that fires at sample `first` (1 or more) from now and
// every `period` after: how many in n samples, and the counter after them.
struct CounterRun {
    uint32_t events;
    bool fired;
    uint32_t after; // samples since the last event, when fired
};

// With first 3, period 5 and n 14, events fall at samples 3, 8 and 13: past is 11, giving 1 + 11 /
// 5 = 3 events and 11 % 5 = 1 sample after the last.
CounterRun run_counter(uint32_t first, uint32_t period, uint32_t n)
{
    if (n < first)
        return {0, false, 0};
    // Mostly one event: no division.
    const uint32_t past = n - first;
    if (past < period)
        return {1, true, past};
    return {1 + past / period, true, past % period};
}

} // namespace

// Has to match n calls of Clock() exactly, so a change to either belongs in both. It must not call
// flush(), which calls it while m_pending is still set.
void psg_unit::Advance(uint32_t n)
{
    if (n == 0)
        return;
    for (uint32_t ch = 0; ch < 3; ++ch) {
        const uint32_t period = tone_period(ch);
        const uint32_t count = m_tone_count[ch];
        // A write can shorten the period below the running count, say to 20 at count 50; Clock()
        // would then fire on the next sample, hence the 1.
        const CounterRun r = run_counter(count < period ? period - count : 1, period, n);
        m_tone_count[ch] = r.fired ? r.after : count + n;
        // Two flips cancel, so the parity of the events is enough.
        m_tone_state[ch] ^= r.events & 1;
    }

    const uint32_t noise = noise_period();
    const CounterRun rn = run_counter(m_noise_count < noise ? noise - m_noise_count : 1, noise, n);
    m_noise_count = rn.fired ? rn.after : m_noise_count + n;
    // The shift register is stepped event by event, so the cost here grows with n; SkipQuiet()
    // bounds it by flushing from 0x10000 samples on.
    for (uint32_t i = 0; i < rn.events; ++i)
        m_noise_state = (m_noise_state >> 1) ^ (((m_noise_state ^ (m_noise_state >> 3)) & 1) << 16);

    const uint32_t env = envelope_period();
    const CounterRun re = run_counter(m_env_count < env ? env - m_env_count : 1, env, n);
    m_env_count = re.fired ? re.after : m_env_count + n;
    if (re.events) {
        uint8_t shape = m_regs[kEnvShape];
        if ((shape & kShapeHold) || !(shape & kShapeContinue))
            m_env_step = std::min(m_env_step + re.events, kEnvFinished);
        else
            m_env_step += re.events;
    }
}

// Takes the nearest event among the sources that are heard. The answer may be too early, as when
// the noise steps to an equal bit, but must not be too late. A tone at count 7 of 10 and noise at
// count 2 of 8 give min(3, 6) = 3, so two quiet samples follow the clocked one.
uint32_t psg_unit::clocks_to_change() const
{
    const uint8_t mixer = m_regs[kMixer];
    bool noise_heard = false, envelope_heard = false;
    uint32_t samples = UINT32_MAX;
    for (uint32_t ch = 0; ch < 3; ++ch) {
        const uint8_t amp = m_regs[8 + ch];
        // Silent whatever the sources do.
        if (!((m_output_mask >> ch) & 1) || amp == 0)
            continue;
        // A clear mixer bit lets the source through; a set one holds its gate open in Output(), so
        // its events cannot be heard.
        if (!((mixer >> ch) & 1)) {
            const uint32_t period = tone_period(ch);
            samples = std::min(samples, m_tone_count[ch] < period ? period - m_tone_count[ch] : 1);
        }
        noise_heard |= !((mixer >> (ch + 3)) & 1);
        envelope_heard |= (amp & 0x10) != 0;
    }
    if (noise_heard) {
        const uint32_t noise = noise_period();
        samples = std::min(samples, m_noise_count < noise ? noise - m_noise_count : 1);
    }
    if (envelope_heard && !envelope_finished()) {
        const uint32_t env = envelope_period();
        samples = std::min(samples, m_env_count < env ? env - m_env_count : 1);
    }
    return samples;
}

uint32_t psg_unit::envelope_volume() const
{
    uint8_t shape = m_regs[kEnvShape];
    bool attack = shape & kShapeAttack;
    bool alternate = shape & kShapeAlternate;
    // The held level is 31 when attack and alternate differ, as for shapes 0x0B and 0x0D, and 0
    // otherwise or without the continue bit.
    if (m_env_step >= kEnvFinished && ((shape & kShapeHold) || !(shape & kShapeContinue)))
        return ((shape & kShapeContinue) && attack != alternate) ? 31 : 0;
    bool rising = attack ^ (alternate && (m_env_step & 0x20));
    // XOR with 31 mirrors the ramp: step 3 gives 3 rising and 28 falling.
    return (m_env_step & 31) ^ (rising ? 0 : 31);
}

void psg_unit::Output(int32_t (&out)[OUTPUTS]) const
{
    uint32_t env = envelope_volume();
    uint8_t mixer = m_regs[kMixer];
    bool noise = m_noise_state & 1;
    for (uint32_t ch = 0; ch < 3; ++ch) {
        // With tone and noise both switched off in the mixer, both gates stay open and the channel
        // puts out a constant level.
        bool tone_on = (mixer >> ch) & 1 ? true : m_tone_state[ch] != 0;
        bool noise_on = (mixer >> (ch + 3)) & 1 ? true : noise;
        uint32_t volume = 0;
        if (tone_on && noise_on && ((m_output_mask >> ch) & 1)) {
            uint8_t amp = m_regs[8 + ch];
            if (amp & 0x10) {
                volume = env;
            } else {
                uint32_t level = amp & 0x0F;
                // Fixed levels land on the odd entries of the 32-step scale: 1 becomes 3 and 15
                // becomes 31, while 0 stays silent.
                volume = level * 2 + (level != 0 ? 1 : 0);
            }
        }
        out[ch] = kAmplitude[volume];
    }
}

uint8_t psg_unit::Read(uint32_t reg)
{
    reg &= 0x0F;
    uint8_t mixer = m_regs[kMixer];
    // Mixer bits 6 and 7 make the ports outputs when set; a port set to input asks the host
    // instead of returning the stored byte.
    if (reg == kPortA && !(mixer & 0x40))
        return m_intf.ExternalRead(kAccessIo, 0);
    if (reg == kPortB && !(mixer & 0x80))
        return m_intf.ExternalRead(kAccessIo, 1);
    return m_regs[reg];
}

void psg_unit::Write(uint32_t reg, uint8_t data)
{
    reg &= 0x0F;
    // The skipped samples ran under the old periods, so they are counted before the register
    // changes; the forecast is void after it.
    flush();
    m_quiet = 0;
    m_regs[reg] = data;
    uint8_t mixer = m_regs[kMixer];
    // Any write to the shape register restarts the ramp, even with an unchanged value, but leaves
    // m_env_count running.
    if (reg == kEnvShape)
        m_env_step = 0;
    else if (reg == kPortA && (mixer & 0x40))
        m_intf.ExternalWrite(kAccessIo, 0, data);
    else if (reg == kPortB && (mixer & 0x80))
        m_intf.ExternalWrite(kAccessIo, 1, data);
}

void psg_decimator::Configure(uint32_t outputs, uint32_t ssg_clocks)
{
    uint32_t ratio = ssg_clocks ? outputs / ssg_clocks : 1;
    // Rounds the ratio down to 1, 2 or 4 so that a mask can pick the frames that clock the SSG: 12
    // outputs per 4 clocks is 3, which becomes 2 (mask 1).
    m_clock_mask = ratio >= 4 ? 3 : ratio >= 2 ? 1 : 0;
}

} // namespace fmx
