// SNES sound-processor snapshots (SPC files): the state of the SNES audio
// unit saved while a game played. The outside SNES sound library runs them
// (ssSNESAPU); this driver finds and reads a snapshot and its optional
// Script700 companion, names the title from the snapshot's ID666 text tag,
// and starts and stops the chip. It plays an SPC file opened directly and
// title-list entries whose "data" items name snapshots inside 7z or zip
// archives, the item's offset being the sound code that plays it.
//
// Nothing fails as silence: without the SNES sound library the title does
// not open (the error names the library and its ini key), and a code whose
// snapshot is missing, unreadable or no SPC file fails Play with its text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drivers/base/board_sound_driver.h"
#include "platform/sync.h"
#include "titles/driver_config.h"

class ssDriverRegistry;
class ssSNESAPU;
class ssSevenZip;
class ssTimer;

class SPCDriver : public ssSoundDriver {
 public:
  static constexpr size_t kSnapshotSize = 0x20000;  // 128 KB: a snapshot with its extended tag
  // Script700 companions larger than this are not read (a script is text
  // of a few kilobytes; the bound keeps a stray large file out of memory).
  static constexpr int32_t kMaxScriptSize = 0x100000;
  static constexpr double kTimerPeriod = 1.0 / 120.0;
  static constexpr int kApuMix = 256;

  // Files the factory and the "snes"/"spc" record.
  SS_BOARD_FACTORY_DECL;
  static SPCDriver* Instance() { return instance_; }

  ~SPCDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void Update(double, double) override {}
  void OnTimer(int) override {}
  bool Play(int code) override;
  bool Stop() override;
  bool NoPlayTimeLimit() override { return true; }

  // The companion-script search for a snapshot: "<base>.700", "<base>.7SE",
  // "<base>.700.TXT", "<base>.7SE.TXT", then "65816" with those endings in
  // the snapshot's folder; in the archive when one is given, else on disk.
  struct Script {
    std::string name;
    int32_t size = 0;
  };
  static bool spc_find_script(const std::string& name, ssSevenZip* archive, Script* found);
  // The entry's name from the snapshot's ID666 text tag, or "[SPC] " and the
  // file's base name when the tag's texts are all empty.
  static std::string TitleFromTag(const uint8_t* snapshot, const std::string& path);

  ssSNESAPU* GetApu() const { return apu_; }
  const uint8_t* GetSnapshot() const { return snapshot_.get(); }
  const std::vector<char>& GetScript() const { return script_; }

 private:
  SPCDriver();
  bool OpenFile(ssDriverConfig* entry);
  bool CheckItems();
  // Reads a found script whole, followed by a zero byte; empty when it does
  // not read.
  std::vector<char> ReadScript(const Script& script, ssSevenZip* archive);
  const char* ScriptText() const { return script_.empty() ? nullptr : script_.data(); }

  static inline SPCDriver* instance_ = nullptr;

  plat::CriticalSection apu_lock_;  // held by the chip while it renders
  ssSNESAPU* apu_ = nullptr;
  ssTimer* timer_ = nullptr;
  std::unique_ptr<uint8_t[]> snapshot_;
  std::vector<char> script_;
  std::vector<ssRomEntry> items_;  // the entry's "data" items, kept for Play
  std::unique_ptr<ssSevenZip> archive_;
};
