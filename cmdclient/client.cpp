// mirlctl's run: attach to the command library, post the command on an
// executor thread, detach and report.
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "cmdclient/client.h"
#include "cmdlib/command_block.h"
#include "cmdlib/hub_names.h"
#include "platform/library.h"
#include "platform/message_box.h"
#include "platform/named_mutex.h"

namespace mirlctl {
namespace {

constexpr const char* kReportTexts[] = {
    "Success.",
    "Load failed!! (mirlhub.dll)",
    "InitializeClient() not found.",
    "Execute failed!! (IntializeClient)",
    "Invalid parameter(s).",
    "Invalid major parameter(s).",
    "Invalid sub parameter(s).",
    "Illegal command.",
    "Version Mismatch.",
};

// The library and the client table while attached.
struct Session {
  plat::Library library;
  const ClientTable* table = nullptr;
  bool other_client = false;  // the library answered, but another client holds the block

  int Attach() {
    if (!library.load(hub_library_name())) return kLoadFailed;
    auto version = library.function<HubVersionFn>("Version");
    if (!version || version() != hub::kVersion) return kVersionMismatch;
    auto initialize = library.function<HubInitializeClientFn>("InitializeClient");
    if (!initialize) return kNoInitializeClient;
    void* out = nullptr;
    if (!initialize(&out)) return kInitializeFailed;
    if (!out) {
      other_client = true;
      return kInitializeFailed;
    }
    table = static_cast<const ClientTable*>(out);
    return kSuccess;
  }
  int32_t Result() const { return table ? table->GetResult() : 0; }
  // Why the player did not carry the command out (empty when it does not say).
  std::string ResultText() {
    auto text = library.function<HubGetResultTextFn>("GetResultText");
    char buffer[hub::kTextSize] = {};
    if (!table || !text || !text(buffer, static_cast<int32_t>(sizeof buffer))) return {};
    return std::string(buffer, strnlen(buffer, sizeof buffer));
  }
  void Detach() {
    if (table) table->CloseClient();
    table = nullptr;
    library.free();
  }
};

// The one blocking table call; the report index of a refused post.
int post(const ClientTable& t, const Request& r) {
  switch (r.command) {
  case hub::kTitle:
    return t.RequestTitle(r.title.c_str(), r.major.c_str(), r.sub.c_str()) ? kSuccess : kRefusedTitle;
  case hub::kOverride: return t.RequestOverride() ? kSuccess : kRefusedOverride;
  case hub::kRelease: return t.RequestRelease() ? kSuccess : kRefusedRelease;
  case hub::kList: return t.RequestList(r.text.c_str()) ? kSuccess : kRefusedList;
  case hub::kCode: return t.RequestCode(r.code) ? kSuccess : kRefusedCode;
  case hub::kStop: return t.RequestStop() ? kSuccess : kRefusedStop;
  case hub::kLoad:
    return t.RequestLoad(r.load_id, r.load_value[0], r.load_value[1], r.load_value[2], r.text.c_str())
               ? kSuccess
               : kRefusedLoad;
  case hub::kReset: return t.RequestReset() ? kSuccess : kRefusedReset;
  case hub::kFile: return t.RequestFile(r.text.c_str()) ? kSuccess : kRefusedFile;
  case hub::kVolume: return t.RequestVolume(r.volume) ? kSuccess : kRefusedVolume;
  default: return kIllegalCommand;
  }
}

void show(const std::string& text, bool failed) {
  plat::message_box(text, kCaption, failed ? plat::MessageKind::Error : plat::MessageKind::Information);
}

}  // namespace

std::string volume_help() {
  return "\nvolume: " + std::to_string(hub::kVolumeMin) + " to " + std::to_string(hub::kVolumeMax) + ", " +
         std::to_string(hub::kVolumeUnity) + " = unity (a title's level when its list sets none);\n" +
         "\tthe player clamps a value outside\n";
}

std::string no_player_text(const std::string& hub, bool server_alive) {
  if (server_alive) return "The player on hub " + hub + " is busy with another command: try again.";
  return "No player is running on hub " + hub + ": start mirl, or set " + kHubNameVariable +
         " to the hub of the running one.";
}

std::string another_client_text(const std::string& hub) {
  return "Another mirlctl is attached to the player on hub " + hub + ": try again when it has ended.";
}

std::string report_text(int report, int32_t result) {
  if (report >= kRefusedTitle) {
    char text[64];
    std::snprintf(text, sizeof text, "Command was failed.\n\nError : %d", report);
    return text;
  }
  if (report > kSuccess) return kReportTexts[report];
  // The player answers 1 for a command it carried out, 0 for one it did not.
  return result != 0 ? kReportTexts[kSuccess] : kNotCarriedOut;
}

int exit_status(int report, int32_t result) {
  switch (report) {
  case kSuccess: return result != 0 ? kExitCarriedOut : kExitNotCarriedOut;
  case kLoadFailed:
  case kNoInitializeClient:
  case kInitializeFailed:
  case kVersionMismatch: return kExitNoLibrary;
  case kInvalidParameter:
  case kInvalidMajor:
  case kInvalidSub:
  case kIllegalCommand: return kExitBadCommand;
  default: return kExitNoPlayer;  // a post no player took
  }
}

int run(int argc, const char* const* argv) {
  if (argc < 2) {
    show(kBanner, false);
    return -1;
  }
  const std::string word = argv[1];
  if (word == "?" || word == "help") {
    show(std::string(kUsage) + volume_help(), false);
    return -2;
  }
  if (word == "--help" || word == "-h") {
    show(std::string(kUsage) + volume_help() + kExitStatusHelp, false);
    return -2;
  }
  Session session;
  Request request;
  int report = session.Attach();
  if (report == kSuccess) report = parse_request(argc, argv, request);
  if (report == kSuccess) {
    // The post waits without a time-out while the player is alive.
    std::thread executor([&] { report = post(*session.table, request); });
    executor.join();
  }
  const int32_t result = session.Result();
  std::string text = report_text(report, result);
  // The player's own words: why it did not carry the command out, or what
  // it did instead (a volume clamped, the warnings of a title it opened).
  if (report == kSuccess) {
    const std::string said = session.ResultText();
    if (!said.empty()) text += "\n\n" + to_display_text(said);
  }
  session.Detach();
  if (report >= kRefusedTitle)
    text += "\n\n" + no_player_text(hub_names().hub, plat::NamedMutex::held(hub_names().server_mark));
  if (session.other_client) text += "\n\n" + another_client_text(hub_names().hub);
  show(text, report != kSuccess || result == 0);
  // Another client's turn is a player that could not take the command now.
  return session.other_client ? kExitNoPlayer : exit_status(report, result);
}

}  // namespace mirlctl
