// Reading a generated title list of 20,000 games (each with options, a ROM
// list and titles) and building the catalogue's folder trees over it.
#include <benchmark/benchmark.h>

#include <string>

#include "core/catalogue.h"
#include "titles/titlelist_reader.h"

namespace {

// Builds the whole document in memory, so no disk reading enters the timings. The same count gives
// the same text on each run.
std::string make_list(int games) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gamelist>\n";
    for (int i = 0; i < games; ++i) {
        const std::string n = std::to_string(i);
        xml += "<game><name>\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0 " + n + "</name>";
        // The remainders spread the games over 37 types and 11 families: game 40 becomes type3 of
        // family7.
        xml += "<driver type=\"type" + std::to_string(i % 37) + "\">family" + std::to_string(i % 11) + "</driver>";
        xml += "<options><option name=\"psg_mix\" value=\"0x40\"/><option name=\"fm_mix\" value=\"128\"/></options>";
        xml += "<romlist archive=\"game" + n + "\"><rom type=\"code\" offset=\"0\" crc32=\"0x12345678\">prog.bin</rom>"
               "<rom type=\"pcm\">voice.bin</rom></romlist>";
        // Each game has two single titles and one range covering the eight codes 16 to 23.
        xml += "<titlelist><title code=\"1\">Opening</title><title code=\"2\">Stage 1</title>"
               "<range min=\"16\" max=\"23\">BGM %02d</range></titlelist></game>\n";
    }
    xml += "</gamelist>\n";
    return xml;
}

// The list is generated once, ahead of the loop, so only parsing is timed.
void BM_ReadTitleList(benchmark::State& state) {
    const std::string xml = make_list(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ssConfigList entries;
        ssTitleListContext context;
        // Says yes to any archive name, since no game0, game1 and so on exist on disk.
        context.archive_exists = [](const std::string&) { return true; };
        titlelist_parse_memory(xml, "bench.xml", entries, context);
        benchmark::DoNotOptimize(entries.data());
        // Freeing the parsed entries is kept out of the timing.
        state.PauseTiming();
        entries.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadTitleList)->Arg(20000)->Unit(benchmark::kMillisecond);

// Times parsing and building together. Unlike the benchmark above, it never pauses the clock, so
// releasing the finished catalogue at the end of each pass counts too.
void BM_ReadAndBuildCatalogue(benchmark::State& state) {
    const std::string xml = make_list(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ssConfigList entries;
        ssTitleListContext context;
        context.archive_exists = [](const std::string&) { return true; };
        titlelist_parse_memory(xml, "bench.xml", entries, context);
        // The entries are moved in, so the list must not be used after this call.
        auto data = catalogue_build(std::move(entries), true, false);
        benchmark::DoNotOptimize(data.get());
    }
    // Items are games: 3 iterations over 20,000 games count as 60,000.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadAndBuildCatalogue)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
