// The command server: the first running player serves the command block of
// the command library "mirlhub" to other processes (the client mirlctl). A
// command thread of lowest priority waits for each command, carries it out
// against the sound task and writes the result back into the block.
//
// Being first is decided by the named mutex "mirl Multiplex Starting", held
// for the whole life of the serving player; a player that finds it taken,
// the library missing, its Version wrong or InitializeServer missing serves
// nothing and says nothing.
//
// Locks: every command that acts on the current driver, its chips or the
// screen holds the sound task's mixing lock, so no driver change on another
// thread deletes what it uses (mixing lock -> driver lock, and mixing lock ->
// screen draw lock for the screen's title line and file entry). The
// catalogue a command walks is held (shared) while it walks it, so a title
// reload that swaps it in meanwhile frees nothing in use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cmdlib/command_block.h"
#include "platform/library.h"
#include "platform/named_mutex.h"
#include "platform/sync.h"

class ssSoundTask;
class ssFolder;

class ssSoundTaskServer {
public:
    explicit ssSoundTaskServer(ssSoundTask& task) : task_(task) {}
    // When serving: Stop.
    virtual ~ssSoundTaskServer();
    ssSoundTaskServer(const ssSoundTaskServer&) = delete;
    ssSoundTaskServer& operator=(const ssSoundTaskServer&) = delete;

    // Becomes the server of the block the environment names (hub_names()):
    // true when serving. StartLoop then runs Run on the command thread.
    bool Start();
    bool IsServing() const { return serving_.wait != nullptr; }
    // Starts the command thread (lowest priority, "mirl command") running
    // Run; when it cannot start, serving ends and the answer is false.
    bool StartLoop();
    // The command loop: waits for each command and carries it out until
    // command 1 or a failing wait; returns 0.
    int Run();
    // Ends serving: TerminateServer (which waits for an attached client to
    // leave, then for the loop to take command 1, each for a bounded time),
    // then the command thread is joined (for kJoinMs at most), then the
    // library and the mutex go. False when the command thread did not end:
    // it has been said on standard error, and the library stays loaded (the
    // thread may still run its code) and this object must outlive the
    // thread (it is never destroyed then).
    bool Stop();
    // Whether the command thread has ended (or never started).
    bool LoopEnded() const { return !thread_.started() || thread_.finished(); }
    // How long Stop waits for the command thread to end after
    // TerminateServer.
    static constexpr uint32_t kJoinMs = 2000;

    // Carries out the command in the block and writes its result (the
    // command word itself is left to the loop). A command that fails has its
    // reason written into the block's text field (text_out) for the client
    // and, as "Command failed: WHAT: REASON", into the message log; one
    // carried out leaves there what the client should know of it (a volume
    // clamped, the warnings of a title opened), or nothing.
    void Execute(CommandBlock& block);

    // The command handlers.
    // Opens the first title entry named `title` in a folder `sub` of a
    // folder `major` of the shown tree (exact bytes); true when one started.
    // Commands that walk the title tree wait for a reload that is loading
    // it, and just after start-up for the first one to begin.
    void WaitForTitles();
    // `said`, when given, receives why none started, or the warnings of the
    // one that did as the screen's title line shows them. A request that
    // opens nothing leaves no title open: the one playing before is closed,
    // so that the codes sent next are not played on it.
    bool SelectTitle(const std::string& title, const std::string& major, const std::string& sub,
                     std::string* said = nullptr);
    // Writes the shown tree's titles and codes to file_name.
    bool WriteList(const std::string& file_name);
    // Plays code on the current driver; its Play result, 0 without driver
    // (`reason`, when given, then receives why).
    int PlayCode(int code, std::string* reason = nullptr);

private:
    // One command; its result, with the reason of a 0 or the note of a
    // command carried out.
    int32_t Carry(CommandBlock& block, int32_t command, std::string* said);
    // SelectTitle's walk: opens the first match; `reason` receives why none
    // started.
    bool OpenTitle(const std::string& title, const std::string& major, const std::string& sub,
                   std::string* reason);
    // Why a command needing a driver found none (under the mixing lock).
    std::string NoDriverReason();
    // The current driver's warnings as one line, "A / B" (empty for none).
    std::string WarningsLine();
    // Command 15: the volume, clamped to the range the mixer plays without
    // clipping to a square or falling silent (hub::kVolumeMin to kVolumeMax).
    int32_t SetVolume(int32_t volume, std::string* said);

    using TerminateFn = int32_t (*)();
    using WaitFn = int32_t (*)();

    ssSoundTask& task_;
    plat::NamedMutex mutex_;
    plat::Library library_;
    plat::Thread thread_;
    // What serving uses of the library and the block (all null when not
    // serving).
    struct Serving {
        TerminateFn terminate = nullptr;
        WaitFn wait = nullptr;
        CommandBlock* block = nullptr;
    } serving_;
    // The tree the last selected title came from: kept while that title may
    // still be the current one.
    std::shared_ptr<ssFolder> selected_tree_;
};
