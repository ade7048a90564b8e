// Feeds arbitrary bytes to the title-list reader as one document. Archive
// names are "known" by a rule of their own, so that games are kept and their
// content read; child lists name files that do not exist (or the input
// itself), so no file outside the input is read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "titles/titlelist_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ssConfigList entries;
    ssTitleListContext context;
    context.archive_exists = [](const std::string& list) { return !list.empty() && list[0] != 'x'; };
    context.show_warning = [](const std::string&) {};
    titlelist_parse_memory(text, "/nonexistent/fuzz.xml", entries, context);
    // Touch what was built.
    size_t total = 0;
    for (const auto& node : entries) {
        total += node->GetName().size();
        if (auto* game = dynamic_cast<ssDriverConfig*>(node.get())) {
            for (const auto& t : game->titles) total += t.name.size();
            for (const auto& r : game->roms) total += r.file.size();
        }
    }
    return total == static_cast<size_t>(-1);
}
