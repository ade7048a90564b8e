// The command server: becoming the server, the command loop, and each
// command carried out against the sound task.
#include "core/sound_task_server.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "cmdlib/hub_names.h"
#include "core/catalogue.h"
#include "core/sound_task.h"
#include "core/wave_file.h"
#include "drivers/base/sound_driver.h"
#include "titles/driver_config.h"

namespace {

// A text field of the block as the client wrote it, bounded by the field
// whatever its last byte holds.
std::string field_text(const char (&field)[hub::kTextSize]) {
    return std::string(field, strnlen(field, hub::kTextSize));
}

// Screen modes the remote-control commands switch between.
constexpr int kModeSelector = 0;
constexpr int kModeRemote = 2;

// How long a command waits for a title list that is still loading.
constexpr uint32_t kTitleWaitMs = 30000;

// This player serves a block (set from Start to Stop): only then does a
// client attached to the block hold up its exit.
std::atomic<bool> g_serving_block{false};

}  // namespace

ssSoundTaskServer::~ssSoundTaskServer() { Stop(); }

bool ssSoundTaskServer::Start() {
    if (IsServing() && !Stop()) return false;
    const ssHubNames names = hub_names();
    // Another player holds the mutex: it serves.
    if (!mutex_.try_acquire(names.starting_mutex)) return false;
    // Without the library nobody serves; the mutex stays with this player,
    // so no later one serves either.
    if (!library_.load(hub_library_name())) return false;
    auto version = library_.function<HubVersionFn>("Version");
    auto initialize_server = library_.function<HubInitializeServerFn>("InitializeServer");
    void* command_word = nullptr;
    if (version && version() == hub::kVersion && initialize_server && initialize_server(&command_word) &&
        command_word) {
        CommandBlock* block = command_block_of(command_word);
        // The table's address stands in shared memory, which any process of
        // this user can write: it is used only when it and its entries lie in
        // the library this player loaded.
        const auto* table = reinterpret_cast<const ServerTable*>(word_load(block->server_table));
        if (library_.contains(table) && library_.contains(reinterpret_cast<const void*>(table->WaitClient)) &&
            library_.contains(reinterpret_cast<const void*>(table->TerminateServer))) {
            serving_ = {table->TerminateServer, table->WaitClient, block};
            g_serving_block = true;
            return true;
        }
    }
    library_.free();
    mutex_.release();
    return false;
}

bool ssSoundTaskServer::StartLoop() {
    if (!IsServing()) return false;
    if (thread_.start([this] { Run(); }, plat::ThreadPriority::Lowest, "mirl command")) return true;
    Stop();
    return false;
}

int ssSoundTaskServer::Run() {
    // Set before the thread started and cleared only after it has ended.
    const Serving serving = serving_;
    if (!serving.wait || !serving.block) return 0;
    CommandBlock& block = *serving.block;
    // The server semaphore starts released once: the first wait returns at
    // once and finds the command word 0.
    while (serving.wait()) {
        const int32_t command = command_load(block);
        if (command != hub::kIdle) {
            Execute(block);
            // Only the command carried out is cleared: a command 1 posted over
            // it meanwhile stays for the next turn.
            command_clear(block, command);
        }
        if (command == hub::kTerminate) break;
        std::this_thread::yield();
    }
    return 0;
}

bool ssSoundTaskServer::Stop() {
    // A loop that has ended (a failing wait) takes no command 1.
    if (serving_.terminate && thread_.started() && !thread_.finished()) serving_.terminate();
    if (!thread_.wait(kJoinMs)) {
        std::fprintf(stderr, "mirl: the command thread did not end within %u s; the player quits without it\n",
                     static_cast<unsigned>(kJoinMs / 1000));
        // The block has gone with TerminateServer: another player may serve.
        g_serving_block = false;
        mutex_.release();
        return false;
    }
    // The thread has ended: nothing runs the library's code any more.
    if (serving_.block) g_serving_block = false;
    serving_ = {};
    library_.free();
    mutex_.release();
    return true;
}

namespace {

// How a failed command is named in the message log.
std::string command_name(const CommandBlock& block, int32_t command) {
    char number[32];
    switch (command) {
    case hub::kTitle:
        return "title \"" + field_text(block.title) + "\" in \"" + field_text(block.major) + "/" +
               field_text(block.sub) + "\"";
    case hub::kOverride: return "override";
    case hub::kRelease: return "release";
    case hub::kList: return "list " + field_text(block.file_name);
    case hub::kChipRegisters:
    case hub::kChipRegisterSize:
        std::snprintf(number, sizeof number, "registers of chip %d", static_cast<int>(block.chip_index));
        return number;
    case hub::kCode:
        std::snprintf(number, sizeof number, "code 0x%02X", static_cast<unsigned>(block.code));
        return number;
    case hub::kStop: return "stop";
    case hub::kFile: return "file " + field_text(block.file_name);
    case hub::kVolume:
        std::snprintf(number, sizeof number, "volume %d", static_cast<int>(block.volume));
        return number;
    default:
        std::snprintf(number, sizeof number, "command %d", static_cast<int>(command));
        return number;
    }
}

}  // namespace

void ssSoundTaskServer::Execute(CommandBlock& block) {
    const int32_t command = command_load(block);
    if (command == hub::kIdle || command == hub::kTerminate) return;
    // The queries are not served: nothing failed, nothing to say.
    if (command == hub::kValue || command == hub::kText) {
        block.result = 0;
        return;
    }
    // The reason of a failure, or the note of a command carried out, goes
    // back in the text field, which no served command uses otherwise; a
    // failure goes into the message log too.
    std::string said;
    block.result = Carry(block, command, &said);
    if (block.result == 0 && said.empty()) said = "not carried out";
    const size_t length = std::min(said.size(), sizeof block.text_out - 1);
    std::memcpy(block.text_out, said.data(), length);
    block.text_out[length] = '\0';
    if (block.result != 0) return;
    std::lock_guard<plat::CriticalSection> guard(task_.GetMixingLock());
    ssSoundTaskHooks& hooks = task_.GetHooks();
    if (hooks.screen_message) hooks.screen_message("Command failed: " + command_name(block, command) + ": " + said);
}

int32_t ssSoundTaskServer::Carry(CommandBlock& block, int32_t command, std::string* said) {
    ssSoundTaskHooks& hooks = task_.GetHooks();
    switch (command) {
    case hub::kTitle:
        WaitForTitles();
        return SelectTitle(field_text(block.title), field_text(block.major), field_text(block.sub), said) ? 1 : 0;
    case hub::kOverride:
    case hub::kRelease: {
        std::lock_guard<plat::CriticalSection> guard(task_.GetMixingLock());
        if (hooks.screen_mode) hooks.screen_mode(command == hub::kOverride ? kModeRemote : kModeSelector);
        return 1;
    }
    case hub::kList:
        WaitForTitles();
        if (WriteList(field_text(block.file_name))) return 1;
        *said = "the title list could not be written";
        return 0;
    case hub::kCode:
        return PlayCode(block.code, said);
    case hub::kFile:
        // The screen rewrites the file entry that the UI thread draws: under
        // its draw lock, which the hook takes after the mixing lock. The
        // server starts before the screen does; a file sent in between waits
        // for it (5 s at most).
        for (int waited = 0;; ++waited) {
            {
                std::lock_guard<plat::CriticalSection> guard(task_.GetMixingLock());
                if (hooks.screen_open_file) {
                    *said = hooks.screen_open_file(field_text(block.file_name));
                    if (!said->empty()) return 0;
                    *said = WarningsLine();
                    return 1;
                }
            }
            if (waited == 500 || ssSoundTask::IsStoppingCommandServer()) {
                *said = "the player has no screen to open the file on";
                return 0;
            }
            plat::sleep_ms(10);
        }
    default:
        break;
    }

    // The rest act on the current driver, which no driver change deletes
    // while the mixing lock is held; one whose Open failed has no board and
    // carries none of them out.
    std::lock_guard<plat::CriticalSection> guard(task_.GetMixingLock());
    ssSoundDriver* driver = task_.GetReadyDriver();
    if (!driver) {
        *said = NoDriverReason();
        return 0;
    }
    switch (command) {
    case hub::kChipRegisters: {
        std::memset(block.register_data, 0, sizeof block.register_data);
        if (ssSoundChip* chip = task_.GetChip(block.chip_index))
            chip->DumpRegisters(block.register_data, static_cast<int>(sizeof block.register_data), 0);
        return 1;
    }
    case hub::kChipRegisterSize: {
        ssSoundChip* chip = task_.GetChip(block.chip_index);
        block.register_size = chip ? chip->GetRegisterAreaSize() : 0;
        return 1;
    }
    case hub::kStop:
        task_.GetWaveRecorder().SetWaveOutput(false, -1);
        if (driver->StopLocked()) return 1;
        *said = driver->GetErrorText();
        return 0;
    case hub::kVolume:
        return SetVolume(block.volume, said);
    default: {
        // The data pointer is an address in the client's own process: the
        // load record is read from this process's mapping of the block, and
        // no other address of the client is ever followed.
        void* data = nullptr;
        unsigned size = static_cast<unsigned>(std::max(block.data_size, 0));
        if (command == hub::kLoad && block.data_pointer != 0) {
            data = &block.load;
            size = std::min<unsigned>(size, sizeof block.load);
        }
        if (driver->Command(command, data, size)) return 1;
        *said = "the driver does not take it";
        return 0;
    }
    }
}

std::string ssSoundTaskServer::NoDriverReason() {
    // Under the mixing lock: a driver whose Open failed still holds its text.
    ssSoundDriver* failed = task_.GetDriver();
    return failed ? "no title is open: " + failed->GetErrorText() : std::string("no title is open");
}

std::string ssSoundTaskServer::WarningsLine() {
    std::string line;
    for (const std::string& warning : task_.GetDriverWarnings()) {
        if (!line.empty()) line += " / ";
        line += warning;
    }
    return line;
}

int32_t ssSoundTaskServer::SetVolume(int32_t volume, std::string* said) {
    const int32_t clamped = std::clamp(volume, hub::kVolumeMin, hub::kVolumeMax);
    task_.SetTotalMix(clamped);
    if (clamped != volume) {
        *said = "Volume " + std::to_string(volume) + " is outside " + std::to_string(hub::kVolumeMin) + " to " +
                std::to_string(hub::kVolumeMax) + ": set to " + std::to_string(clamped);
        ssSoundTaskHooks& hooks = task_.GetHooks();
        if (hooks.screen_message) hooks.screen_message(*said);
    }
    return 1;
}

void ssSoundTaskServer::WaitForTitles() {
    // A client may reach the player before its first reload has begun: the
    // server starts with the sound task, the reload once the window shows.
    ssCatalogue& catalogue = task_.GetCatalogue();
    for (int waited = 0; catalogue.GetGeneration() == 0 && !catalogue.IsReloading() && waited < 1000; waited += 10)
        plat::sleep_ms(10);
    catalogue.WaitReload(kTitleWaitMs);
}

bool ssSoundTaskServer::SelectTitle(const std::string& title, const std::string& major, const std::string& sub,
                                    std::string* said) {
    std::string reason;
    if (OpenTitle(title, major, sub, &reason)) {
        if (said) *said = WarningsLine();
        return true;
    }
    // What played before is not what the client asked for: the codes it
    // sends next would play on it. (A match that failed to open has
    // replaced it already, and keeps its error for them.) The screen says
    // why nothing is open.
    std::lock_guard<plat::CriticalSection> guard(task_.GetMixingLock());
    if (task_.GetReadyDriver()) task_.OpenDriver(nullptr);
    ssSoundTaskHooks& hooks = task_.GetHooks();
    if (hooks.screen_title) hooks.screen_title(reason);
    if (said) *said = reason;
    return false;
}

bool ssSoundTaskServer::OpenTitle(const std::string& title, const std::string& major, const std::string& sub,
                                  std::string* reason) {
    // Held while walking: a reload that swaps the catalogue meanwhile frees
    // none of these nodes.
    std::shared_ptr<ssFolder> tree = task_.GetFolderTree();
    if (!tree) {
        *reason = "no title list is loaded";
        return false;
    }
    std::lock_guard<plat::CriticalSection> guard(task_.GetMixingLock());
    ssSoundTaskHooks& hooks = task_.GetHooks();
    for (int i = 0; i < tree->GetCount(); ++i) {
        ssIfFolder* group = tree->GetChild(i);
        if (!group || group->GetName() != major) continue;
        for (int j = 0; j < group->GetCount(); ++j) {
            ssIfFolder* folder = group->GetChild(j);
            if (!folder || folder->GetName() != sub) continue;
            for (int k = 0; k < folder->GetCount(); ++k) {
                ssIfFolder* node = folder->GetChild(k);
                auto* entry = dynamic_cast<ssIfDriverConfig*>(node);
                if (!entry || !node->IsConfig() || node->GetName() != title) continue;
                if (hooks.screen_active) hooks.screen_active(false);
                const bool started = task_.OpenDriver(entry);
                if (hooks.screen_active) hooks.screen_active(true);
                if (!started) {
                    *reason = task_.GetDriverErrorText();
                    continue;
                }
                node->SetParent(tree.get());
                selected_tree_ = tree;
                if (hooks.screen_show) hooks.screen_show(node, dynamic_cast<ssDriverConfig*>(node));
                return true;
            }
        }
    }
    if (reason->empty()) *reason = "no such title";
    return false;
}

bool ssSoundTaskServer::WriteList(const std::string& file_name) {
    std::FILE* file = std::fopen(file_name.c_str(), "w");
    if (!file) return false;
    std::shared_ptr<ssFolder> tree = task_.GetFolderTree();
    if (!tree) {
        std::fclose(file);
        return false;
    }
    for (int i = 0; i < tree->GetCount(); ++i) {
        ssIfFolder* group = tree->GetChild(i);
        if (!group || group->IsConfig()) continue;  // titles directly under the root
        const std::string group_name = group->GetName();
        for (int j = 0; j < group->GetCount(); ++j) {
            ssIfFolder* folder = group->GetChild(j);
            if (!folder || folder->IsConfig() || folder->GetName() == ssCatalogueData::kAllFolder) continue;
            const std::string folder_name = folder->GetName();
            for (int k = 0; k < folder->GetCount(); ++k) {
                ssIfFolder* node = folder->GetChild(k);
                if (!node) continue;
                const std::string name = node->GetName();
                std::fprintf(file, ";%s\n", name.c_str());
                auto* entry = dynamic_cast<ssDriverConfig*>(node);
                if (!entry || !node->IsConfig()) continue;
                for (const ssTitleEntry& code : entry->titles)
                    std::fprintf(file, "00:00,\"%s\",\"%s\",\"%s\",0x%02X,\"%s\"\n", name.c_str(), group_name.c_str(),
                                 folder_name.c_str(), static_cast<unsigned>(code.code), code.name.c_str());
            }
        }
    }
    const bool written = !std::ferror(file);
    return std::fclose(file) == 0 && written;
}

int ssSoundTaskServer::PlayCode(int code, std::string* reason) {
    std::lock_guard<plat::CriticalSection> guard(task_.GetMixingLock());
    ssSoundDriver* driver = task_.GetReadyDriver();
    if (!driver) {
        if (reason) *reason = NoDriverReason();
        return 0;
    }
    if (ssIfDriverConfig* title = task_.GetCurrentTitle()) {
        std::string text = title->GetName() + " :: ";
        if (auto* entry = dynamic_cast<ssDriverConfig*>(title)) {
            const auto it = std::find_if(entry->titles.begin(), entry->titles.end(),
                                         [code](const ssTitleEntry& t) { return t.code == code; });
            if (it != entry->titles.end()) text += it->name;
        }
        ssSoundTaskHooks& hooks = task_.GetHooks();
        if (hooks.screen_title) hooks.screen_title(text);
    }
    task_.ResetPlayTime();
    task_.GetWaveRecorder().SetWaveOutput(true, code);
    if (driver->PlayLocked(code)) return 1;
    // A code the driver cannot start: its reason replaces the title line.
    ssSoundTaskHooks& hooks = task_.GetHooks();
    if (hooks.screen_title) hooks.screen_title(driver->GetErrorText());
    if (reason) *reason = driver->GetErrorText();
    return 0;
}

// ---- the sound task's part ------------------------------------------------------

namespace {
std::atomic<bool> g_stopping_server{false};
// Servers whose command thread did not end: kept, with their library, until
// the thread has ended (looked at whenever a server starts or stops), or
// for as long as the process lives.
std::vector<std::shared_ptr<ssSoundTaskServer>>* g_left_behind = nullptr;

void reap_left_behind() {
    if (!g_left_behind) return;
    std::erase_if(*g_left_behind, [](const std::shared_ptr<ssSoundTaskServer>& server) {
        return server->LoopEnded() && server->Stop();
    });
}
}  // namespace

void ssSoundTask::StartCommandServer() {
    reap_left_behind();
    // Kept when it does not serve: it still holds the mutex then.
    server_ = std::make_shared<ssSoundTaskServer>(*this);
    if (server_->Start()) server_->StartLoop();
}

bool ssSoundTask::IsStoppingCommandServer() { return g_stopping_server.load(); }

bool ssSoundTask::CommandClientAttached() {
    return g_serving_block.load() && plat::NamedMutex::held(hub_names().client_mark);
}

void ssSoundTask::StopCommandServer() {
    if (!server_) return;
    g_stopping_server = true;
    if (!server_->Stop()) {
        if (!g_left_behind) g_left_behind = new std::vector<std::shared_ptr<ssSoundTaskServer>>;
        g_left_behind->push_back(server_);
    }
    g_stopping_server = false;
    server_.reset();
    reap_left_behind();
}

bool ssSoundTask::IsServingCommands() const { return server_ && server_->IsServing(); }
