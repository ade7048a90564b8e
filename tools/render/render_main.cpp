// mirl-render: plays one sound code of a title without a window or an audio
// device and writes what the player would output into a WAV file.
//
//   mirl-render --dir DIR --archive NAME --family F --type T
//               --rom REGION:OFFSET:FILE [--rom ...] [--option NAME=VALUE ...]
//               --code N [--seconds S] --out FILE.wav
//
// DIR is searched for NAME.zip; numbers take C notation (0x10). FILE may be
// a pipe (/dev/stdout): the WAV then carries a streaming header.
//
// A title that cannot play is an error, never a silent WAV: a missing
// archive or member, a member that does not read back, a file the driver
// refuses, an Open that fails or a code the driver cannot start each print
// the reason (the driver's own text where it has one) on standard error,
// leave no WAV behind and end the program with status 1.
//
// SIGINT, SIGTERM and SIGHUP stop the render at the next slice; the WAV is
// closed with a header that matches its data before the signal ends the
// program. A write error (a full disk) is reported and ends it with status 1.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "archive/sevenzip.h"
#include "archive/unzip.h"
#include "core/sound_task.h"
#include "core/wave_file.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/sound_driver.h"
#include "drivers/families/driver_families.h"
#include "titles/driver_config.h"

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: mirl-render --dir DIR --archive NAME --family F --type T\n"
               "                   --rom REGION:OFFSET:FILE [--rom ...] [--option NAME=VALUE ...]\n"
               "                   --code N [--seconds S] --out FILE.wav\n");
}

volatile std::sig_atomic_t g_stop_signal = 0;

void RequestStop(int signo) { g_stop_signal = signo; }

void CatchStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = &RequestStop;
  sigemptyset(&sa.sa_mask);
  for (int signo : {SIGINT, SIGTERM, SIGHUP}) sigaction(signo, &sa, nullptr);
  // A file size limit or a reader that went away are write errors to
  // report, not reasons to die with a half-written file.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
}

// After the WAV is complete: ends the program by the signal that stopped it,
// as if it had not been caught.
void RaiseStopSignal() {
  const int signo = g_stop_signal;
  if (signo == 0) return;
  std::signal(signo, SIG_DFL);
  std::raise(signo);
}

bool ParseRom(const std::string& text, ssRomEntry* rom) {
  const size_t a = text.find(':');
  const size_t b = a == std::string::npos ? a : text.find(':', a + 1);
  if (b == std::string::npos) return false;
  rom->type = text.substr(0, a);
  rom->offset = static_cast<int32_t>(std::strtol(text.substr(a + 1, b - a - 1).c_str(), nullptr, 0));
  rom->file = text.substr(b + 1);
  return !rom->type.empty() && !rom->file.empty();
}

// Reads one listed member whole from the set; empty when it reads back, else
// the reason.
std::string CheckMember(ssUnZip& set, const ssRomEntry& rom) {
  const int32_t size = set.GetFileSize(rom.file, rom.crc32);
  if (size < 0) return "Archive not found: " + rom.file;
  std::vector<uint8_t> bytes(static_cast<size_t>(size) + 1);
  if (set.ReadFile(rom.file, bytes.data(), bytes.size(), size, rom.crc32) < 0) return "File read error: " + rom.file;
  return {};
}

// What the title's archives cannot give: a board that reads leniently opens
// without its files and plays silence, so the renderer checks every listed
// member itself. Zip sets are searched as the boards search them (names
// case-blind, CRC-32 checked); a list no zip set opens is tried as 7z.
std::string MissingItem(const ssDriverConfig& entry) {
  ssUnZip zip;
  ssSevenZip seven;
  ssUnZip* set = &zip;
  if (!zip.Open(entry.archive)) {
    if (!seven.Open(entry.archive)) return "Archive open error: " + entry.archive;
    set = &seven;
  }
  for (const ssRomEntry& rom : entry.roms)
    if (std::string reason = CheckMember(*set, rom); !reason.empty()) return reason;
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = ".", out;
  int code = -1;
  double seconds = 10.0;
  ssDriverConfig entry;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!value) {
      Usage();
      return 2;
    }
    ++i;
    if (arg == "--dir") {
      dir = value;
    } else if (arg == "--archive") {
      entry.archive = value;
    } else if (arg == "--family") {
      entry.driver = value;
    } else if (arg == "--type") {
      entry.driverType = value;
    } else if (arg == "--rom") {
      ssRomEntry rom;
      if (!ParseRom(value, &rom)) {
        std::fprintf(stderr, "bad --rom: %s\n", value);
        return 2;
      }
      entry.roms.push_back(rom);
    } else if (arg == "--option") {
      const std::string text = value;
      const size_t eq = text.find('=');
      if (eq == std::string::npos) {
        std::fprintf(stderr, "bad --option: %s\n", value);
        return 2;
      }
      entry.SetOption(text.substr(0, eq), static_cast<int32_t>(std::strtol(text.c_str() + eq + 1, nullptr, 0)));
    } else if (arg == "--code") {
      code = static_cast<int>(std::strtol(value, nullptr, 0));
    } else if (arg == "--seconds") {
      seconds = std::strtod(value, nullptr);
    } else if (arg == "--out") {
      out = value;
    } else {
      Usage();
      return 2;
    }
  }
  if (out.empty() || code < 0 || !(seconds > 0) || seconds > 3600) {
    Usage();
    return 2;
  }
  if (dir.empty() || dir.back() != '/') dir += '/';
  entry.name = entry.archive;
  CatchStopSignals();
  ssRegisterProgramDrivers();

  int status = 0;
  {
    ssSoundTask& task = ssSoundTask::GetInstance();
    // --dir replaces the data directories the task took from the settings.
    ssUnZip::SetSearchDirs({dir});
    const bool started =
        task.ChangeDriver([&entry] { return ssDriverRegistry::GetInstance().CreateDriver(&entry); }, &entry);
    ssSoundDriver* driver = task.GetDriver();
    if (!driver) {
      std::fprintf(stderr, "mirl-render: no driver for %s/%s\n", entry.driver.c_str(), entry.driverType.c_str());
      status = 1;
    } else if (!started) {
      std::fprintf(stderr, "mirl-render: %s\n", driver->GetErrorText().c_str());
      status = 1;
    } else if (const std::string missing = MissingItem(entry); !missing.empty()) {
      std::fprintf(stderr, "mirl-render: %s\n", missing.c_str());
      status = 1;
    } else if (!driver->Play(code)) {
      std::fprintf(stderr, "mirl-render: %s\n", driver->GetErrorText().c_str());
      status = 1;
    } else {
      const int rate = task.GetSettings().effective_sampling_rate();
      ssWaveFile wav;
      if (!wav.Open(out, rate)) {
        std::fprintf(stderr, "mirl-render: cannot write %s\n", wav.Error().c_str());
        status = 1;
      } else {
        std::vector<int16_t> block;
        constexpr unsigned kBlock = 1024;
        uint64_t left = static_cast<uint64_t>(seconds * rate);
        bool writing = true;
        while (left > 0 && writing && g_stop_signal == 0) {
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
        const uint32_t bytes = wav.DataBytes();
        if (!wav.Close() || !writing) {
          std::fprintf(stderr, "mirl-render: writing %s failed after %.3f s: %s\n", out.c_str(),
                       bytes / (static_cast<double>(rate) * ssWaveFile::kFrameBytes), wav.Error().c_str());
          status = 1;
        }
      }
    }
    task.ChangeDriver(nullptr, nullptr);
  }
  ssSoundTask::DestroyInstance();
  RaiseStopSignal();
  return status;
}
