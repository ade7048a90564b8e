// Pieces of the PC-9801 players' type records, shared by the PC-9801VX
// records and the DOS ones: the machine options, the MIDI options and the
// board options that both list the same way. Macros, since the records are
// aggregate tables; include only from a driver's source file.
#pragma once

#define PC98_HEAD {"cpuclock", 2457600, "x86 base clock"}, {"clockmul", 2, "x86 clock multiple"}, \
                  {"extramsize", 0, "extend ram size"}
#define PC98_MIDI                                                                                                 \
  {"midiout", 0, "MIDI mode [0:off/1:on]"},                                                                       \
      {"midiout_type", 0,                                                                                         \
       "MIDI module type [0:NORMAL/1:MT-32 EMU/2:MT-32/3:CM-64/4:SC-55/5:M1/6:vermouth/7:SC-88/8:GM/9:SC-88Pro]"}, \
      {"midiout_mix", 544, "MIDI mixing level"}
#define PC98_WSTIMER {"wstimer", 0, "use waveform synthesis update timer"}
#define SND_ROM {"dummysndrom", 0, "use dummy sound rom"}
#define FM3EX {"showfm3ex", 0, "show FM3Extend track"}
#define OPN_LEVELS                                                                                          \
  {"opn_mix", 384, "YM2203(TOTAL) mixing level"}, {"fm_mix", 0, "YM2203(FM) mixing level"}, \
      {"ssg_mix", -13, "YM2203(SSG) mixing level"}
#define OPNA_LEVELS(sep)                                                                                         \
  {"opna_mix", 384, "YM2608" sep "(TOTAL) mixing level"}, {"fm_mix", 0, "YM2608" sep "(FM) mixing level"},       \
      {"ssg_mix", -13, "YM2608" sep "(SSG) mixing level"}, {"rhy_mix", 0, "YM2608" sep "(Rhythm) mixing level"}, \
      {"adpcm_mix", 0, "YM2608" sep "(ADPCM) mixing level"}
// The YM2608 without its ADPCM level, the SSG at `ssg`.
#define OPNA_RHYTHM_LEVELS(ssg)                                                                                 \
  {"opna_mix", 384, "YM2608(TOTAL) mixing level"}, {"fm_mix", 0, "YM2608(FM) mixing level"},       \
      {"ssg_mix", ssg, "YM2608(SSG) mixing level"}, {"rhy_mix", 0, "YM2608(Rhythm) mixing level"}
#define PCM86_LEVEL {"pcm_mix", 256, "86PCM mixing level"}
#define OPN2C_LEVEL {"opn2c_mix", 384, "YM3438 mixing level"}
