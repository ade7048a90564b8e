/*
 * Turns a loaded title list into two folder trees and replaces the catalogue in use as a whole.
 * The sound task gathers the settings, ssCatalogue starts a thread, and that thread loads, builds
 * and then swaps the result in. Readers take a shared pointer, so a catalogue they hold outlives a
 * swap. One mutex guards the current catalogue, another the thread's handle.
 */
#include "core/catalogue.h"

#include <unordered_map>

#include "core/sound_task.h"
#include "platform/message_box.h"
#include "titles/title_cache.h"

ssBindConfig* ssCatalogueData::FindBinding(const std::string& extension) const {
    const auto it = bindings.find(extension);
    return it == bindings.end() ? nullptr : it->second;
}

namespace {

// The data owns the folder, while the links between parent and child are plain pointers, good only
// as long as the data lives.
ssFolder* new_folder(ssCatalogueData& data, const std::string& name, ssFolder* parent) {
    data.folders.push_back(std::make_unique<ssFolder>(name));
    ssFolder* folder = data.folders.back().get();
    if (parent) {
        folder->SetParent(parent);
        parent->Add(folder);
    }
    return folder;
}

// The leading "- all -" folder of a root or a group.
ssFolder* all_folder(ssFolder* folder) { return static_cast<ssFolder*>(folder->GetChild(0)); }

}  // namespace

// One pass files each driver entry three times. With by_driver, an entry of driver "A" and type
// "B" goes into the root's all folder, into A's all folder and into A/B; without it, into the
// root's, into B's and into B/A.
ssFolder* catalogue_build_tree(ssCatalogueData& data, bool by_driver, bool collect_bindings, bool sort,
                               bool case_sensitive) {
    ssFolder* root = new_folder(data, "", nullptr);
    ssFolder* all = new_folder(data, ssCatalogueData::kAllFolder, root);
    std::unordered_map<std::string, ssFolder*> groups;     // by X
    std::unordered_map<std::string, ssFolder*> subgroups;  // by X + "/" + Y
    for (const auto& node : data.configs) {
        if (auto* entry = dynamic_cast<ssDriverConfig*>(node.get())) {
            const std::string driver = entry->GetAliasDriver();
            const std::string type = entry->GetAliasDriverType();
            const std::string& x = by_driver ? driver : type;
            const std::string& y = by_driver ? type : driver;
            all->Add(entry);
            // A new key gives a null pointer, and the reference lets the folder made below land in
            // the map itself.
            ssFolder*& group = groups[x];
            if (!group) {
                group = new_folder(data, x, root);
                // Made before any subfolder of the group, because all_folder takes child 0.
                new_folder(data, ssCatalogueData::kAllFolder, group);
            }
            all_folder(group)->Add(entry);
            // The key needs both parts, since the same Y may occur under several groups and gets a
            // folder in each.
            ssFolder*& sub = subgroups[x + "/" + y];
            if (!sub) sub = new_folder(data, y, group);
            sub->Add(entry);
        } else if (auto* bind = dynamic_cast<ssBindConfig*>(node.get()); bind && collect_bindings) {
            // When two bindings name the same extension, the later one in the list wins.
            for (int i = 0; i < bind->GetExtensionCount(); ++i) data.bindings[bind->GetExtension(i)] = bind;
        }
    }
    // Sorting waits until the loop has ended, as filing relies on the all folder being child 0.
    if (sort) root->Sort(case_sensitive);
    return root;
}

std::shared_ptr<ssCatalogueData> catalogue_build(ssConfigList configs, bool sort, bool case_sensitive) {
    auto data = std::make_shared<ssCatalogueData>();
    data->configs = std::move(configs);
    // Both trees read the same configs, so the bindings are collected in this pass only.
    data->root_by_driver = catalogue_build_tree(*data, true, true, sort, case_sensitive);
    data->root_by_type = catalogue_build_tree(*data, false, false, sort, case_sensitive);
    return data;
}

// ---- ssCatalogue ----------------------------------------------------------------

ssCatalogue::ssCatalogue(bool driver_view)
    : current_(catalogue_build({}, false, false)), driver_view_(driver_view) {}

// The reload thread works on this object, so it must have ended before the members go. Cancelling
// comes first, to shorten the wait.
ssCatalogue::~ssCatalogue() {
    CancelReload();
    WaitReload();
}

// True means that the reload has started, not that the new catalogue is in place.
bool ssCatalogue::ReloadTitles(const ssCatalogueReload& reload) {
    if (hooks_.screen_mode && hooks_.screen_mode() != 0) return false;
    std::lock_guard<std::mutex> guard(thread_mutex_);
    if (reload_thread_) {
        if (!reload_thread_->finished()) {
            if (hooks_.message_box) hooks_.message_box(kStillReloading, "mirl");
            else plat::message_box(kStillReloading, "mirl", plat::MessageKind::Information);
            return false;
        }
        // A finished thread keeps its handle until it is joined, here or in one of the functions
        // below.
        reload_thread_->join();
        reload_thread_.reset();
    }
    // Cleared before the start, or an earlier cancel would make the new load stop at once.
    cancel_.store(false);
    auto thread = std::make_unique<plat::Thread>();
    // The settings are captured by value, because the caller's object may be gone while the thread
    // still runs.
    if (!thread->start([this, reload] { ReloadBody(reload); }, plat::ThreadPriority::Normal, "title reload")) {
        return false;
    }
    // Stored only after a successful start, so a failed one leaves no handle and the next call can
    // try again.
    reload_thread_ = std::move(thread);
    return true;
}

bool ssCatalogue::IsReloading() {
    std::lock_guard<std::mutex> guard(thread_mutex_);
    return reload_thread_ && !reload_thread_->finished();
}

// Holds the thread mutex for the whole wait, so ReloadTitles and IsReloading block until it
// returns. On a timeout the handle stays, and the wait can be repeated.
bool ssCatalogue::WaitReload(uint32_t timeout_ms) {
    std::lock_guard<std::mutex> guard(thread_mutex_);
    if (!reload_thread_) return true;
    if (!reload_thread_->wait(timeout_ms)) return false;
    reload_thread_.reset();
    return true;
}

// Meant not to hold up its caller: it gives up when the mutex is taken, and joins only a thread
// that has finished.
void ssCatalogue::JoinEndedReload() {
    std::unique_lock<std::mutex> guard(thread_mutex_, std::try_to_lock);
    if (!guard.owns_lock() || !reload_thread_ || !reload_thread_->finished()) return;
    reload_thread_->join();
    reload_thread_.reset();
}

void ssCatalogue::ReloadBody(ssCatalogueReload reload) {
    if (hooks_.set_screen_mode) hooks_.set_screen_mode(1);  // message log
    // The old catalogue stays in place (and in use) until the new one is
    // complete.
    ssTitleListContext context;
    context.add_message = hooks_.add_message;
    context.show_warning = hooks_.show_warning;
    context.quit_requested = [this] { return cancel_.load(); };
    ssConfigList configs;
    if (hooks_.load) hooks_.load(reload.load, configs, context);
    else {
        // The title and file-name cache files the settings name.
        ssFileCaches caches;
        caches.quit_requested = context.quit_requested;
        ssTitleLoadServices services;
        services.caches = &caches;
        titlelist_load(reload.load, configs, context, services);
    }
    // A cancelled load is incomplete: the player is quitting, and the
    // catalogue it had stays.
    if (cancel_.load()) return;
    // Built before the lock is taken, so readers wait for the swap alone and not for the build.
    std::shared_ptr<ssCatalogueData> data = catalogue_build(std::move(configs), reload.sort, reload.case_sensitive);
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // From here data holds the old catalogue. It is let go after the lock, so that destroying
        // a large tree does not keep readers waiting.
        current_.swap(data);
    }
    data.reset();  // the old catalogue, unless someone still holds it
    // Counted after the swap, so whoever sees the new number also gets the new catalogue.
    generation_.fetch_add(1);
    if (hooks_.set_screen_mode) hooks_.set_screen_mode(0);
    if (hooks_.show_folder) {
        std::shared_ptr<ssFolder> root = GetFolderTree();
        hooks_.show_folder(root.get());
    }
}

std::shared_ptr<ssCatalogueData> ssCatalogue::Get() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return current_;
}

std::shared_ptr<ssFolder> ssCatalogue::GetFolderTree() const {
    std::shared_ptr<ssCatalogueData> data = Get();
    // Root and data come from a single Get, so they belong together even if a reload swaps the
    // catalogue meanwhile.
    ssFolder* root = driver_view_.load() ? data->root_by_driver : data->root_by_type;
    return catalogue_share(data, root);
}

std::shared_ptr<ssBindConfig> ssCatalogue::FindBinding(const std::string& extension) const {
    std::shared_ptr<ssCatalogueData> data = Get();
    return catalogue_share(data, data->FindBinding(extension));
}

// ---- the sound task's catalogue -------------------------------------------------

ssCatalogue& ssSoundTask::GetCatalogue() {
    // The folder order is read once, on first use: 0 starts in the driver view, anything else in
    // the type view.
    std::call_once(catalogue_once_, [this] {
        catalogue_ = std::make_shared<ssCatalogue>(settings_.folder_order == 0);
        // Captures a plain pointer, so it must not be called once the catalogue is gone.
        wait_catalogue_reload_ = [catalogue = catalogue_.get()] {
            catalogue->CancelReload();
            catalogue->WaitReload();
        };
    });
    return *catalogue_;
}

bool ssSoundTask::ReloadTitles(bool forced) {
    ssCatalogueReload reload;
    reload.load.title_file = settings_.title_file;
    reload.load.title_cache_file = settings_.title_cache_file;
    reload.load.name_cache_file = settings_.name_cache_file;
    reload.load.force = forced;
    reload.load.recursive = settings_.search_recursive == 1;
    reload.load.title_cache_compress = settings_.title_cache_file_compress;
    reload.load.name_cache_compress = settings_.name_cache_file_compress;
    // At 0 or below the entries keep the order of the load, and sort_mode then has no effect.
    reload.sort = settings_.sort > 0;
    reload.case_sensitive = settings_.sort_mode > 0;
    return GetCatalogue().ReloadTitles(reload);
}

std::shared_ptr<ssFolder> ssSoundTask::GetFolderTree() { return GetCatalogue().GetFolderTree(); }

void ssSoundTask::ToggleFolderView() { GetCatalogue().ToggleFolderView(); }
