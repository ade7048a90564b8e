/*
 * Gives minizip its file callbacks over a Source, which is either a descriptor with a read window
 * or a private copy of a memory image. Each open function passes a callback table whose open
 * callback builds the Source, and minizip hands that Source back to the other callbacks. Seeking
 * only moves the position; reading copies from the window and refills it on a miss. Closing
 * deletes the Source, so nothing may use the stream afterwards.
 */
#include "archive/zip_io.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/files.h"

namespace {

constexpr size_t kWindow = 64 * 1024;

struct Source {
  int fd = -1;                  // -1 for a memory image
  std::vector<uint8_t> memory;  // the image (empty for a file)
  // The file's window: only its first window_len bytes, each read from the
  // file, are ever taken, so it is not cleared when made.
  std::unique_ptr<uint8_t[]> window;
  uint64_t size = 0;
  uint64_t pos = 0;
  // The window covers file offsets from window_start up to, but not including, window_start +
  // window_len; a length of 0 means it holds nothing.
  uint64_t window_start = 0;
  size_t window_len = 0;
  // Set when a read fails and not cleared again, so one failure marks the stream until it is
  // closed.
  bool error = false;
};

// Travels through the callback's filename pointer. It has to live only for the open call, because
// open_memory copies the bytes it points to.
struct MemoryImage {
  const void* data;
  size_t size;
};

// Reads from the file at offset, retrying short reads; bytes read or -1.
ssize_t pread_full(int fd, uint8_t* out, size_t len, uint64_t offset) {
  size_t done = 0;
  while (done < len) {
    ssize_t n = pread(fd, out + done, len - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    // The file ended early, for example because it shrank after its size was taken; the caller
    // gets the shorter count, not an error.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

voidpf ZCALLBACK open_file(voidpf, const void* filename, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ || !filename) return nullptr;
  // A FIFO or a device in an archive's place is refused without waiting.
  int fd = plat::open_regular_fd(static_cast<const char*>(filename), O_RDONLY);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    ::close(fd);
    return nullptr;
  }
  auto* s = new Source;
  s->fd = fd;
  s->size = static_cast<uint64_t>(st.st_size);
  s->window.reset(new uint8_t[kWindow]);
  return s;
}

voidpf ZCALLBACK open_memory(voidpf, const void* image, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ || !image) return nullptr;
  const auto* m = static_cast<const MemoryImage*>(image);
  auto* s = new Source;
  const auto* bytes = static_cast<const uint8_t*>(m->data);
  s->memory.assign(bytes, bytes + m->size);
  s->size = m->size;
  return s;
}

uLong ZCALLBACK read_source(voidpf, voidpf stream, void* buf, uLong len) {
  auto* s = static_cast<Source*>(stream);
  // A seek may leave pos exactly at size; returning here also keeps the subtraction below from
  // wrapping.
  if (s->pos >= s->size) return 0;
  uint64_t n = std::min<uint64_t>(len, s->size - s->pos);
  auto* out = static_cast<uint8_t*>(buf);
  if (s->fd < 0) {
    std::memcpy(out, s->memory.data() + s->pos, n);
    s->pos += n;
    return static_cast<uLong>(n);
  }
  uint64_t done = 0;
  while (done < n) {
    uint64_t at = s->pos + done;
    // With window_start 65536 and a full window, a read at 70000 starts at byte 4464 of the window
    // and can take up to 61072 bytes. Whatever is left over goes round the loop again.
    if (at >= s->window_start && at < s->window_start + s->window_len) {
      size_t from = static_cast<size_t>(at - s->window_start);
      size_t take = static_cast<size_t>(std::min<uint64_t>(n - done, s->window_len - from));
      std::memcpy(out + done, s->window.get() + from, take);
      done += take;
      continue;
    }
    // The window keeps its old contents here, which still match their offsets, so later small
    // reads can use them.
    if (n - done >= kWindow) {  // a large block goes straight to the caller
      ssize_t got = pread_full(s->fd, out + done, static_cast<size_t>(n - done), at);
      if (got < 0) s->error = true;
      if (got > 0) done += static_cast<uint64_t>(got);
      break;
    }
    // The refill starts at the wanted byte, not at an aligned offset, so the next pass is sure to
    // find that byte in the window.
    ssize_t got = pread_full(s->fd, s->window.get(), kWindow, at);
    if (got <= 0) {
      if (got < 0) s->error = true;
      // A failed refill may already have overwritten part of the buffer, so the old range must not
      // be served again.
      s->window_len = 0;
      break;
    }
    s->window_start = at;
    s->window_len = static_cast<size_t>(got);
  }
  s->pos += done;
  return static_cast<uLong>(done);
}

uLong ZCALLBACK write_source(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK tell_source(voidpf, voidpf stream) { return static_cast<Source*>(stream)->pos; }

long ZCALLBACK seek_source(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* s = static_cast<Source*>(stream);
  uint64_t base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = s->pos; break;
    case ZLIB_FILEFUNC_SEEK_END: base = s->size; break;
    default: return -1;
  }
  // The offset is unsigned; a move backwards arrives as its two's complement.
  uint64_t target = base + offset;
  // From pos 100, an offset of 2^64 - 30 wraps to target 70. A move to before the start wraps to a
  // huge value and is refused here, while a target equal to size is allowed.
  if (target > s->size) return -1;
  s->pos = target;
  return 0;
}

// minizip also calls this when the source opens but proves to be no zip, so the Source is freed on
// that path too.
int ZCALLBACK close_source(voidpf, voidpf stream) {
  auto* s = static_cast<Source*>(stream);
  int r = s->fd >= 0 ? ::close(s->fd) : 0;
  delete s;
  return r;
}

int ZCALLBACK error_source(voidpf, voidpf stream) { return static_cast<Source*>(stream)->error ? 1 : 0; }

zlib_filefunc64_def functions(open64_file_func open) {
  zlib_filefunc64_def def{};
  def.zopen64_file = open;
  def.zread_file = read_source;
  def.zwrite_file = write_source;
  def.ztell64_file = tell_source;
  def.zseek64_file = seek_source;
  def.zclose_file = close_source;
  def.zerror_file = error_source;
  def.opaque = nullptr;
  return def;
}

}  // namespace

void* zip_io_open_file(const std::string& path) {
  zlib_filefunc64_def def = functions(open_file);
  return unzOpen2_64(path.c_str(), &def);
}

void* zip_io_open_memory(const void* data, size_t size) {
  if (!data && size) return nullptr;
  MemoryImage image{data ? data : "", size};
  zlib_filefunc64_def def = functions(open_memory);
  return unzOpen2_64(&image, &def);
}
