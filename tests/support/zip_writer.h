// Zip archives written by the tests themselves with minizip's writer: members
// with full control over method, flags and raw data, and the plain form the
// board tests use (a name and its bytes).
#pragma once

#include <minizip/zip.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ZipMember {
  std::string name;
  std::string data;
  int method = Z_DEFLATED;     // 0 stored, 8 deflated
  uLong version_made_by = 0;   // high byte 3: made on a Unix host
  uLong flags = 0;             // general-purpose flags, e.g. 0x800 for a UTF-8 name
  bool raw = false;            // data written as they are, with the size and CRC below
  uLong raw_crc = 0;
  uint64_t raw_size = 0;
};

inline uLong crc_of(const std::string& data) {
  return crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
}

// Writes members to path; false when the writer fails.
inline bool write_zip(const std::string& path, const std::vector<ZipMember>& members) {
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zf) return false;
  bool ok = true;
  for (const ZipMember& m : members) {
    zip_fileinfo info{};
    bool raw = m.raw;
    int r = zipOpenNewFileInZip4_64(zf, m.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, m.method,
                                    Z_DEFAULT_COMPRESSION, raw ? 1 : 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY,
                                    nullptr, 0, m.version_made_by, m.flags, 0);
    if (r != ZIP_OK) {
      ok = false;
      break;
    }
    if (!m.data.empty())
      ok = ok && zipWriteInFileInZip(zf, m.data.data(), static_cast<unsigned>(m.data.size())) == ZIP_OK;
    if (raw)
      ok = ok && zipCloseFileInZipRaw64(zf, m.raw_size, m.raw_crc) == ZIP_OK;
    else
      ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
  }
  return zipClose(zf, nullptr) == ZIP_OK && ok;
}

namespace mirl_test {

// A member given as its bytes, deflated.
struct Member {
  std::string name;
  std::vector<uint8_t> data;
};

inline bool WriteZip(const std::string& path, const std::vector<Member>& members) {
  std::vector<ZipMember> zipped;
  zipped.reserve(members.size());
  for (const Member& m : members) {
    ZipMember z;
    z.name = m.name;
    z.data.assign(m.data.begin(), m.data.end());
    zipped.push_back(std::move(z));
  }
  return write_zip(path, zipped);
}

}  // namespace mirl_test
