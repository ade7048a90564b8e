// Pieces of the PC machine players' type records: the PC-9801 machine,
// MIDI and board options that the PC-9801VX and the DOS records list the
// same way, and the regions and closing options of every DOS record. Macros, since the records are
// aggregate tables; include only from a driver's source file.
#pragma once

// Each entry is an option's name, default and description. The macro ends without a comma, so the
// list using it supplies one. Do not put a // comment inside these macros: the backslashes join
// the lines before comments are removed, and the rest of the macro would be lost.
#define PC98_HEAD {"cpuclock", 2457600, "x86 base clock"}, {"clockmul", 2, "x86 clock multiple"}, \
                  {"extramsize", 0, "extend ram size"}
// By default MIDI is off and the module type is 0. The numbers in the brackets are plain text for
// the reader, so a change in the values an option takes needs its description changed by hand.
#define PC98_MIDI                                                                                                 \
  {"midiout", 0, "MIDI mode [0:off/1:on]"},                                                                       \
      {"midiout_type", 0,                                                                                         \
       "MIDI module type [0:NORMAL/1:MT-32 EMU/2:MT-32/3:CM-64/4:SC-55/5:M1/6:vermouth/7:SC-88/8:GM/9:SC-88Pro]"}, \
      {"midiout_mix", 544, "MIDI mixing level"}
// DOS_TAIL already ends with this row, while HOST_PORT_TAIL does not. A host-port record therefore
// lists it after the tail, and a DOS record that added it again would hold the option twice.
#define PC98_WSTIMER {"wstimer", 0, "use waveform synthesis update timer"}
#define SND_ROM {"dummysndrom", 0, "use dummy sound rom"}
#define FM3EX {"showfm3ex", 0, "show FM3Extend track"}
// The SSG default here is -13. The PC-88VA records use -4 and so write out their own rows. The
// names fm_mix and ssg_mix also occur in OPNA_LEVELS, so a record listing both macros would name
// those options twice.
#define OPN_LEVELS                                                                                          \
  {"opn_mix", 384, "YM2203(TOTAL) mixing level"}, {"fm_mix", 0, "YM2203(FM) mixing level"}, \
      {"ssg_mix", -13, "YM2203(SSG) mixing level"}
// `sep` is joined to its neighbours as adjacent string literals, so it must itself be a literal; a
// variable would not compile. An argument of "" gives "YM2608(TOTAL) mixing level", and " " puts a
// space before the bracket.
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
// Every DOS record: its regions, and the options it ends with.
#define DOS_FILES                                                                        \
  {{"code", "main memory"},                                                              \
   {"binary", "main memory immidate binary"},                                            \
   {"string", "main memory immidate string"},                                            \
   {"file", "dos file", {"offset means DOS opened handle"}},                             \
   {"conin", "console in", {"offset means DOS opened handle"}},                          \
   {"device", "dos device driver"},                                                      \
   {"shell", "dos shell file"}}
// The defaults 127, 40960 and 128 repeat the constants in dos_items.h, so change both together.
// "dosmemory" counts paragraphs of 16 bytes: 40960 x 16 = 655360 bytes. With "initseg" and
// "initoff" both 0 the title begins at the DOS start-up instead of init code of its own.
#define DOS_TAIL                                                                                                  \
  {"funcvect", 127, "mirl function vector"}, {"addressing", 0, "option addressing mode"},                         \
      {"initseg", 0, "code initialize segment"}, {"initoff", 0, "code initialize offset"},                        \
      {"dosmemory", 40960, "dos memory size"}, {"files", 128, "dos handle count"},                                \
      {"debug_mem", 0, "memory dump for debug"}, {"debug_mem2", 0, "memory dump for debug2"}, PC98_WSTIMER
// Every host-port record: its regions (more after them as arguments,
// each with its leading comma), and the options it ends with before
// "wstimer".
#define PC98_FILES(...)                                                                                          \
  {{"code", "main memory"},                                                                                      \
   {"binary", "main memory immidate binary"},                                                                    \
   {"string", "main memory immidate string"},                                                                    \
   {"bgm", "BGM data", {"offset means BGM number"}},                                                             \
   {"bgm2", "BGM data2", {"offset means BGM number"}},                                                           \
   {"strlist", "String List", {"offset means String number"}} __VA_ARGS__}
// The defaults from "funcvect" to "strlistmax" repeat the fallbacks in HostPortProtocol::Configure
// and must agree with them. They give each bank 32 x 4096 = 131072 bytes. With "strlistmax" at 0
// there is no room for strings, so a title with "strlist" items has to raise it. A load address of
// 0 means a start request copies nothing from that bank until the program sets an address.
#define HOST_PORT_TAIL                                                                                            \
  {"bootcs", 96, "x86 initialize segment"}, {"bootip", 0, "x86 initialize address"},                              \
      {"funcvect", 127, "mirl function vector"}, {"addressing", 0, "option addressing mode"},                     \
      {"dataaddr", 0, "music data load address"}, {"filesize", 4096, "music data file size"},                     \
      {"data2addr", 0, "music data2 load address"}, {"file2size", 4096, "music data2 file size"},                 \
      {"datamax", 32, "max number of music data"}, {"strlistmax", 0, "max number of string lists"},               \
      {"debug_mem", 0, "memory dump for debug"}, {"debug_mem2", 0, "memory dump for debug2"}
// The PC/AT records: the machine's options, and each board's subtype,
// title and options (ROW(subtype, title, options...)).
#define PCAT_HEAD {"cpuclock", 1193180, "x86 base clock"}, {"clockmul", 16, "x86 clock multiple"}, \
                  {"extramsize", 0, "extend ram size"}
// The caller passes the name of its own macro as ROW, which is expanded once for each board. ROW
// must be variadic: braces do not protect commas in macro arguments, so {"beep_mix", 256, "..."}
// arrives in three pieces that __VA_ARGS__ puts back together, and "ps1" brings two such options.
// No commas stand between the rows, so ROW has to supply any separator its table needs.
#define PCAT_BOARDS(ROW)                                                                                   \
  ROW("beep", "IBM PC/AT", {"beep_mix", 256, "BEEP mixing level"})                                         \
  ROW("adlib", "IBM PC/AT with AdLib", {"opl2_mix", 384, "YM3812 mixing level"})                           \
  ROW("soundblasterpro", "IBM PC/AT with SoundBlaster Pro", {"opl2_mix", 384, "YM3802 mixing level"})      \
  ROW("soundblaster16", "IBM PC/AT with SoundBlaster16", {"opl3_mix", 384, "YMF262 mixing level"})         \
  ROW("tandy", "IBM PCjr / Tandy 1000", {"dcsg_mix", 256, "SN76489 mixing level"})                         \
  ROW("ps1", "IBM PS/1", {"dcsg_mix", 256, "SN76489 mixing level"}, {"dac_mix", 256, "DAC mixing level"}) \
  ROW("gameblaster", "IBM PC/AT with GameBlaster", {"saa_mix", 256, "SAA1099 mixing level"})
