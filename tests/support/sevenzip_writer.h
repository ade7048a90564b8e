// 7z archives written by the tests themselves with libarchive's writer
// (LZMA-compressed members, names as given in UTF-8).
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include <string>
#include <vector>

namespace mirl_test {

struct SevenZipMember {
  std::string name;
  std::string data;
};

// Writes members to path; false when the writer fails. `options` are the
// writer's (e.g. "7zip:compression-level=0", LZMA with a 256 KB dictionary
// rather than 8 MB), none when null. The writer turns
// names into the archive's UTF-16 from the locale's character set, so this
// thread writes in a UTF-8 locale while it works.
inline bool write_7z(const std::string& path, const std::vector<SevenZipMember>& members,
                     const char* options = nullptr) {
  struct Utf8Locale {
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    locale_t previous = utf8 ? uselocale(utf8) : static_cast<locale_t>(0);
    ~Utf8Locale() {
      if (!utf8) return;
      uselocale(previous);
      freelocale(utf8);
    }
  } locale;
  archive* a = archive_write_new();
  if (!a) return false;
  bool ok = archive_write_set_format_7zip(a) == ARCHIVE_OK &&
            (!options || archive_write_set_options(a, options) == ARCHIVE_OK) &&
            archive_write_open_filename(a, path.c_str()) == ARCHIVE_OK;
  for (const SevenZipMember& m : members) {
    if (!ok) break;
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname_utf8(e, m.name.c_str());
    archive_entry_set_size(e, static_cast<la_int64_t>(m.data.size()));
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    ok = archive_write_header(a, e) == ARCHIVE_OK;
    if (ok && !m.data.empty())
      ok = archive_write_data(a, m.data.data(), m.data.size()) == static_cast<la_ssize_t>(m.data.size());
    archive_entry_free(e);
  }
  ok = archive_write_close(a) == ARCHIVE_OK && ok;
  archive_write_free(a);
  return ok;
}

}  // namespace mirl_test
