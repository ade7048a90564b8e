// The cache files' container: a FlatBuffers buffer written plain or as one
// zstd frame, and read back plain, zstd-compressed or gzip-compressed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class ssCacheFile {
public:
    ssCacheFile() = default;
    ~ssCacheFile() { Close(); }
    ssCacheFile(const ssCacheFile&) = delete;
    ssCacheFile& operator=(const ssCacheFile&) = delete;

    // The mode text, character by character: a digit sets the compression
    // level, "T" the transparent (plain) flag, "r" and "w" open for reading
    // ("rb") or writing ("wb"); anything else is ignored. Only a regular
    // file opens (a FIFO in a cache's place is refused at once).
    bool Open(const std::string& path, const std::string& mode);
    void Close();

    // Reads the whole file into buffer (which may end up longer than the
    // data): the number of data bytes, or -1. gzip and zstd data grow the
    // buffer one chunk at a time, doubling it. Neither form may unpack to more than
    // kMaxData bytes: a cache file is outside input. A quit asked for
    // between two chunks gives -1.
    int64_t ReadAll(std::vector<uint8_t>& buffer, size_t chunk, const std::function<bool()>& quit = {});
    // Writes the buffer whole: plain when transparent, else compressed at
    // the level. False when nothing usable was written.
    bool WriteAll(const uint8_t* data, size_t size);

    FILE* handle() const { return file_; }
    int level() const { return level_; }
    bool transparent() const { return transparent_; }
    const std::string& path() const { return path_; }

    static constexpr int64_t kMaxData = int64_t(1) << 30;

private:
    FILE* file_ = nullptr;
    int32_t level_ = 3;
    bool transparent_ = false;
    std::string path_;
};

// Reads a cache whole ("rb"): the data count, or -1 when the file does not
// open or cannot be read, or quit answered true on the way.
int64_t cache_read_file(const std::string& path, std::vector<uint8_t>& buffer, size_t chunk,
                        const std::function<bool()>& quit = {});
// Writes a finished buffer with "wb3" (compress) or "wbT".
bool cache_write_file(const std::string& path, const uint8_t* data, size_t size, bool compress);
