// SSG unit of the OPN-family fmx chips (YM2203, YM2608, YM2610): three
// square-wave tone channels, one noise generator and one envelope generator,
// plus the decimator that brings the SSG rate to the chip's output rate.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace fmx {

class fmx_interface;

class psg_unit {
public:
    static constexpr uint32_t OUTPUTS = 3;

    explicit psg_unit(fmx_interface& intf);

    void Reset();
    uint8_t Read(uint32_t reg);
    void Write(uint32_t reg, uint8_t data);
    // One SSG sample: advance tone, noise and envelope counters.
    void Clock();
    // The three channel amplitudes (0..16382) for the current state.
    void Output(int32_t (&out)[OUTPUTS]) const;

    // Samples in runs: Clock and Output, and then the count of the samples
    // after it that leave the output as it is (Quiet). Such samples may be
    // skipped (SkipQuiet): their counting is kept back and done at once
    // before anything looks at the counters.
    void ClockAndOutput(int32_t (&out)[OUTPUTS]);
    uint32_t Quiet() const { return m_quiet; }
    void SkipQuiet(uint32_t n)
    {
        m_quiet -= n;
        m_pending += n;
        // Counted now and then, so that no later look waits on a long count.
        if (m_pending >= 0x10000)
            flush();
    }
    // n samples at once, the same as n calls of Clock().
    void Advance(uint32_t n);

    // Bit n enables channel n's output (the chips mute SSG channels here).
    void SetOutputMask(uint32_t mask)
    {
        m_output_mask = mask & 7;
        m_quiet = 0;
    }
    uint32_t OutputMask() const { return m_output_mask; }

    // Register file, for register views.
    uint8_t Register(uint32_t reg) const { return m_regs[reg & 0x0F]; }

private:
    uint32_t tone_period(uint32_t ch) const;
    uint32_t envelope_volume() const;
    // The noise steps every noise_period() samples once its counter is
    // past the start, the envelope every envelope_period().
    uint32_t noise_period() const;
    uint32_t envelope_period() const;
    bool envelope_finished() const;
    // The samples from now until the first that may change the output (at
    // least 1; UINT32_MAX when none can): a tone that is heard flips, the
    // noise that is heard steps, or the envelope that is heard moves.
    uint32_t clocks_to_change() const;
    // Counts the samples skipped so far.
    void flush()
    {
        if (m_pending != 0) {
            Advance(m_pending);
            m_pending = 0;
        }
    }

    fmx_interface& m_intf;
    uint8_t m_regs[16] {};
    uint32_t m_tone_count[3] {};
    uint32_t m_tone_state[3] {};
    uint32_t m_noise_count = 0;
    uint32_t m_noise_state = 1;
    uint32_t m_env_count = 0;
    uint32_t m_env_step = 0;
    uint32_t m_output_mask = 7;
    // Samples from now that leave the output as it is, and samples skipped
    // and not yet counted.
    uint32_t m_quiet = 0;
    uint32_t m_pending = 0;
};

// Brings the SSG to the chip's output-frame rate: 1, 2 or 4 output frames
// per SSG sample. Separate mode writes the three amplitudes into outputs 1-3
// of each frame (YM2203); mixed mode writes (A + B + C) * 2 / 3 into output 2
// (YM2608, YM2610).
class psg_decimator {
public:
    psg_decimator(psg_unit& psg, bool mixed) : m_psg(psg), m_mixed(mixed) {}

    // outputs: chip output frames per `ssg_clocks` SSG samples.
    void Configure(uint32_t outputs, uint32_t ssg_clocks);

    // Fills the SSG part of `count` frames just produced and advances the
    // running frame index.
    template <typename Frame>
    void Resample(Frame* frames, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i) {
            if ((m_index & m_clock_mask) == 0) {
                m_psg.Clock();
                m_psg.Output(m_last);
            }
            if constexpr (std::size(Frame {}.data) >= 4) {
                if (!m_mixed) {
                    frames[i].data[1] = m_last[0];
                    frames[i].data[2] = m_last[1];
                    frames[i].data[3] = m_last[2];
                    ++m_index;
                    continue;
                }
            }
            frames[i].data[2] = (m_last[0] + m_last[1] + m_last[2]) * 2 / 3;
            ++m_index;
        }
    }

    // A run instead: the SSG part of the frame at the running index into
    // `frame` (clocking the SSG if a sample starts there) and how many
    // frames from there, at most max, hold it; the index moves past them.
    template <typename Frame>
    uint32_t ResampleRun(Frame& frame, uint32_t max)
    {
        const uint32_t phase = m_index & m_clock_mask;
        if (phase == 0) {
            if (m_psg.Quiet() > 0)
                m_psg.SkipQuiet(1);
            else
                m_psg.ClockAndOutput(m_last);
        }
        if constexpr (std::size(Frame {}.data) >= 4) {
            if (!m_mixed) {
                frame.data[1] = m_last[0];
                frame.data[2] = m_last[1];
                frame.data[3] = m_last[2];
            } else {
                frame.data[2] = (m_last[0] + m_last[1] + m_last[2]) * 2 / 3;
            }
        } else {
            frame.data[2] = (m_last[0] + m_last[1] + m_last[2]) * 2 / 3;
        }
        // The output holds over the quiet SSG samples: those in the run
        // are skipped at once.
        const uint32_t ratio = m_clock_mask + 1;
        const uint32_t first = ratio - phase; // frames to the next SSG sample
        const uint64_t holds = first + uint64_t(m_psg.Quiet()) * ratio;
        const uint32_t n = uint32_t(std::min<uint64_t>(max, holds));
        if (n > first)
            m_psg.SkipQuiet(((n - 1 - first) >> ratio_shift()) + 1);
        m_index += n;
        return n;
    }

    // Runs for frames whose output 0 changes every `per` frames (the FM
    // samples of the YM2203, YM2608 and YM2610), `into` frames past the
    // last change: up to max_runs runs over at most `frames` frames, as
    // ResampleRun would make them with each cut at the next change. A run's
    // output 0 is the number of its FM sample (0 the one held before, n the
    // n-th begun here), output 1 of a mixed-mode frame is left as it is;
    // returns the runs made and sets fm_samples to the FM samples begun.
    // The SSG state stays in locals over the batch.
    template <typename Run>
    uint32_t ResampleRunsBetween(Run* runs, uint32_t max_runs, uint32_t frames, uint32_t per,
                                 uint32_t into, uint32_t& fm_samples)
    {
        const uint32_t mask = m_clock_mask;
        const uint32_t ratio = mask + 1;
        const uint32_t shift = ratio_shift();
        uint32_t index = m_index;
        int32_t a = m_last[0], b = m_last[1], c = m_last[2];
        const auto mix = [&] { return (a + b + c) * 2 / 3; };
        int32_t mixed = mix();
        bool separate = false;
        if constexpr (std::size(decltype(Run {}.value) {}.data) >= 4)
            separate = !m_mixed;
        uint32_t quiet = m_psg.Quiet();
        // Quiet samples passed and not yet handed to the SSG.
        uint32_t skipped = 0;
        uint32_t fm = 0;
        uint32_t n = 0;
        while (frames > 0 && n < max_runs) {
            if (into == per)
                into = 0;
            fm += into == 0;
            const uint32_t phase = index & mask;
            if (phase == 0) {
                if (quiet > 0) {
                    --quiet;
                    ++skipped;
                } else {
                    m_psg.SkipQuiet(skipped);
                    skipped = 0;
                    m_psg.ClockAndOutput(m_last);
                    a = m_last[0], b = m_last[1], c = m_last[2];
                    mixed = mix();
                    quiet = m_psg.Quiet();
                }
            }
            Run& r = runs[n++];
            r.value.data[0] = int32_t(fm);
            if constexpr (std::size(decltype(Run {}.value) {}.data) >= 4) {
                if (separate) {
                    r.value.data[1] = a;
                    r.value.data[2] = b;
                    r.value.data[3] = c;
                } else {
                    r.value.data[2] = mixed;
                }
            } else {
                r.value.data[2] = mixed;
            }
            const uint32_t first = ratio - phase;
            const uint64_t holds = first + uint64_t(quiet) * ratio;
            const uint32_t count = uint32_t(std::min<uint64_t>(std::min(frames, per - into), holds));
            const uint32_t skip = count > first ? ((count - 1 - first) >> shift) + 1 : 0;
            quiet -= skip;
            skipped += skip;
            r.count = count;
            index += count;
            into += count;
            frames -= count;
        }
        m_psg.SkipQuiet(skipped);
        m_index = index;
        fm_samples = fm;
        return n;
    }

    uint32_t Index() const { return m_index; }
    uint32_t Ratio() const { return m_clock_mask + 1; }
    // log2 of the ratio (1, 2 or 4).
    uint32_t ratio_shift() const { return m_clock_mask == 3 ? 2 : m_clock_mask; }
    bool Mixed() const { return m_mixed; }

private:
    psg_unit& m_psg;
    uint32_t m_index = 0;
    int32_t m_last[psg_unit::OUTPUTS] {};
    uint32_t m_clock_mask = 0; // clock the SSG when (index & mask) == 0
    bool m_mixed;
};

} // namespace fmx
