// Aero Fighters, Turbo Force and V Goal Soccer: the Video System YM2610
// board with a 256 KB sound ROM, a Z80 at 5 MHz, and a stop code of its own
// (1, or 255 on V Goal Soccer; the "stop" option replaces it).
#pragma once
#include "drivers/videosystem/videosystem_board.h"

class ssDriverRegistry;
class ssIfDriverConfig;

class AerofgtDriver : public VsBoardOf<AerofgtDriver> {
 public:
  enum Variant : int { kAerofgt = 0, kTurbofrc = 1, kVgoalsoc = 2 };

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  // Files the factory and the records under "videosystem" and "tecmo".
  static void Register(ssDriverRegistry& registry);
  int GetVariant() const { return variant_; }

 private:
  explicit AerofgtDriver(int variant);
  void ReadBoardOptions(ssIfDriverConfig* config) override;
  int variant_;
};
