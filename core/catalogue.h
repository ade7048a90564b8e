// The title catalogue of the sound task: every entry and binding the title
// library loaded, the two folder trees the selector walks (grouped by driver
// and by driver type) and the map from file extension to binding.
//
// A reload builds a whole new catalogue on a thread of its own and swaps it
// in under a lock. The catalogue is shared: whoever keeps a node of it (the
// current driver's entry, the screen, the command thread, a file entry bound
// to a binding) keeps the snapshot it came from, so a reload never frees a
// node that is still in use. The old snapshot goes when its last user lets go.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sync.h"
#include "titles/driver_config.h"
#include "titles/titlelist_load.h"

// One catalogue, immutable once published (apart from the folders' saved
// selector positions).
struct ssCatalogueData {
    static constexpr const char* kAllFolder = "- all -";

    ssConfigList configs;                             // in title-library order
    std::vector<std::unique_ptr<ssFolder>> folders;   // every folder of both trees
    ssFolder* root_by_driver = nullptr;               // tree A
    ssFolder* root_by_type = nullptr;                 // tree B
    std::map<std::string, ssBindConfig*, ssByteLess> bindings;  // extension -> binding

    // The binding of an extension (lower case, without the dot); null when none.
    ssBindConfig* FindBinding(const std::string& extension) const;
};

// A node of a catalogue that keeps the whole catalogue alive.
template <class T>
std::shared_ptr<T> catalogue_share(const std::shared_ptr<ssCatalogueData>& data, T* node) {
    return node ? std::shared_ptr<T>(data, node) : std::shared_ptr<T>();
}

// Builds one tree over data.configs: root, its "- all -" folder, a folder per
// group X and inside it "- all -" and a folder per subgroup Y. By driver, X is
// the alias driver and Y the alias type; by type, the other way round. With
// collect_bindings, the bindings' extensions go into data.bindings (a later
// binding replaces an earlier one). With sort, every folder is sorted behind
// its leading "- all -". The folders are added to data.folders.
ssFolder* catalogue_build_tree(ssCatalogueData& data, bool by_driver, bool collect_bindings, bool sort,
                               bool case_sensitive);

// A catalogue of configs with both trees built.
std::shared_ptr<ssCatalogueData> catalogue_build(ssConfigList configs, bool sort, bool case_sensitive);

// What a reload reads from the settings.
struct ssCatalogueReload {
    ssTitleLoadRequest load;
    bool sort = true;            // "sort" > 0
    bool case_sensitive = false; // "sort_mode" > 0
};

// Where the catalogue meets the screen and the title library. Empty hooks
// are skipped; the load defaults to titlelist_load on the cache files.
struct ssCatalogueHooks {
    // The screen's mode: 0 selector, 1 message log, ... A reload starts only
    // in selector mode. Without a hook the mode counts as 0.
    std::function<int()> screen_mode;
    std::function<void(int mode)> set_screen_mode;
    // A progress line in the message log.
    std::function<void(const std::string& text)> add_message;
    // After a reload: show the root of the selected tree, no playing entry.
    std::function<void(ssFolder* root)> show_folder;
    // A box for "Reloading of all titles has not completed." (caption "mirl").
    std::function<void(const std::string& text, const std::string& caption)> message_box;
    // Shows the gathered title-list warnings ("mirl:WARNING" box when empty).
    std::function<void(const std::string& text)> show_warning;
    std::function<bool(const ssTitleLoadRequest&, ssConfigList&, ssTitleListContext&)> load;
};

class ssCatalogue {
public:
    static constexpr const char* kStillReloading = "Reloading of all titles has not completed.";

    // An empty catalogue (trees with only "- all -"); the driver view shown
    // when folder_order is 0.
    explicit ssCatalogue(bool driver_view = true);
    // Waits for a reload that still runs.
    ~ssCatalogue();
    ssCatalogue(const ssCatalogue&) = delete;
    ssCatalogue& operator=(const ssCatalogue&) = delete;

    // Hooks are set before the first reload.
    void SetHooks(ssCatalogueHooks hooks) { hooks_ = std::move(hooks); }
    const ssCatalogueHooks& GetHooks() const { return hooks_; }

    // Starts a reload on its own thread. Ignored outside selector mode; while
    // a reload runs, the "still reloading" box. True when one was started.
    bool ReloadTitles(const ssCatalogueReload& reload);
    bool IsReloading();
    // True when no reload runs (any that ran has ended) within timeout_ms.
    bool WaitReload(uint32_t timeout_ms = plat::kInfinite);
    // Joins a reload thread that has ended, waiting for nothing (not for a
    // thread that waits for the reload either): an exit that cannot wait
    // (a signal's, a lost display's) leaves no ended thread unjoined.
    void JoinEndedReload();
    // The player is quitting: a reload under way stops at its next check
    // (the title-list parse, the cache reads, the directory scan) and keeps
    // the old catalogue, writing no cache. Cleared by the next reload.
    void CancelReload() { cancel_.store(true); }
    bool IsReloadCancelled() const { return cancel_.load(); }

    // The current catalogue; it stays valid for as long as it is held.
    std::shared_ptr<ssCatalogueData> Get() const;
    // The root of the tree the view flag selects (tree A when set).
    std::shared_ptr<ssFolder> GetFolderTree() const;
    void ToggleFolderView() { driver_view_.store(!driver_view_.load()); }
    bool IsDriverView() const { return driver_view_.load(); }
    // The binding for a file extension (lower case, no dot), keeping its
    // catalogue alive: for ssDriverConfig::BindTo.
    std::shared_ptr<ssBindConfig> FindBinding(const std::string& extension) const;

    // Number of reloads that have finished (tests, the command server).
    unsigned GetGeneration() const { return generation_.load(); }

private:
    void ReloadBody(ssCatalogueReload reload);

    ssCatalogueHooks hooks_;
    mutable std::mutex mutex_;  // guards current_
    std::shared_ptr<ssCatalogueData> current_;
    std::atomic<bool> driver_view_;
    std::atomic<unsigned> generation_{0};
    std::atomic<bool> cancel_{false};
    std::mutex thread_mutex_;  // guards reload_thread_
    std::unique_ptr<plat::Thread> reload_thread_;
};
