// MSX music-driver programs the user supplies, run on the MSX machine:
// MGSDRV ("MGSDRV.COM"), Kinrou 5-go ("KINROU5.DRV"), MPK ("MPK.BIN" or
// "MPK103.BIN"), the ProTracker 3 player ("PT3PLAY.COM") and NDP
// ("NDP.BIN"). The program is loaded at the address it expects, a small boot
// program of this player (at 0x0400, 0x0C00 for ProTracker 3) sets it up
// and serves the machine's command port, and each Play copies the chosen
// music data to the program's data address. Only Open differs from the
// machine's: the memories, ports, slots, chips, Play and Stop are MsxDriver's,
// and the one machine instance pointer serves both classes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "drivers/msx/msx_driver.h"

class ssDriverConfig;

class MgsDriver : public MsxDriver {
 public:
  enum Player : int { kMgsdrv = 0, kKinrou5 = 1, kMpk = 2, kPt3 = 3, kNdp = 4 };

  static ssSoundDriver* Create(ssIfDriverConfig* config);
  static void Register(ssDriverRegistry& registry);
  static MgsDriver* GetInstance() { return mgs_instance_; }

  ~MgsDriver() override;
  bool Open(ssIfDriverConfig* config) override;

  int GetPlayer() const { return player_; }
  // The title of music data: the player's prefix and the text in the data.
  std::string ReadTitle(const uint8_t* data) const;

 private:
  explicit MgsDriver(int player);
  void ApplySettings();
  bool LoadMusic(ssDriverConfig* entry, bool& quiet_failure);
  bool LoadProgram(bool direct);

  static MgsDriver* mgs_instance_;

  int player_;
};
