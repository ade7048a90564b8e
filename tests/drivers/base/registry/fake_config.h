// A title entry with only what the driver registry and the boards read.
#pragma once

#include <map>
#include <string>

#include "titles/driver_config.h"

namespace testfam {

// Keeps a family, a subtype and a map of integer options in memory, and answers the rest of the
// entry interface with fixed values or with those same two strings. The getters read the members
// directly, so whatever a test sets is what a factory or board sees on its next call.
class FakeConfig final : public ssIfDriverConfig {
public:
    FakeConfig(std::string family, std::string subtype) : driver_(std::move(family)), type_(std::move(subtype)) {}
    bool IsConfig() const override { return true; }
    ssIfFolder* GetParent() const override { return nullptr; }
    void SetParent(ssIfFolder*) override {}
    int GetCount() const override { return 0; }
    ssIfFolder* GetChild(int) const override { return nullptr; }
    std::string GetName() const override { return "fake"; }
    int32_t GetOption(const std::string& name, int32_t def) const override {
        // Looked up with find, so reading an unset name adds nothing to the map. An option held as
        // 0 gives 0; def is for absent names only.
        const auto it = options_.find(name);
        return it == options_.end() ? def : it->second;
    }
    void SetOption(const std::string& name, int32_t value) override { options_[name] = value; }
    void SetDriver(const std::string& d) override { driver_ = d; }
    void SetDriverType(const std::string& t) override { type_ = t; }
    std::string GetDriver() const override { return driver_; }
    std::string GetDriverType() const override { return type_; }
    void SetAliasDriver(const std::string&) override {}
    void SetAliasDriverType(const std::string&) override {}
    std::string GetAliasDriver() const override { return driver_; }
    std::string GetAliasDriverType() const override { return type_; }

private:
    std::string driver_, type_;
    std::map<std::string, int32_t> options_;
};

}  // namespace testfam
