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
    // Nothing of the bootleg board starts its MSM5205: no address of its
    // map reaches the chip, so no program can sound it.
    {"bootleg", "combatscb", "MSM5205"},
    // Dacholer's driver mixes its MSM5205 but nothing starts a voice: the board feeds it nibble by
    // nibble, which the chip here (a block player) cannot take.
    {"nichibutsu", "dacholer", "MSM5205"},
    {"pcat", "ps1", "[ssDAC]"},  // no port of the machine writes it
    {"pcatdos", "ps1", "[ssDAC]"},  // no port of the machine writes it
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
