/*
 * Finds out whether the desktop prefers a dark look, from the settings portal over D-Bus and from
 * the merged GTK settings files. Read() does both lookups afresh on each call, and the two queries
 * of DesktopThemeSource are views of its result. Calls use a lazily opened connection guarded by
 * mutex_, while the watcher thread opens a second one, so that a blocking call does not swallow
 * its signals. Watch starts that thread; StopWatcher ends it with stop_ and a byte in the wake_
 * pipe, and joins it before the pipe is closed.
 */
#include "platform/theme_source.h"

#include <dbus/dbus.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <vector>

namespace plat {

namespace {

// The first Windows build whose theme service carries the dark app mode.
constexpr int kFirstDarkBuild = 17763;

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";
// color-scheme values.
constexpr uint32_t kPrefersDark = 1, kPrefersLight = 2;
// A portal that does not answer within this is taken as none.
constexpr int kCallTimeoutMs = 1000;
// How often the watcher looks at the GTK settings files.
constexpr int kFileCheckMs = 500;

// An unset variable and an empty one look the same to the callers, which then take their fallback.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// ---- The session bus --------------------------------------------------------------

// DBUS_SESSION_BUS_ADDRESS, else the user's bus socket; empty when there is
// neither (the library would otherwise start a bus of its own).
std::string session_bus_address() {
  std::string address = env("DBUS_SESSION_BUS_ADDRESS");
  if (!address.empty()) return address;
  const std::string runtime = env("XDG_RUNTIME_DIR");
  struct stat st {};
  // The path must exist and be a socket: with XDG_RUNTIME_DIR=/run/user/1000 the result is
  // unix:path=/run/user/1000/bus.
  if (!runtime.empty() && stat((runtime + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
    return "unix:path=" + runtime + "/bus";
  return {};
}

// A private connection registered on the bus; null when there is none.
DBusConnection* open_bus(const std::string& address) {
  if (address.empty()) return nullptr;
  // Connections are used from the watcher and from calling threads, so libdbus needs its locks set
  // up before the first one is opened.
  dbus_threads_init_default();
  DBusError error;
  dbus_error_init(&error);
  // A private connection is not shared with other libdbus users in the process, which is why
  // close_bus may close it.
  DBusConnection* c = dbus_connection_open_private(address.c_str(), &error);
  // The bus routes no messages to a connection that has not registered, so a failed registration
  // counts as having no bus.
  if (c && !dbus_bus_register(c, &error)) {
    dbus_connection_close(c);
    dbus_connection_unref(c);
    c = nullptr;
  }
  dbus_error_free(&error);
  // Losing the bus must not end the process, which libdbus does when exit on disconnect is turned
  // on.
  if (c) dbus_connection_set_exit_on_disconnect(c, FALSE);
  return c;
}

// Accepts null. libdbus wants a private connection closed before its last reference is dropped.
void close_bus(DBusConnection* c) {
  if (!c) return;
  dbus_connection_close(c);
  dbus_connection_unref(c);
}

// A number inside variants (the portal's Read wraps its value twice).
bool read_number(DBusMessageIter* it, uint32_t* out) {
  // Each turn unwraps one variant or reads the number. A value wrapped twice is read on the third
  // turn; four variants in a row use up the loop and give false.
  for (int depth = 0; depth < 4; ++depth) {
    switch (dbus_message_iter_get_arg_type(it)) {
      case DBUS_TYPE_VARIANT: {
        DBusMessageIter inner;
        dbus_message_iter_recurse(it, &inner);
        *it = inner;
        // This continues the for loop, now one level deeper.
        continue;
      }
      case DBUS_TYPE_UINT32: {
        dbus_uint32_t v = 0;
        dbus_message_iter_get_basic(it, &v);
        *out = v;
        return true;
      }
      case DBUS_TYPE_INT32: {
        dbus_int32_t v = 0;
        dbus_message_iter_get_basic(it, &v);
        *out = static_cast<uint32_t>(v);
        return true;
      }
      default: return false;
    }
  }
  return false;
}

// The portal's color-scheme; false when no portal answers for it.
bool read_color_scheme(DBusConnection* c, uint32_t* value) {
  // A null connection reads as no portal, so Read can pass on the result of CallConnection
  // unchecked.
  if (!c) return false;
  DBusMessage* call = dbus_message_new_method_call(kPortalName, kPortalPath, kSettingsInterface, "Read");
  if (!call) return false;
  // libdbus takes the address of a string pointer, so the constants need local variables.
  const char* ns = kAppearance;
  const char* key = kColorScheme;
  dbus_message_append_args(call, DBUS_TYPE_STRING, &ns, DBUS_TYPE_STRING, &key, DBUS_TYPE_INVALID);
  DBusError error;
  dbus_error_init(&error);
  // Blocks the caller for up to kCallTimeoutMs. A timeout and an error reply both come back as
  // null, so the error text is not needed.
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(c, call, kCallTimeoutMs, &error);
  dbus_message_unref(call);
  dbus_error_free(&error);
  if (!reply) return false;
  DBusMessageIter it;
  const bool ok = dbus_message_iter_init(reply, &it) && read_number(&it, value);
  dbus_message_unref(reply);
  return ok;
}

// ---- The GTK setting --------------------------------------------------------------

std::string lower(std::string s) {
  // The unsigned char parameter matters: std::tolower is undefined for the negative values that
  // plain char can hold.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return s;
}

// '\r' is stripped too, since getline leaves it at the end of a line in a file with CRLF endings.
std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The settings files GTK 3 and 4 read, the system's first, so that a later
// one overrides an earlier one.
std::vector<std::string> gtk_settings_files() {
  std::vector<std::string> files;
  std::string dirs = env("XDG_CONFIG_DIRS");
  if (dirs.empty()) dirs = "/etc/xdg";
  std::vector<std::string> system;
  // The last entry has no colon, so min turns npos into the end of the string. "/a::/b" gives "/a"
  // and "/b": the empty entry is skipped, and at = 7 then ends the loop.
  for (size_t at = 0; at <= dirs.size();) {
    const size_t colon = std::min(dirs.find(':', at), dirs.size());
    if (colon > at) system.push_back(dirs.substr(at, colon - at));
    at = colon + 1;
  }
  // The first directory of the list counts most: read it last.
  for (auto it = system.rbegin(); it != system.rend(); ++it)
    for (const char* gtk : {"/gtk-3.0", "/gtk-4.0"}) files.push_back(*it + gtk + "/settings.ini");
  for (const char* gtk : {"/etc/gtk-3.0", "/etc/gtk-4.0"}) files.push_back(std::string(gtk) + "/settings.ini");
  std::string home = env("XDG_CONFIG_HOME");
  if (home.empty() && !env("HOME").empty()) home = env("HOME") + "/.config";
  // The user's files come last, so that their keys replace the system's.
  if (!home.empty())
    for (const char* gtk : {"/gtk-3.0", "/gtk-4.0"}) files.push_back(home + gtk + "/settings.ini");
  return files;
}

// The [Settings] keys of one file into `keys`.
void read_gtk_file(const std::string& path, std::map<std::string, std::string>& keys) {
  std::ifstream in(path);
  if (!in) return;
  std::string line;
  bool settings = false;
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      // Keys count only below this exact header; another section turns the flag off again.
      settings = line == "[Settings]";
      continue;
    }
    const size_t eq = line.find('=');
    if (!settings || eq == std::string::npos) continue;
    // Only the first '=' splits the line. Assigning through the shared map lets a later file
    // replace a key while keeping those it does not mention.
    keys[trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
  }
}

// found without dark means a setting exists and asks for light; neither set means GTK says
// nothing.
struct GtkSetting {
  bool found = false;
  bool dark = false;
};

// Merges the files first and judges afterwards, so the two keys may come from different files.
GtkSetting read_gtk_setting() {
  std::map<std::string, std::string> keys;
  for (const std::string& file : gtk_settings_files()) read_gtk_file(file, keys);
  GtkSetting s;
  if (auto it = keys.find("gtk-application-prefer-dark-theme"); it != keys.end()) {
    s.found = true;
    const std::string v = lower(it->second);
    s.dark = v == "1" || v == "true" || v == "yes";
  }
  std::string theme;
  if (auto it = keys.find("gtk-theme-name"); it != keys.end()) theme = lower(it->second);
  // GTK_THEME overrides the theme, "Name:dark" naming its dark variant.
  const std::string forced = lower(env("GTK_THEME"));
  // A forced theme replaces the name from the files, but not the prefer-dark key read above.
  if (!forced.empty()) theme = forced;
  if (!theme.empty()) {
    s.found = true;
    // The name can only add darkness: with the prefer-dark key at 1, a theme called "Adwaita"
    // still reads as dark.
    if (ends_with(theme, "-dark") || ends_with(theme, ":dark")) s.dark = true;
  }
  return s;
}

// What the settings files are now (sizes and times), to see a change.
std::string gtk_files_stamp() {
  std::string stamp;
  for (const std::string& file : gtk_settings_files()) {
    struct stat st {};
    if (stat(file.c_str(), &st) != 0) {
      // A missing file leaves a mark of its own, so creating or deleting one changes the stamp as
      // well.
      stamp += "-;";
      continue;
    }
    stamp += std::to_string(st.st_size) + "," + std::to_string(st.st_mtim.tv_sec) + "." +
             std::to_string(st.st_mtim.tv_nsec) + ";";
  }
  return stamp + env("GTK_THEME");
}

// Checks just the first two arguments, namespace and key. The new value is not looked at, since
// the handler is told only that something changed.
bool is_color_scheme_change(DBusMessage* msg) {
  if (!dbus_message_is_signal(msg, kSettingsInterface, "SettingChanged")) return false;
  const char* ns = nullptr;
  const char* key = nullptr;
  DBusMessageIter it;
  if (!dbus_message_iter_init(msg, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRING) return false;
  dbus_message_iter_get_basic(&it, &ns);
  if (!dbus_message_iter_next(&it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRING) return false;
  dbus_message_iter_get_basic(&it, &key);
  return ns && key && std::string(ns) == kAppearance && std::string(key) == kColorScheme;
}

DesktopThemeSource g_desktop;
// A plain pointer that does not own its target: an installed source must outlive its use, and must
// not be swapped while another thread calls theme_source().
ThemeSource* g_source = &g_desktop;

}  // namespace

// ---- ThemeSource ----------------------------------------------------------------

bool ThemeSource::CarriesDarkMode() {
  // The version numbers are compared only when GetVersion returns true; a source without a version
  // carries no dark mode.
  int major = 0, minor = 0, build = 0;
  return GetVersion(&major, &minor, &build) && major == 10 && minor == 0 && build >= kFirstDarkBuild;
}

// ---- DesktopThemeSource ---------------------------------------------------------

DesktopThemeSource::~DesktopThemeSource() { Unwatch(); }

// Call with mutex_ held. bus_tried_ makes a failed attempt stick, so a missing bus is not searched
// for on each read; a lost connection is likewise not reopened until Unwatch clears the flag.
DBusConnection* DesktopThemeSource::CallConnection() {
  if (!bus_tried_) {
    bus_tried_ = true;
    calls_ = open_bus(session_bus_address());
  }
  if (calls_ && !dbus_connection_get_is_connected(calls_)) {
    close_bus(calls_);
    calls_ = nullptr;
  }
  return calls_;
}

DesktopThemeSource::Reading DesktopThemeSource::Read() {
  Reading r;
  uint32_t scheme = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The lock covers just the bus call; the GTK lookup below works on local data.
    r.portal = read_color_scheme(CallConnection(), &scheme);
  }
  if (r.portal && scheme == kPrefersDark) r.preference = Preference::kDark;
  if (r.portal && scheme == kPrefersLight) r.preference = Preference::kLight;
  const GtkSetting gtk = read_gtk_setting();
  r.gtk = gtk.found;
  // A portal that answers 0, or another value, leaves kNone and lets GTK decide, while r.portal
  // stays true. A preference from the portal is not overridden.
  if (r.preference == Preference::kNone && gtk.found) r.preference = gtk.dark ? Preference::kDark : Preference::kLight;
  return r;
}

bool DesktopThemeSource::CarriesDarkMode() {
  const Reading r = Read();
  return r.portal || r.gtk;
}

// No preference counts as light: a portal answering 0 with no GTK setting gives 1.
bool DesktopThemeSource::ReadAppsUseLightTheme(uint32_t* value) {
  const Reading r = Read();
  if (!r.portal && !r.gtk) return false;
  *value = r.preference == Preference::kDark ? 0 : 1;
  return true;
}

// Replaces a running watcher. An empty handler, or a pipe that cannot be made, leaves none running
// and both descriptors at -1.
void DesktopThemeSource::Watch(ChangeHandler changed) {
  StopWatcher();
  if (!changed || pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    wake_[0] = wake_[1] = -1;
    return;
  }
  // Cleared before the thread starts, since the loop tests it straight away.
  stop_ = false;
  watcher_ = std::thread([this, changed = std::move(changed)] { WatchLoop(changed); });
}

// Must not run on the watcher thread, so not from the change handler: the thread would be joining
// itself.
void DesktopThemeSource::StopWatcher() {
  if (watcher_.joinable()) {
    // The flag is set before the byte is written, so the loop finds it set when poll wakes.
    stop_ = true;
    const char byte = 1;
    // The result can be ignored: without the byte, the loop still sees stop_ when its poll times
    // out.
    [[maybe_unused]] const ssize_t n = write(wake_[1], &byte, 1);
    watcher_.join();
  }
  // Closed after the join, so that the loop does not poll a descriptor number already reused
  // elsewhere.
  for (int& fd : wake_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void DesktopThemeSource::Unwatch() {
  StopWatcher();
  std::lock_guard<std::mutex> lock(mutex_);
  close_bus(calls_);
  calls_ = nullptr;
  bus_tried_ = false;
}

// The portal's signal on a connection of the watcher's own, and the settings
// files looked at every half second; the wake-up pipe ends the loop.
void DesktopThemeSource::WatchLoop(ChangeHandler changed) {
  DBusConnection* bus = open_bus(session_bus_address());
  if (bus) {
    const std::string rule = std::string("type='signal',interface='") + kSettingsInterface +
                             "',member='SettingChanged',arg0='" + kAppearance + "'";
    // With a null error libdbus does not wait for the bus to confirm the rule; the flush then
    // sends it out. The rule filters by namespace, and the key is checked for each message.
    dbus_bus_add_match(bus, rule.c_str(), nullptr);
    dbus_connection_flush(bus);
  }
  // Taken before the loop, so the state at the start is not reported as a change.
  std::string stamp = gtk_files_stamp();
  while (!stop_) {
    bool notify = false;
    if (bus) {
      // A timeout of 0 only moves waiting bytes; the sleeping is done in poll below.
      dbus_connection_read_write(bus, 0);
      // The whole queue is drained before notifying, so a burst of signals leads to one call of
      // the handler.
      while (DBusMessage* msg = dbus_connection_pop_message(bus)) {
        notify |= is_color_scheme_change(msg);
        dbus_message_unref(msg);
      }
      if (!dbus_connection_get_is_connected(bus)) {
        // Without the bus the loop carries on with the file checks alone.
        close_bus(bus);
        bus = nullptr;
      }
    }
    const std::string now = gtk_files_stamp();
    if (now != stamp) {
      stamp = now;
      notify = true;
    }
    if (notify && !stop_) changed(kAppThemeSetting);
    // poll skips an entry whose descriptor is -1, so the second slot can stay when there is no
    // bus. The wake-up byte is never read, because the loop ends after it.
    pollfd fds[2] = {{wake_[0], POLLIN, 0}, {-1, POLLIN, 0}};
    int bus_fd = -1;
    if (bus && dbus_connection_get_unix_fd(bus, &bus_fd)) fds[1].fd = bus_fd;
    poll(fds, 2, kFileCheckMs);
  }
  close_bus(bus);
}

ThemeSource& theme_source() { return *g_source; }
void set_theme_source(ThemeSource* source) { g_source = source ? source : &g_desktop; }

}  // namespace plat
