// mirl-render: plays one sound code of a title without a window or an audio
// device and writes what the player would output into a WAV file.
//
//   mirl-render [--ini FILE] [--dir DIR] --archive NAME --family F --type T
//               [--rom REGION:OFFSET:FILE ...] [--option NAME=VALUE ...]
//               --code N [--seconds S] --out FILE.wav
//
// The title is opened and started as the player's sound task does it: the
// driver selection opens the registry's driver for the family and subtype
// (with the title's "total_mix"), the start-up that the sound thread gives a
// newly opened driver runs (a deferred start's FinishStart, then the first
// slice, so that the sound program has booted), and only then the code is
// sent. --ini names the player's ini file: its [config] keys (engines, mix
// levels, clocks, sampling rate, data_dir, search_recursive ...) are read as
// the player reads them; without it the defaults hold. --dir replaces the
// search directories (without it and without --ini: the current directory);
// they are indexed as the player's title load indexes its data directories.
// Numbers take C notation (0x10). FILE may be a pipe (/dev/stdout): the WAV
// then carries a streaming header.
//
// A title that cannot play is an error, never a silent WAV: no item for any
// region its driver's record lists, a missing archive or member, a member
// that does not read back, a file the driver refuses, an Open that fails or
// a code the driver cannot start each print the reason (the driver's own
// text where it has one) on standard error, leave no WAV behind and end the
// program with status 1. A wrong command line (a bad value is named with its
// range), or an option the driver neither lists nor reads, ends it with
// status 2. --help prints the usage with a line per flag and ends with 0. What the driver opened without but still
// plays (a member empty or cut short, an option clamped to its range) is
// printed as "mirl-render: warning: TEXT" before the render, which goes on.
//
// SIGINT, SIGTERM and SIGHUP stop the render; the WAV is closed with a
// header that matches its data, standard error says what it holds, and the
// signal ends the program (tools/render/render_stop.h). A write error (a
// full disk) is reported and ends it with status 1.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "archive/unzip.h"
#include "core/sound_task.h"
#include "core/wave_file.h"
#include "drivers/base/sound_driver.h"
#include "drivers/families/driver_families.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/profile.h"
#include "titles/rom_index/rom_index.h"
#include "tools/render/item_check.h"
#include "tools/render/render_options.h"
#include "tools/render/render_stop.h"
#include "tools/render/silent_ring.h"

namespace {

void Fail(const std::string& reason) { std::fprintf(stderr, "mirl-render: %s\n", reason.c_str()); }
void Warn(const std::string& text) { std::fprintf(stderr, "mirl-render: warning: %s\n", text.c_str()); }

// The archive search: --dir, else the ini's data_dir (which the sound task
// handed over when it loaded the settings), else the current directory;
// indexed as the player's title load indexes it.
void UseSearchDirs(const RenderOptions& options, const ssSettings& settings) {
  if (!options.dir.empty()) {
    std::string dir = options.dir;
    if (dir.back() != '/') dir += '/';
    ssUnZip::SetSearchDirs({dir});
  } else if (options.ini.empty()) {
    ssUnZip::SetSearchDirs({"./"});
  }
  ssNameCache::GetInstance()->ScanDirectories(ssUnZip::GetSearchDirectoryList(), settings.search_recursive != 0);
}

// Opens the title and sends the code as the player does (a title that gives
// none of the items its driver reads is refused first); the kind of archive
// set the driver read through goes to `kind`. Empty when the code plays,
// else the reason.
std::string StartTitle(ssSoundTask& task, RenderOptions& options, ArchiveKind* kind) {
  const std::string missing = MissingRegion(options.entry);
  if (!missing.empty()) return missing;
  ArchiveKindWatch watch;
  const bool opened = task.OpenDriver(&options.entry);
  ssSoundDriver* driver = task.GetDriver();
  if (!driver) return "no driver for " + options.entry.driver + "/" + options.entry.driverType + ": " + kDriverListHint;
  if (!opened) return driver->GetErrorText();
  // What the sound thread does on the start event (nothing for a driver
  // that started at once: its first slice is rendered already).
  task.FinishDeferredStart();
  task.ResetPlayTime();
  {
    std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
    if (!driver->PlayLocked(options.code)) return driver->GetErrorText();
  }
  *kind = watch.Kind();
  return {};
}

// Renders into the WAV until the length is reached, a write fails or a stop
// is asked; status 0 or 1.
int WriteWav(ssSoundTask& task, const RenderOptions& options) {
  const int rate = task.GetSettings().effective_sampling_rate();
  ssWaveFile wav;
  if (!wav.Open(options.out, rate)) {
    Fail("cannot write " + wav.Error());
    return 1;
  }
  std::vector<int16_t> block;
  constexpr unsigned kBlock = 1024;
  uint64_t left = static_cast<uint64_t>(options.seconds * rate);
  bool writing = renderstop::Hand(&wav, options.out, rate);
  while (left > 0 && writing && renderstop::Requested() == 0) {
    const unsigned n = static_cast<unsigned>(left < kBlock ? left : kBlock);
    block.resize(2 * static_cast<size_t>(n));
    {
      std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
      task.Generate(n);
      task.ConvertToOutput(task.GetMixBuffer(), block.data(), n);
    }
    writing = wav.Write(block.data(), n);
    left -= n;
  }
  renderstop::Finish();
  const int signal = renderstop::Requested();
  const bool complete = wav.Close();
  if (signal != 0) {
    std::fprintf(stderr, "%s\n", renderstop::StopMessage(signal, &wav, options.out, rate).c_str());
    return complete ? 0 : 1;
  }
  if (!complete || !writing) {
    std::fprintf(stderr, "mirl-render: writing %s failed after %.3f s: %s\n", options.out.c_str(),
                 wav.DataBytes() / (static_cast<double>(rate) * ssWaveFile::kFrameBytes), wav.Error().c_str());
    return 1;
  }
  return 0;
}

int Render(RenderOptions& options) {
  // Creating the task loads the settings from the ini file.
  ssSoundTask& task = ssSoundTask::GetInstance();
  UseSearchDirs(options, task.GetSettings());
  task.SetAudioOutput(std::make_unique<SilentRing>());
  task.OpenGivenOutput();

  ArchiveKind kind = ArchiveKind::kZip;
  std::string reason = StartTitle(task, options, &kind);
  if (reason.empty() && renderstop::Requested() == 0) reason = MissingItem(options.entry, kind);
  int status = 0;
  if (renderstop::Requested() != 0) {
    renderstop::Finish();
    std::fprintf(stderr, "%s\n", renderstop::StopMessage(renderstop::Requested(), nullptr, options.out, 0).c_str());
  } else if (!reason.empty()) {
    renderstop::Finish();
    // Members are read from the archives --archive names: with none there
    // is nothing to open them in.
    if (options.entry.archive.empty() && reason.rfind("Archive ", 0) == 0)
      reason += " (no --archive given: name the archive that holds the title's files)";
    Fail(reason);
    status = 1;
  } else if (const std::string unknown = UnknownOptions(options.entry); !unknown.empty()) {
    // A misspelt option would render at the driver's default without a word.
    renderstop::Finish();
    Fail(unknown);
    status = 2;
  } else {
    // What the driver opened without (a member cut short, an option it
    // clamped) is said as the player's status line says it; it still plays.
    if (ssSoundDriver* driver = task.GetDriver())
      for (const std::string& warning : driver->GetWarnings()) Warn(warning);
    status = WriteWav(task, options);
  }
  task.ChangeDriver(nullptr, nullptr);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  plat::keep_freed_memory();
  RenderOptions options;
  switch (ParseRenderOptions(argc, argv, &options)) {
    case ParseResult::kHelp: return 0;
    case ParseResult::kBad: return 2;
    case ParseResult::kRender: break;
  }
  // A FIFO in the ini file's place is refused as a missing one (reading it
  // would wait for a writer).
  if (!options.ini.empty() && !plat::is_readable_regular_file(options.ini)) {
    Fail("cannot read the ini file " + options.ini);
    return 2;
  }
  renderstop::Watch();
  // A file size limit or a reader that went away are write errors to
  // report, not reasons to die with a half-written file.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  if (!options.ini.empty()) plat::set_app_profile_path(options.ini);
  ssRegisterProgramDrivers();

  const int status = Render(options);
  ssSoundTask::DestroyInstance();
  renderstop::EndBySignal();
  return status;
}
