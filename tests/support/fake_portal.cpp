/*
 * Runs a private D-Bus session bus for a test and answers on it as the desktop portal's settings
 * service, for the colour scheme alone. PrivateSessionBus starts the daemon as a child and reads
 * the address it prints; FakePortal connects to such an address, takes the portal's name and
 * serves calls on its own thread. SetColorScheme runs on the caller's thread and shares the
 * connection and the stored scheme with that thread. The bus has to outlive the portals connected
 * to it.
 */
#include "tests/support/fake_portal.h"

#include <dbus/dbus.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace mirl_test {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";

// A uint32 inside `depth` variants.
void append_scheme(DBusMessageIter* it, uint32_t scheme, int depth) {
  if (depth == 0) {
    dbus_uint32_t v = scheme;
    dbus_message_iter_append_basic(it, DBUS_TYPE_UINT32, &v);
    return;
  }
  DBusMessageIter inner;
  // A container declares its content's type when opened: depth 2 opens a variant holding a
  // variant, then depth 1 one holding the uint32.
  const char* signature = depth == 1 ? DBUS_TYPE_UINT32_AS_STRING : DBUS_TYPE_VARIANT_AS_STRING;
  dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, signature, &inner);
  append_scheme(&inner, scheme, depth - 1);
  dbus_message_iter_close_container(it, &inner);
}

}  // namespace

// ---- PrivateSessionBus ---------------------------------------------------------

PrivateSessionBus::PrivateSessionBus() {
  int out[2];
  if (pipe(out) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    // Its notes (it cannot raise the file limit, say) are not the test's.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
           static_cast<char*>(nullptr));
    // Reached only when exec fails. Exiting closes the pipe's last write end, so the parent reads
    // end of file and the address stays empty.
    _exit(127);
  }
  // The parent must drop its own write end, or the read loop would never see end of file if the
  // child died early.
  close(out[1]);
  if (pid_ < 0) {
    close(out[0]);
    return;
  }
  // The daemon prints its address on one line once it listens.
  char ch;
  while (read(out[0], &ch, 1) == 1 && ch != '\n') address_ += ch;
  close(out[0]);
}

PrivateSessionBus::~PrivateSessionBus() {
  // kill with 0 or a negative pid would signal a whole group of processes instead of one child.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

// ---- FakePortal -----------------------------------------------------------------

FakePortal::FakePortal(const std::string& address, uint32_t scheme) : scheme_(scheme) {
  if (address.empty()) return;
  // Two threads will use the connection, so libdbus needs its locking set up first.
  dbus_threads_init_default();
  DBusError error;
  dbus_error_init(&error);
  // A private connection is the owner's to close, and must be closed before its last reference
  // goes.
  bus_ = dbus_connection_open_private(address.c_str(), &error);
  if (bus_ && !dbus_bus_register(bus_, &error)) {
    dbus_connection_close(bus_);
    dbus_connection_unref(bus_);
    bus_ = nullptr;
  }
  // Without queueing, a name that is already owned leaves serving_ unset and no thread starts.
  if (bus_ && dbus_bus_request_name(bus_, kPortalName, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) ==
                  DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
    serving_ = true;
  if (dbus_error_is_set(&error)) std::fprintf(stderr, "fake portal: %s\n", error.message);
  dbus_error_free(&error);
  if (serving_) thread_ = std::thread([this] { Serve(); });
}

FakePortal::~FakePortal() {
  stop_ = true;
  // Serve looks at stop_ between rounds; joining first keeps it from using a closed connection.
  if (thread_.joinable()) thread_.join();
  if (bus_) {
    dbus_connection_close(bus_);
    dbus_connection_unref(bus_);
  }
}

void FakePortal::SetColorScheme(uint32_t scheme) {
  // Stored before the signal goes out, so a client that reads again on hearing it gets the new
  // value.
  scheme_ = scheme;
  if (!serving_) return;
  DBusMessage* signal = dbus_message_new_signal(kPortalPath, kSettings, "SettingChanged");
  DBusMessageIter it;
  dbus_message_iter_init_append(signal, &it);
  const char* ns = kAppearance;
  const char* key = kColorScheme;
  dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &ns);
  dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &key);
  // The signal carries the value in one variant, where a Read reply has two.
  append_scheme(&it, scheme, 1);
  dbus_connection_send(bus_, signal, nullptr);
  dbus_connection_flush(bus_);
  dbus_message_unref(signal);
}

void FakePortal::Serve() {
  while (!stop_) {
    // Waits at most 20 ms for traffic, which bounds how long the destructor's join takes.
    dbus_connection_read_write(bus_, 20);
    while (DBusMessage* msg = dbus_connection_pop_message(bus_)) {
      if (dbus_message_is_method_call(msg, kSettings, "Read")) {
        const char* ns = "";
        const char* key = "";
        dbus_message_get_args(msg, nullptr, DBUS_TYPE_STRING, &ns, DBUS_TYPE_STRING, &key, DBUS_TYPE_INVALID);
        DBusMessage* reply;
        if (std::strcmp(ns, kAppearance) == 0 && std::strcmp(key, kColorScheme) == 0) {
          // Read answers as the portal does: the value inside two variants.
          reply = dbus_message_new_method_return(msg);
          DBusMessageIter it;
          dbus_message_iter_init_append(reply, &it);
          append_scheme(&it, scheme_, 2);
          ++reads_;
        } else {
          reply = dbus_message_new_error(msg, "org.freedesktop.portal.Error.NotFound", "no such setting");
        }
        dbus_connection_send(bus_, reply, nullptr);
        dbus_message_unref(reply);
      } else if (dbus_message_get_type(msg) == DBUS_MESSAGE_TYPE_METHOD_CALL) {
        DBusMessage* reply = dbus_message_new_error(msg, DBUS_ERROR_UNKNOWN_METHOD, "unknown method");
        dbus_connection_send(bus_, reply, nullptr);
        dbus_message_unref(reply);
      }
      dbus_message_unref(msg);
    }
    dbus_connection_flush(bus_);
  }
}

}  // namespace mirl_test
