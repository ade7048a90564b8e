/*
 * Reads a cache file into memory from any of three containers, and writes one plain or as a zstd
 * frame. Open parses the mode text and leaves the level and the plain flag for WriteAll; ReadAll
 * ignores both and tells the form by the first bytes: 1F 8B for gzip, 28 B5 2F FD for zstd,
 * anything else plain. The two free functions at the end run the whole sequence of open, transfer
 * and close. ReadAll never shrinks the caller's buffer, so the returned count, not the buffer's
 * size, says where the data end.
 */
#include "titles/rom_index/cache_file.h"

#include <zlib.h>
#include <zstd.h>

#include <unistd.h>

#include <cstring>

#include "platform/files.h"

// "wb3" asks for writing at level 3, "wbT" for plain writing. The file opened before is closed
// first, so it is gone even when the new mode or path is refused.
bool ssCacheFile::Open(const std::string& path, const std::string& mode) {
    Close();
    char open_mode[3] = {0, 'b', 0};
    for (char c : mode) {
        if (c >= '0' && c <= '9') level_ = c - '0';
        else if (c == 'T') transparent_ = true;
        else if (c == 'r' || c == 'w') open_mode[0] = c;
    }
    if (!open_mode[0]) return false;
    file_ = open_mode[0] == 'r' ? plat::open_regular_file(path) : plat::create_regular_file(path);
    if (!file_) return false;
    path_ = path;
    return true;
}

void ssCacheFile::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

int64_t ssCacheFile::ReadAll(std::vector<uint8_t>& buffer, size_t chunk, const std::function<bool()>& quit) {
    // An empty std::function throws when called, so it is tested first and counts as not quitting.
    auto quitting = [&quit] { return quit && quit(); };
    if (!file_ || chunk == 0) return -1;
    if (std::fseek(file_, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(file_);
    if (size < 0 || std::fseek(file_, 0, SEEK_SET) != 0) return -1;
    uint8_t head[4];
    if (std::fread(head, 1, 4, file_) < 4) return -1;
    if (std::fseek(file_, 0, SEEK_SET) != 0) return -1;

    if (head[0] == 0x1F && head[1] == 0x8B) {
        // The file already open (checked regular), not its path again.
        const int fd = dup(fileno(file_));
        if (fd < 0) return -1;
        // The duplicate shares its offset with file_, whose stdio buffer may have read ahead, so
        // it is put back to the start before zlib takes over. After gzdopen succeeds, gzclose
        // closes the duplicate; file_ stays open for Close.
        if (lseek(fd, 0, SEEK_SET) != 0) {
            close(fd);
            return -1;
        }
        gzFile gz = gzdopen(fd, "rb");
        if (!gz) {
            close(fd);
            return -1;
        }
        gzbuffer(gz, 0x80000);
        // The buffer must not be empty below, since doubling zero would loop for ever. With 1 MiB
        // chunks read in full, an empty buffer becomes 1 MiB, then 2 MiB for the second chunk and
        // 4 MiB for the third.
        if (buffer.size() < chunk) buffer.resize(chunk);
        int64_t total = 0;
        for (;;) {
            if (total + int64_t(chunk) > kMaxData || quitting()) {
                // More than a cache can hold (a damaged or hostile file), or
                // the player is quitting.
                gzclose(gz);
                return -1;
            }
            while (buffer.size() < size_t(total) + chunk) buffer.resize(buffer.size() * 2);
            const int n = gzread(gz, buffer.data() + total, unsigned(chunk));
            if (n < 0) {
                gzclose(gz);
                return -1;
            }
            if (n == 0) break;
            total += n;
        }
        gzclose(gz);
        return total;
    }

    if (head[0] == 0x28 && head[1] == 0xB5 && head[2] == 0x2F && head[3] == 0xFD) {
        // Unpacked as a stream, the buffer growing with what the data give:
        // the size a frame's header declares is outside input too, and a few
        // bytes may declare a gigabyte.
        ZSTD_DCtx* context = ZSTD_createDCtx();
        if (!context) return -1;
        std::vector<uint8_t> packed(ZSTD_DStreamInSize());
        ZSTD_inBuffer in{packed.data(), 0, 0};
        if (buffer.size() < chunk) buffer.resize(chunk);
        int64_t total = 0;
        size_t last = 1;  // the decoder's last answer: 0 when a frame has just ended
        bool at_end = false, failed = false;
        for (;;) {
            if (in.pos == in.size && !at_end) {
                const size_t got = std::fread(packed.data(), 1, packed.size(), file_);
                at_end = got < packed.size();
                in = {packed.data(), got, 0};
                if (std::ferror(file_)) failed = true;
            }
            // Room for a whole further chunk is asked for before decoding: with 1 MiB chunks the
            // last pass may start at 1023 MiB.
            if (failed || total + int64_t(chunk) > kMaxData || quitting()) {
                failed = true;
                break;
            }
            while (buffer.size() < size_t(total) + chunk) buffer.resize(buffer.size() * 2);
            ZSTD_outBuffer out{buffer.data() + total, chunk, 0};
            last = ZSTD_decompressStream(context, &out, &in);
            if (ZSTD_isError(last)) {
                failed = true;
                break;
            }
            total += int64_t(out.pos);
            // All input taken and nothing more to give.
            if (at_end && in.pos == in.size && out.pos < out.size) break;
        }
        ZSTD_freeDCtx(context);
        // A cut frame (its end never reached) is as damaged as a bad one.
        return failed || last != 0 ? -1 : total;
    }

    if (size > kMaxData) return -1;
    if (buffer.size() < size_t(size)) buffer.resize(size_t(size));
    if (std::fread(buffer.data(), 1, size_t(size), file_) != size_t(size)) return -1;
    return size;
}

bool ssCacheFile::WriteAll(const uint8_t* data, size_t size) {
    if (!file_) return false;
    if (transparent_) return std::fwrite(data, 1, size, file_) == size;
    // ZSTD_compressBound is the worst case for this size, so data that do not compress still fit.
    std::vector<uint8_t> packed(ZSTD_compressBound(size));
    const size_t n = ZSTD_compress(packed.data(), packed.size(), data, size, level_);
    if (ZSTD_isError(n)) return false;  // the file stays empty
    return std::fwrite(packed.data(), 1, n, file_) == n;
}

int64_t cache_read_file(const std::string& path, std::vector<uint8_t>& buffer, size_t chunk,
                        const std::function<bool()>& quit) {
    ssCacheFile file;
    if (!file.Open(path, "rb")) return -1;
    return file.ReadAll(buffer, chunk, quit);
}

bool cache_write_file(const std::string& path, const uint8_t* data, size_t size, bool compress) {
    ssCacheFile file;
    if (!file.Open(path, compress ? "wb3" : "wbT")) return false;
    bool written = file.WriteAll(data, size);
    // stdio may hold the last bytes back, so a full disk can show only at the flush; its result
    // has to count before Close, which reports nothing.
    written &= std::fflush(file.handle()) == 0;
    file.Close();
    return written;
}
