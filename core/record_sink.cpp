/*
 * Writes recording bytes straight to a POSIX descriptor, with no buffer of its own.
 * ssOpenRecordFile opens the path, notes whether it is a regular file and hands the descriptor to
 * a FileSink, which owns it until Close. Failures store their errno through Fail, and Error words
 * only the latest, so read it before another operation can fail.
 */
#include "core/record_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

class FileSink final : public ssRecordSink {
public:
    FileSink(int fd, std::string path, bool regular) : fd_(fd), path_(std::move(path)), regular_(regular) {}
    ~FileSink() override { Close(); }

    size_t Append(const void* data, size_t bytes) override {
        const auto* p = static_cast<const uint8_t*>(data);
        size_t done = 0;
        while (done < bytes) {
            const ssize_t n = ::write(fd_, p + done, bytes - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // A write that returns 0 sets no errno, so it is recorded as a full disk.
                Fail(n < 0 ? errno : ENOSPC);
                break;
            }
            done += static_cast<size_t>(n);
        }
        // May be short: if 4096 bytes were asked for and 1000 went out, 1000 lets the caller work
        // out where to cut.
        return done;
    }

    bool WriteHeader(const void* header, size_t bytes) override {
        const auto* p = static_cast<const uint8_t*>(header);
        size_t done = 0;
        while (done < bytes) {
            // pwrite leaves the file position alone, so a later Append still continues at the end.
            const ssize_t n = ::pwrite(fd_, p + done, bytes - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return Fail(n < 0 ? errno : ENOSPC);
            done += static_cast<size_t>(n);
        }
        return true;
    }

    // The next Append goes on from the cut, not from where the failed
    // write left the file position.
    bool Truncate(uint64_t size) override {
        if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return Fail(errno);
        return ::lseek(fd_, static_cast<off_t>(size), SEEK_SET) >= 0 || Fail(errno);
    }

    bool Close() override {
        if (fd_ < 0) return true;
        const bool ok = ::close(fd_) == 0 || Fail(errno);
        // Cleared even after a failed close, since the number may already belong to another open
        // file.
        fd_ = -1;
        return ok;
    }

    bool CanSeek() const override { return regular_; }

    void Discard() override {
        Close();
        if (regular_) ::unlink(path_.c_str());
    }

    std::string Error() const override { return std::strerror(error_); }

private:
    bool Fail(int error) {
        error_ = error;
        return false;
    }

    int fd_;
    std::string path_;
    bool regular_;
    int error_ = EIO;
};

}  // namespace

std::unique_ptr<ssRecordSink> ssOpenRecordFile(const std::string& path, bool exclusive,
                                               std::string* error) {
    // O_EXCL makes the existence check and the creation one atomic step.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        if (error) *error = std::strerror(errno);
        return nullptr;
    }
    // Only a regular file can take its header again at the end; a pipe, a
    // terminal or a device is written front to back once.
    struct stat st;
    // If fstat fails, the target counts as not regular, so Discard will not unlink it.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    return std::make_unique<FileSink>(fd, path, regular);
}
