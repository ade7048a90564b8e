/*
 * Turns the registers of a PCM8 call into settings on one voice and leaves starting the sample to
 * the caller, which does so when a voice number comes back. Volume, rate code and pan are checked
 * separately, so an out-of-range field leaves its own setting alone.
 */
#include "drivers/sharp/x68k_pcm8_call.h"

#include "sound/chips/x68_pcm8.h"

namespace {
// The PCM rates of codes 8-14 (16-bit) and 16-22 (8-bit); codes 15 and 23
// take D3 >> 8.
constexpr uint32_t kPcmRates[7] = {15600, 16000, 22050, 24000, 32000, 44100, 48000};
}  // namespace

int x68k_pcm8_call(ssPCM8& pcm8, int pcm_mix, const X68kPcm8Call& call) {
  const uint32_t function = call.d0 & 0xFFF0;
  const int voice = int(call.d0 & 0xF);
  if ((function != 0x0000 && function != 0x0070) || voice >= ssPCM8::kVoices) return -1;
  const bool play = function == 0x0000;
  if (play && call.d2 == 0) {
    pcm8.Stop(voice);
    return -1;
  }
  const uint32_t volume = (call.d1 >> 16) & 0xFF;
  if (volume <= 15) pcm8.SetVolume(voice, int(volume));
  const uint32_t rate = (call.d1 >> 8) & 0xFF;
  int level = -1;
  if (rate <= 4) {
    pcm8.SetFormat(voice, ssADPCM::kFormatADPCM);
    pcm8.SetFrequency(voice, kX68kAdpcmRates[rate]);
    level = pcm_mix;
  } else if (rate == 5 || rate == 6) {
    pcm8.SetFormat(voice, rate == 5 ? ssADPCM::kFormatPCM16 : ssADPCM::kFormatPCM8);
    pcm8.SetFrequency(voice, 15600);
    level = pcm_mix;
  } else if (rate == 7) {
    level = pcm_mix;
  } else if (rate <= 23) {
    // Both PCM ranges share one table: code 18 gives (18 - 8) % 8 = 2, so 22050 Hz in 8-bit.
    const uint32_t index = (rate - 8) % 8;
    pcm8.SetFormat(voice, rate <= 15 ? ssADPCM::kFormatPCM16 : ssADPCM::kFormatPCM8);
    pcm8.SetFrequency(voice, index == 7 ? call.d3 >> 8 : kPcmRates[index]);
    level = pcm_mix / 8;
  } else if (rate <= 41) {
    level = pcm_mix / 8;
  }
  // The qualified name reaches the chip's volume in the base class, not the voice's; rate codes
  // above 41 skip it.
  if (level >= 0) pcm8.ssSoundChip::SetVolume(0, 0, level);
  const uint32_t pan = call.d1 & 0xFF;
  if (pan <= 3) pcm8.SetPan(voice, int(pan));
  if (!play) return -1;
  pcm8.Stop(voice);
  return voice;
}
