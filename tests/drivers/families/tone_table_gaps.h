// What no row of the family tone table sounds yet: a subtype whose path has
// no row (chip empty), or a chip of a path that its rows leave silent. The
// coverage test lets these pass and fails once a row sounds one, so that the
// entry goes with it; the list only shrinks. With MIRL_TONE_GAPS set in its
// environment the coverage test prints what is unsounded as entries.
#pragma once

namespace tonetable {

struct Gap {
  const char* family;
  const char* subtype;
  const char* chip;  // "": the whole path
};

inline constexpr Gap kGaps[] = {
    {"allumer", "madshark", ""},
    {"allumer", "blandia", ""},
    {"alpha", "sstingry", "AY-3-8910"},
    {"alpha", "sstingry", "[ssDAC]"},
    {"alpha", "kyros", ""},
    {"alpha", "equites", "MSM5232"},
    {"alpha", "equites", "[ssDAC]"},
    {"alpha", "68k2", "YM2413"},
    {"alpha", "68k2", "[ssDAC]"},
    {"alpha", "exctsccr", "[ssDAC]"},
    {"atari", "jedi", "TMS5220"},
    {"atari", "jsa1", "137430"},
    {"atari", "jsa1", "TMS5220"},
    {"atari", "jsa2", "MSM6295"},
    {"atari", "gauntlet", ""},
    {"atari", "system2", ""},
    {"atari", "system1", "137430"},
    {"atari", "system1", "TMS5220"},
    {"athena", "daioh", ""},
    {"banpresto", "kamenrid", ""},
    {"banpresto", "gundhara", ""},
    {"banpresto", "utoukond", "X1-010"},
    {"bootleg", "outrun", "YM2151"},
    {"bootleg", "combatscb", "MSM5205"},
    {"capcom", "slipstrm", "RF5C68"},
    {"capcom", "tigerroad", "MSM5205"},
    {"cave", "korokoro", ""},
    {"cave", "crusherm", ""},
    {"dataeast", "csilver", "MSM5205"},
    {"dataeast", "kchampvs", "MSM5205"},
    {"dataeast", "kchamp", "[ssDAC]"},
    {"dataeast", "brkthru", "YM3526"},
    {"dataeast", "exprraid", ""},
    {"dataeast", "battlera", "HuC6280"},
    {"dataeast", "battlera", "MSM5205"},
    {"dataeast", "zerotrgt", ""},
    {"dataeast", "disco", ""},
    {"dataeast", "cntsteer", "[ssDAC]"},
    {"dataeast", "deco32", "MSM6295"},
    {"dataeast", "thndzone", "MSM6295"},
    {"dataeast", "thndzone", "YM2203"},
    {"dynax", "mjflove", ""},
    {"dynax", "akamaru", "YMZ284"},
    {"fuuki", "fg2", "MSM6295"},
    {"fuuki", "fg2", "YM3812"},
    {"hanafram", "snowbros2", "MSM6295"},
    {"irem", "m92", "GA20"},
    {"jaleco", "ginganin", "Y8950"},
    {"jaleco", "cybattlr", "MSM6295"},
    {"jaleco", "bigrun", "MSM6295"},
    // Not sounded yet: its recipe copies only 10 bytes of the cartridge and takes its song loads
    // through reads of 1C08h, so a row needs a program loaded that way.
    {"megadrive", "sorcerian", ""},
    // Not sounded yet: its recipe sends each code as a command sequence through writes of 0003h,
    // which a row's program has to answer.
    {"megadrive", "devilcrash", ""},
    // Not sounded yet: the YM2612 is reached only through the title's 68000 and Z80 recipe
    // together.
    {"megadrive", "007", "YM2612"},
    // Dacholer's driver mixes its MSM5205 but nothing starts a voice: the board feeds it nibble by
    // nibble, which the chip here (a block player) cannot take.
    {"nichibutsu", "dacholer", "MSM5205"},
    {"pc9821", "soundblaster16", "CT1741"},
    {"pc9821", "86", "PC-9801-86 PCM"},
    {"pc9821", "86+otomix2", "PC-9801-86 PCM"},
    {"pc9821", "86+otomix2", "YM3438"},
    {"pc9821", "otomichan", "YM3438"},
    {"pc9821dos", "soundblaster16", "CT1741"},
    {"pc9821dos", "86", "PC-9801-86 PCM"},
    {"pc9821dos", "86+otomix2", "PC-9801-86 PCM"},
    {"pc9821dos", "86+otomix2", "YM3438"},
    {"pc9821dos", "otomichan", "YM3438"},
    {"pc98dos", "soundblaster16", "CT1741"},
    {"pc98dos", "86", "PC-9801-86 PCM"},
    {"pc98dos", "86+otomix2", "PC-9801-86 PCM"},
    {"pc98dos", "86+otomix2", "YM3438"},
    {"pc98dos", "soundorchestrav", "YM2203"},
    {"pc98dos", "soundorchestra", "YM3812"},
    {"pc98dos", "otomichan", "YM3438"},
    {"pc98vx", "soundblaster16", "CT1741"},
    {"pc98vx", "86", "PC-9801-86 PCM"},
    {"pc98vx", "86+otomix2", "PC-9801-86 PCM"},
    {"pc98vx", "86+otomix2", "YM3438"},
    {"pc98vx", "soundorchestrav", "YM2203"},
    {"pc98vx", "soundorchestra", "YM3812"},
    {"pc98vx", "otomichan", "YM3438"},
    {"pcat", "soundblasterpro", "CT1341"},
    {"pcat", "soundblaster16", "CT1741"},
    {"pcat", "ps1", "[ssDAC]"},
    {"pcatdos", "soundblasterpro", "CT1341"},
    {"pcatdos", "soundblaster16", "CT1741"},
    {"pcatdos", "ps1", "[ssDAC]"},
    // Gladiator's MSM5205 is fed by the board's ADPCM processor, which the driver does not run:
    // nothing starts a voice.
    {"taito", "gladiatr", "MSM5205"},
    // Empire City's driver maps no write that reaches its MSM5205 (the board feeds it nibble by
    // nibble).
    {"taito", "empcity", "MSM5205"},
    // Ashita no Joe's program can only stop its MSM5205 (the board feeds it nibble by nibble):
    // nothing starts a voice.
    {"taito", "ashnojoe", "MSM5205"},
    // Fire Trap's sample clock interrupts the 6502 to feed nibbles, which the block-playing MSM5205
    // here cannot take; only its stop is wired.
    {"woodplace", "firetrap", "MSM5205"},
};

}  // namespace tonetable
