// Register recipes of the fmx golden tests, written through a sink
// w(register, data) so that the chip tests and the adaptor tests play the
// same voices: OPN-family FM voices with every operator sounding, the SSG
// set-up, and OPM voices.
#pragma once

#include <cstdint>

namespace fmx_test {

// OPN FM channel ch (0-5, 3-5 in the upper bank): every operator sounding
// with its own multiple, detune, rates and levels; SSG-EG mode `ssg` on the
// second operator; `b4` is the OPNA's pan/AMS/PMS byte.
template <class W>
void opn_voice(W&& w, uint32_t ch, uint8_t algorithm, uint8_t feedback, uint8_t ssg, uint8_t b4)
{
    const uint16_t bank = uint16_t((ch / 3) * 0x100);
    const uint16_t c = uint16_t(ch % 3);
    for (uint16_t o : {0, 4, 8, 12}) {
        const uint8_t n = uint8_t(o >> 2);
        w(bank + 0x30 + o + c, uint8_t(((ch * 3 + n) & 7) << 4 | (2 * n + ch) % 16)); // DT, MUL
        w(bank + 0x40 + o + c, uint8_t(n == 3 ? 0x02 : 0x14 + 6 * n + ch));          // TL
        w(bank + 0x50 + o + c, uint8_t(0x18 + 2 * n + ch + ((ch + n) & 3) * 0x40));  // KS, AR
        w(bank + 0x60 + o + c, uint8_t(0x06 + ch + n + (n & 1 ? 0x80 : 0)));         // AM, D1R
        w(bank + 0x70 + o + c, uint8_t(0x02 + n));                                   // D2R
        w(bank + 0x80 + o + c, uint8_t(0x36 + 0x20 * n + ch));                       // D1L, RR
        w(bank + 0x90 + o + c, n == 1 ? ssg : 0);                                    // SSG-EG
    }
    w(bank + 0xB0 + c, uint8_t(feedback << 3 | algorithm));
    w(bank + 0xB4 + c, b4);
    w(bank + 0xA4 + c, uint8_t(0x14 + 3 * ch));
    w(bank + 0xA0 + c, uint8_t(0x31 + 0x29 * ch));
}

// The YM2612 recipe's voice: every operator sounding with its own multiple
// and detune, SSG-EG mode `ssg` on the third operator, pan bits `pan` with
// AMS 2 and PMS 3.
template <class W>
void opn2_voice(W&& w, uint32_t ch, uint8_t algorithm, uint8_t feedback, uint8_t pan, uint8_t ssg)
{
    const uint16_t bank = uint16_t((ch / 3) * 0x100);
    const uint16_t c = uint16_t(ch % 3);
    for (uint16_t o : {0, 4, 8, 12}) {
        const uint8_t n = uint8_t(o >> 2);
        w(bank + 0x30 + o + c, uint8_t(((ch + n) & 7) << 4 | (n + 1 + ch) % 16)); // DT, MUL
        w(bank + 0x40 + o + c, uint8_t(n == 3 ? 0x04 : 0x18 + 4 * n));             // TL
        w(bank + 0x50 + o + c, uint8_t(0x1C + n + (ch & 1) * 0x40));               // KS, AR
        w(bank + 0x60 + o + c, uint8_t(0x08 + ch + (n == 1 ? 0x80 : 0)));          // AM, D1R
        w(bank + 0x70 + o + c, uint8_t(0x03 + n));                                 // D2R
        w(bank + 0x80 + o + c, uint8_t(0x47 + 0x10 * n));                          // D1L, RR
        w(bank + 0x90 + o + c, n == 2 ? ssg : 0);                                  // SSG-EG
    }
    w(bank + 0xB0 + c, uint8_t(feedback << 3 | algorithm));
    w(bank + 0xB4 + c, uint8_t(pan | 0x23)); // AMS 2, PMS 3
    w(bank + 0xA4 + c, uint8_t(0x18 + ch));
    w(bank + 0xA0 + c, uint8_t(0x40 + 0x17 * ch));
}

template <class W>
void opn_key(W&& w, uint32_t ch, uint8_t slots)
{
    w(0x28, uint8_t(slots << 4 | (ch % 3) | ((ch / 3) << 2)));
}

// The first `channels` voices, each with its own algorithm, feedback,
// SSG-EG mode and pan/LFO sensitivity, keyed on.
template <class W>
void opn_voices(W&& w, uint32_t channels)
{
    const uint8_t ssg_modes[6] = {0x08, 0x09, 0x0A, 0x0B, 0x0D, 0x0E};
    const uint8_t b4[6] = {0xC0 | 0x23, 0x80 | 0x17, 0x40 | 0x31, 0xC0, 0xC0 | 0x35, 0x80 | 0x02};
    for (uint32_t ch = 0; ch < channels; ++ch)
        opn_voice(w, ch, uint8_t((3 * ch + 1) % 8), uint8_t((ch + 5) % 8), ssg_modes[ch], b4[ch]);
    for (uint32_t ch = 0; ch < channels; ++ch)
        opn_key(w, ch, 0x0F);
}

// The SSG: tone A at full level, tone and noise B on the envelope, tone C
// at a middle level, the envelope repeating.
template <class W>
void ssg_tones(W&& w)
{
    const uint8_t setup[][2] = {{0, 0x23}, {1, 0x01}, {2, 0x45}, {3, 0x00}, {4, 0xE7}, {5, 0x02},
                                {6, 0x07}, {7, 0x2D}, {8, 0x0F}, {9, 0x10}, {10, 0x09},
                                {11, 0x30}, {12, 0x00}, {13, 0x0E}};
    for (const auto& r : setup)
        w(r[0], r[1]);
}

// OPM channel c (0-7): its own connection, feedback, pan, key code and
// fraction, LFO sensitivities; every operator with its own DT1, MUL, DT2
// and rates, AM on the second and fourth.
template <class W>
void opm_voice(W&& w, uint8_t c)
{
    const uint8_t pans[8] = {0xC0, 0x80, 0x40, 0xC0, 0xC0, 0x00, 0x80, 0xC0};
    w(0x20 + c, uint8_t(pans[c] | ((c + 3) % 8) << 3 | (5 * c + 2) % 8));
    w(0x28 + c, uint8_t(((2 + c % 5) << 4) | (c * 5 + 1) % 15));
    w(0x30 + c, uint8_t(c * 29 << 2));
    w(0x38 + c, uint8_t(((c + 1) % 8) << 4 | c % 4));
    for (uint8_t n = 0; n < 4; ++n) {
        const uint8_t r = uint8_t(8 * n + c);
        w(0x40 + r, uint8_t(((c + 2 * n) % 8) << 4 | (3 * n + c) % 16)); // DT1, MUL
        w(0x60 + r, uint8_t(n == 3 || (n == 1 && c % 2) ? 0x04 + c : 0x18 + 5 * n + c)); // TL
        w(0x80 + r, uint8_t(((c + n) % 4) << 6 | (0x16 + 3 * n + c % 4)));  // KS, AR
        w(0xA0 + r, uint8_t((n & 1 ? 0x80 : 0) | (0x05 + c + n)));           // AM, D1R
        w(0xC0 + r, uint8_t(((c + n) % 4) << 6 | (0x02 + n)));               // DT2, D2R
        w(0xE0 + r, uint8_t((0x2 + 3 * n + c % 3) << 4 | (0x05 + 2 * n + c % 2))); // D1L, RR
    }
}

} // namespace fmx_test
