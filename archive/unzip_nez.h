// The archive set of the NSF player: a title's archives are looked for as
// "<name>.zip" and "<name>.nez" in every search directory, and every one that
// opens joins the set. Reading is the zip archive set's.
#pragma once

#include <string>

#include "archive/unzip.h"

class ssUnzipNEZ : public ssUnZip {
 public:
  bool Open(const std::string& archive_list) override;
};
