// A pseudo-terminal standing in for a serial line: the port under test
// opens the slave's path, the test reads what arrives at the master.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace hwtest {

class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && (grantpt(master_) != 0 || unlockpt(master_) != 0)) {
      close(master_);
      master_ = -1;
    }
    if (master_ >= 0) slave_ = ptsname(master_);
  }
  ~PseudoTerminal() {
    if (master_ >= 0) close(master_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool ok() const { return master_ >= 0; }
  const std::string& slave() const { return slave_; }
  // What arrives, until `want` bytes are there or nothing more comes for
  // timeout_ms.
  std::vector<uint8_t> Read(size_t want, int timeout_ms) {
    std::vector<uint8_t> got;
    uint8_t buf[256];
    pollfd p{master_, POLLIN, 0};
    while (got.size() < want && poll(&p, 1, timeout_ms) > 0) {
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.insert(got.end(), buf, buf + n);
    }
    return got;
  }

 private:
  int master_ = -1;
  std::string slave_;
};

}  // namespace hwtest
