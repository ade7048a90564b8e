// A desktop of the test's own for the theme: a private session bus (a
// dbus-daemon started for the test and ended with it) and a small settings
// portal on it that answers org.freedesktop.appearance's color-scheme and
// announces a change with SettingChanged, as the desktop's portal does.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

struct DBusConnection;

namespace mirl_test {

class PrivateSessionBus {
 public:
  // Starts dbus-daemon --session; address() is empty when it did not start.
  PrivateSessionBus();
  ~PrivateSessionBus();  // ends the daemon
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

class FakePortal {
 public:
  // Owns org.freedesktop.portal.Desktop on the bus at `address` and serves
  // the colour scheme (0 no preference, 1 dark, 2 light) from a thread.
  FakePortal(const std::string& address, uint32_t scheme);
  ~FakePortal();
  FakePortal(const FakePortal&) = delete;
  FakePortal& operator=(const FakePortal&) = delete;
  bool serving() const { return serving_; }
  // The new scheme, announced with SettingChanged.
  void SetColorScheme(uint32_t scheme);
  // Read calls answered so far.
  int reads() const { return reads_.load(); }

 private:
  void Serve();

  DBusConnection* bus_ = nullptr;
  bool serving_ = false;
  std::atomic<uint32_t> scheme_;
  std::atomic<int> reads_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace mirl_test
