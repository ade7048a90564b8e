// The title database's nodes: folders, title entries and bindings.
//
// Inner nodes are folders (ssFolder); leaves are title entries
// (ssDriverConfig), which are what a driver's Open receives, and bindings
// (ssBindConfig), which tie file extensions to a driver so that a file can be
// played without a title-list entry. All share the node interface
// ssIfFolder; the two leaf kinds share the configuration interface
// ssIfDriverConfig.
//
// Strings are 8-bit: display text taken from the title list (names, title
// names, option names) is in code page 932; file names (archive lists, ROM
// member names, paths) are in this system's own code page (UTF-8).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class ssIfFolder {
public:
    virtual ~ssIfFolder() = default;
    // False for a folder, true for a title entry and for a binding.
    virtual bool IsConfig() const = 0;
    virtual ssIfFolder* GetParent() const = 0;
    // The parent is not owned.
    virtual void SetParent(ssIfFolder* parent) = 0;
    // Children: none for entries and bindings.
    virtual int GetCount() const = 0;
    virtual ssIfFolder* GetChild(int index) const = 0;
    virtual std::string GetName() const = 0;
};

class ssIfDriverConfig : public ssIfFolder {
public:
    // The value stored under exactly `name` (byte-wise, case-sensitive), or
    // `def` when there is none.
    virtual int32_t GetOption(const std::string& name, int32_t def) const = 0;
    // Inserts or replaces.
    virtual void SetOption(const std::string& name, int32_t value) = 0;
    // Driver family (the registry's family tag) and subtype.
    virtual void SetDriver(const std::string& driver) = 0;
    virtual void SetDriverType(const std::string& type) = 0;
    virtual std::string GetDriver() const = 0;
    virtual std::string GetDriverType() const = 0;
    // Family and subtype under which the entry is grouped in the folders.
    virtual void SetAliasDriver(const std::string& driver) = 0;
    virtual void SetAliasDriverType(const std::string& type) = 0;
    virtual std::string GetAliasDriver() const = 0;
    virtual std::string GetAliasDriverType() const = 0;
};

// A folder of the selector. Children are borrowed; deleting a folder frees
// only its list.
class ssFolder : public ssIfFolder {
public:
    ssFolder() = default;
    explicit ssFolder(std::string name) : name_(std::move(name)) {}

    bool IsConfig() const override { return false; }
    ssIfFolder* GetParent() const override { return parent_; }
    void SetParent(ssIfFolder* parent) override { parent_ = parent; }
    int GetCount() const override { return static_cast<int>(children_.size()); }
    // The caller keeps index below GetCount; out of range gives null.
    ssIfFolder* GetChild(int index) const override;
    std::string GetName() const override { return name_; }

    // Appends a child; the child's parent is left as it is.
    void Add(ssIfFolder* child) { children_.push_back(child); }
    void SetName(const std::string& name) { name_ = name; }
    // The selector's first visible row and cursor row when it last left.
    int GetScrollTop() const { return scroll_top_; }
    void SetScrollTop(int top) { scroll_top_ = top; }
    int GetCursor() const { return cursor_; }
    void SetCursor(int cursor) { cursor_ = cursor; }

    // Stable ascending sort by name (code page 932 characters, a double-byte
    // character one unit; ASCII letters folded when not case-sensitive). A
    // leading child folder keeps its place (the "- all -" folder); then every
    // child folder is sorted the same way.
    void Sort(bool case_sensitive);

private:
    ssIfFolder* parent_ = nullptr;
    std::string name_;
    int32_t scroll_top_ = 0;
    int32_t cursor_ = 0;
    std::vector<ssIfFolder*> children_;
};

// One item of a title's ROM list.
struct ssRomEntry {
    std::string type;     // the driver's region name ("code", ...)
    int32_t offset = 0;   // where the member goes inside the region
    uint32_t crc32 = 0;   // expected CRC-32 of the member; 0: no check
    std::string file;     // member name inside the archive
};

// One sound code of a title with its name.
struct ssTitleEntry {
    int32_t code = 0;
    std::string name;
};

// A title entry: from the title list, or (isFile) the entry for a file
// opened directly, whose archive is the file's path.
class ssDriverConfig : public ssIfDriverConfig {
public:
    explicit ssDriverConfig(bool is_file = false) : is_file_(is_file) {}

    bool IsConfig() const override { return true; }
    ssIfFolder* GetParent() const override { return parent_; }
    void SetParent(ssIfFolder* parent) override { parent_ = parent; }
    int GetCount() const override { return 0; }
    ssIfFolder* GetChild(int) const override { return nullptr; }
    std::string GetName() const override { return name; }

    // When bound, options, driver and type come from the binding alone.
    int32_t GetOption(const std::string& name, int32_t def) const override;
    void SetOption(const std::string& name, int32_t value) override;
    void SetDriver(const std::string& d) override { driver = d; }
    void SetDriverType(const std::string& t) override { driverType = t; }
    std::string GetDriver() const override;
    std::string GetDriverType() const override;
    void SetAliasDriver(const std::string& d) override { aliasDriver = d; }
    void SetAliasDriverType(const std::string& t) override { aliasDriverType = t; }
    std::string GetAliasDriver() const override { return aliasDriver; }
    std::string GetAliasDriverType() const override { return aliasDriverType; }

    void AddTitle(int32_t code, const std::string& title) { titles.push_back({code, title}); }
    void ClearTitles() { titles.clear(); }
    bool IsFile() const { return is_file_; }

    // Binds the entry to a binding: copies its driver and type (the alias
    // fields stay). The shared form keeps the binding (and whatever owns it)
    // alive for as long as the entry is bound, so a title reload that drops
    // the binding from the catalogue never leaves the entry pointing at a
    // freed one. Null unbinds.
    void BindTo(std::shared_ptr<ssIfDriverConfig> bind);
    // A binding the caller keeps alive itself.
    void BindTo(ssIfDriverConfig* bind);
    const ssIfDriverConfig* GetBinding() const { return bind_; }

    void SetXmlFile(const std::string& path) { xmlFile = path; }
    void SetArchive(const std::string& list) { archive = list; }
    const std::unordered_map<std::string, int32_t>& GetOptions() const { return options_; }

    // Read directly by their users.
    std::string xmlFile;   // the title list that defined the entry
    std::string name;
    std::string driver;
    std::string driverType;
    std::string archive;   // comma-separated base names, or a file's path
    std::vector<ssRomEntry> roms;
    std::vector<ssTitleEntry> titles;
    std::string aliasDriver;
    std::string aliasDriverType;

private:
    std::unordered_map<std::string, int32_t> options_;
    ssIfFolder* parent_ = nullptr;
    bool is_file_;
    ssIfDriverConfig* bind_ = nullptr;
    std::shared_ptr<ssIfDriverConfig> bind_keep_;
};

// Byte-wise order of option names and extensions, a shorter text before a
// longer one that begins with it.
struct ssByteLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

// A binding of file extensions to a driver.
class ssBindConfig : public ssIfDriverConfig {
public:
    bool IsConfig() const override { return true; }
    ssIfFolder* GetParent() const override { return parent_; }
    void SetParent(ssIfFolder* parent) override { parent_ = parent; }
    int GetCount() const override { return 0; }
    ssIfFolder* GetChild(int) const override { return nullptr; }
    std::string GetName() const override { return {}; }

    int32_t GetOption(const std::string& name, int32_t def) const override;
    void SetOption(const std::string& name, int32_t value) override { options_[name] = value; }
    void SetDriver(const std::string& d) override { driver_ = d; }
    void SetDriverType(const std::string& t) override { driver_type_ = t; }
    std::string GetDriver() const override { return driver_; }
    std::string GetDriverType() const override { return driver_type_; }
    // A binding groups under its own driver and type.
    void SetAliasDriver(const std::string&) override {}
    void SetAliasDriverType(const std::string&) override {}
    std::string GetAliasDriver() const override { return driver_; }
    std::string GetAliasDriverType() const override { return driver_type_; }

    // Extensions without the dot ("nsf"), in document order.
    void AddExtension(const std::string& ext) { extensions_.push_back(ext); }
    int GetExtensionCount() const { return static_cast<int>(extensions_.size()); }
    // The empty string when i is not below the count.
    std::string GetExtension(int i) const;
    const std::map<std::string, int32_t, ssByteLess>& GetOptions() const { return options_; }

private:
    std::map<std::string, int32_t, ssByteLess> options_;
    ssIfFolder* parent_ = nullptr;
    std::string driver_;
    std::string driver_type_;
    std::vector<std::string> extensions_;
};

// The title library's entry list: entries and bindings in document order.
using ssConfigList = std::vector<std::unique_ptr<ssIfFolder>>;

// Compares two code page 932 strings character by character (a double-byte
// character one unit of value lead * 256 + trail); with fold_case, ASCII
// letters compare as lower case. <0, 0 or >0.
int cp932_compare(const std::string& a, const std::string& b, bool fold_case);
