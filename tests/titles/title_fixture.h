// Small title lists written by the tests into a directory of their own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "titles/titlelist_reader.h"

// Gives a test an empty directory, an entry list and a parse context whose hooks lead back to the
// fixture's own members. A test writes a document with Doc and Write, runs it through Parse into
// entries_, and inspects the result with Game, Bind or Names. The hooks capture this, so a copy of
// context_ must not outlive the fixture.
class TitleListTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::path(::testing::TempDir()) /
               (std::string("mirl_titles_") + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" +
                info->name());
        // Process ids recur, so leftovers under the same name are removed first.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // True when at least one name of the comma-separated list is in known_. With known_
        // holding "b", "a,b" fails on "a", moves start to 2, finds no further comma and matches
        // "b".
        context_.archive_exists = [this](const std::string& list) {
            size_t start = 0;
            while (true) {
                const size_t comma = list.find(',', start);
                if (known_.count(list.substr(start, comma - start))) return true;
                if (comma == std::string::npos) return false;
                start = comma + 1;
            }
        };
        context_.show_warning = [this](const std::string& text) { warnings_.push_back(text); };
        context_.add_message = [this](const std::string& text) { messages_.push_back(text); };
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = (dir_ / name).string();
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // A UTF-8 document around the body.
    static std::string Doc(const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gamelist>\n" + body + "\n</gamelist>\n";
    }
    void Parse(const std::string& path) { titlelist_parse_file(path, entries_, context_); }
    // Null when the entry is of another type; an index past the end throws.
    ssDriverConfig* Game(size_t i) { return dynamic_cast<ssDriverConfig*>(entries_.at(i).get()); }
    ssBindConfig* Bind(size_t i) { return dynamic_cast<ssBindConfig*>(entries_.at(i).get()); }
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (auto& e : entries_) out.push_back(e->GetName());
        return out;
    }

    std::filesystem::path dir_;
    std::set<std::string> known_;
    ssConfigList entries_;
    ssTitleListContext context_;
    std::vector<std::string> warnings_;
    std::vector<std::string> messages_;
};
