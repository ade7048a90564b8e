// Whether a screenshot shows a text as the player draws it. The text is drawn
// once more by the player's own back end (the sprite device of display
// method 0) with the same skin, face and colour; every pixel that its glyphs
// cover fully must then appear in that colour at one place of the shot.
#pragma once

#include <string>

namespace mirl_test {

struct TextLook {
  std::string skin_dir;  // the skin the player used (its colours)
  std::string font;      // the font setting ("" the default face)
  int font_size = 16;    // the font_size setting
  int kind = 1;          // colour kind: 0 selector text, 1 title line
};

// True when the BMP file at path shows text (code page 932 bytes, as the
// screen passes it) drawn with look.
bool screenshot_shows_text(const std::string& path, const std::string& text, const TextLook& look);

}  // namespace mirl_test
