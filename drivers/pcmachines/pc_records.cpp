/*
 * Builds a new driver table by copying the accepted rows of an existing one and giving each copy
 * another family and title. The rows hold plain text pointers, so the new titles are kept in a
 * store shared by all calls, which only grows.
 */
#include "drivers/pcmachines/pc_records.h"

#include <cstring>
#include <deque>
#include <iterator>
#include <string>

namespace pcrecords {

std::vector<ssDriverTypeRecord> DeriveRows(const ssDriverTypeRecord* source, const char* family, const char* old_prefix,
                                           const char* new_prefix, const std::function<bool(const char*)>& keep,
                                           const char* drop) {
  static std::deque<std::string> titles;  // stable addresses for the rows' texts
  std::vector<ssDriverTypeRecord> rows;
  const size_t skip = std::strlen(old_prefix);
  // A row without a family ends the source table and is not passed to `keep`.
  for (const ssDriverTypeRecord* r = source; r->family; ++r) {
    if (!keep(r->subtype)) continue;
    ssDriverTypeRecord row = *r;
    row.family = family;
    const char* title = r->titles[0];
    const bool prefixed = title && std::strncmp(title, old_prefix, skip) == 0;
    // With "AB" to be replaced by "CD", both "ABx" and "x" become "CDx"; a null title becomes "CD"
    // alone.
    titles.push_back(std::string(new_prefix) + (prefixed ? title + skip : (title ? title : "")));
    row.titles[0] = titles.back().c_str();
    if (drop) {
      // The slots are read from the source row and packed into the copy, so A, drop, B becomes A,
      // B and an empty slot.
      ssDriverOptionSlot* out = row.options;
      for (const ssDriverOptionSlot& o : r->options)
        if (!o.name || std::strcmp(o.name, drop) != 0) *out++ = o;
      while (out != std::end(row.options)) *out++ = {};
    }
    rows.push_back(row);
  }
  rows.push_back({});
  return rows;
}

}  // namespace pcrecords
