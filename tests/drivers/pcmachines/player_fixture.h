// The PC machines' player programs of their tests and the family tone
// table: the assembled programs (programs/*.s), the song slots they read
// and the pitches they key.
//   opn_player     PC-9801: keys channel 1 of the chip at 188h/18Ah from the
//                  slot's F-number and block
//   opn_player_va  the same on the PC-88VA's ports
//   opl_player_at  the AdLib's YM3812 (388h/389h) from the slot's F-number
//                  and key-on byte
//   opl_player_98y, opl_player_98sb
//                  the same on the PC-9801's Y8950 (18Ch/18Eh) and SOUND
//                  BLASTER16 YMF262 (20D2h/21D2h)
//   riverhill_game the RIVER HILL games' sound entries, patched per game
//   dos_tone       the DOS players' resident .COM (dos_tone_fixture.h)
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "drivers/pcmachines/riverh98_driver.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/pcmachines/dos_tone_fixture.h"

namespace pcplayertest {

// An assembled program, or nothing when the build has not made it.
inline std::vector<uint8_t> ProgramFile(const std::string& name) {
  std::ifstream in(std::string(PCMACHINES_PROGRAMS_DIR) + "/" + name + ".bin", std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline constexpr uint16_t kFnum = 1040;

// An OPN song slot: channel 1's F-number and block, as the programs key
// them.
inline std::vector<uint8_t> OpnSong(uint16_t fnum, int block) {
  return {static_cast<uint8_t>(fnum), static_cast<uint8_t>(block << 3 | fnum >> 8)};
}
// Its pitch on the 26K board's YM2203 at 3.9936 MHz, which the 86 board's
// YM2608 at 7.9872 MHz (dividing by 144) shares.
inline double OpnHz(uint16_t fnum, int block) { return fnum * 3993600.0 * (1 << (block - 1)) / (72.0 * (1 << 20)); }

// An AdLib song slot: F-number low, then key on, block and F-number high.
inline std::vector<uint8_t> OplSong(int block) {
  return {static_cast<uint8_t>(dostone::kOplFnum), static_cast<uint8_t>(0x20 | block << 2 | dostone::kOplFnum >> 8)};
}

// A player program at 600h with song slots 1 (block 4) and 5 (block 5).
inline std::vector<boardtest::Member> PlayerMembers(const std::string& program, bool opl = false) {
  if (opl) return {{"player.bin", ProgramFile(program)}, {"song1.bin", OplSong(4)}, {"song5.bin", OplSong(5)}};
  return {{"player.bin", ProgramFile(program)}, {"song1.bin", OpnSong(kFnum, 4)}, {"song5.bin", OpnSong(kFnum, 5)}};
}
inline std::vector<boardtest::Rom> PlayerItems() {
  return {{"code", "player.bin", 0x600}, {"bgm", "song1.bin", 1}, {"bgm", "song5.bin", 5}};
}

// The RIVER HILL game with the play and stop entries of `variant`.
inline std::vector<uint8_t> RiverHillGame(int variant) {
  std::vector<uint8_t> game = ProgramFile("riverhill_game");
  if (game.size() < 6) return {};
  const RiverH98::Calls calls = RiverH98::CallsOf(variant);
  game[2] = static_cast<uint8_t>(calls.play);
  game[3] = static_cast<uint8_t>(calls.play >> 8);
  game[4] = static_cast<uint8_t>(calls.stop);
  game[5] = static_cast<uint8_t>(calls.stop >> 8);
  return game;
}

// A RIVER HILL song: 4 KB of a pattern whose first bytes are the F-number
// and block.
inline std::vector<uint8_t> RiverHillSong(uint16_t fnum, int block, uint8_t salt) {
  std::vector<uint8_t> song = boardtest::Pattern(4096, salt);
  song[0] = static_cast<uint8_t>(fnum);
  song[1] = static_cast<uint8_t>(block << 3 | fnum >> 8);
  return song;
}

// The DOS players' title: the .COM started from the shell line, its data
// file as handle 5 (the chip at `address_port`/`data_port`: the 26K board's
// or the PC-88VA's) and the console texts of codes 1 (block 4) and 2
// (block 5).
inline std::vector<boardtest::Member> DosOpnMembers(uint16_t address_port = 0x188, uint16_t data_port = 0x18A) {
  return {{"TONE.COM", ProgramFile("dos_tone")}, {"OPN.DAT", dostone::OpnData(address_port, data_port)}};
}
inline std::vector<boardtest::Rom> DosOpnItems() {
  return {{"file", "TONE.COM", 0x1000}, {"file", "OPN.DAT", 5}, {"conin", dostone::OpnKeyText(4), 1},
          {"conin", dostone::OpnKeyText(5), 2}, {"shell", "tone", 0}};
}
// The same on the AdLib card.
inline std::vector<boardtest::Member> DosAdLibMembers() {
  return {{"TONE.COM", ProgramFile("dos_tone")}, {"OPL.DAT", dostone::OplData()}};
}
inline std::vector<boardtest::Rom> DosAdLibItems() {
  return {{"file", "TONE.COM", 0x1000}, {"file", "OPL.DAT", 5}, {"conin", dostone::OplKeyText(4), 1},
          {"conin", dostone::OplKeyText(5), 2}, {"shell", "tone", 0}};
}

}  // namespace pcplayertest
