/*
 * Runs a private X server for the tests and works it through command-line X tools. Start forks an
 * Xvfb on a display number that looks free and waits until a client can reach it; Run then sends
 * one shell command to that display, and the window methods are built on Run. Window ids travel
 * between those methods as the hexadecimal text xwininfo prints. Start has to succeed first,
 * because Run refuses while number_ is negative. Screenshots go through an xwd dump, which is
 * decoded here and saved by SDL as a BMP.
 */
#include "tests/app/x_display.h"

#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <thread>

namespace mirl_test {

namespace {

bool tool_found(const char* name) {
  const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Quotes a word for the shell.
std::string shell_quoted(const std::string& word) {
  // Inside single quotes the shell takes everything literally except the quote itself, so that one
  // closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

uint32_t big_endian_32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The shift and width of a colour mask.
void mask_shape(uint32_t mask, int* shift, int* bits) {
  *shift = 0;
  *bits = 0;
  // A zero mask has no set bit to stop the next loop, which would never end. For 0xF800 the loops
  // give shift 11 and 5 bits.
  if (!mask) return;
  while (!(mask & 1)) {
    mask >>= 1;
    ++*shift;
  }
  while (mask & 1) {
    mask >>= 1;
    ++*bits;
  }
}

uint8_t channel(uint32_t pixel, uint32_t mask) {
  int shift, bits;
  mask_shape(mask, &shift, &bits);
  if (bits == 0) return 0;
  const uint32_t v = (pixel & mask) >> shift;
  // Wide channels keep their top 8 bits; narrow ones are stretched so that full stays full: with 5
  // bits, 31 gives 255 and 16 gives 131.
  return static_cast<uint8_t>(bits >= 8 ? v >> (bits - 8) : v * 255 / ((1u << bits) - 1));
}

}  // namespace

XDisplay::~XDisplay() { Stop(); }

void XDisplay::Stop() {
  // kill with 0 or -1 would signal a whole group of processes, hence the test. Waiting reaps the
  // server, and resetting pid_ makes a second Stop, such as the destructor's, do nothing.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
}

std::string XDisplay::MissingTools() {
  for (const char* tool : {"Xvfb", "xdotool", "xwd", "xwininfo"})
    if (!tool_found(tool)) return tool;
  return {};
}

bool XDisplay::Start(int width, int height) {
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // Starting from the process id spreads test processes that run at once over 40 to 439: pid 1234
  // begins at 74 and tries up to 113.
  const int first = 40 + static_cast<int>(getpid() % 400);
  for (int k = 0; k < 40; ++k) {
    const int n = first + k;
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock") || std::filesystem::exists(socket)) continue;
    const std::string display = ":" + std::to_string(n);
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      const int null = open("/dev/null", O_RDWR);
      if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
      }
      // Each tool is a short-lived client; without -noreset the server would reset whenever the
      // last one disconnects.
      execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
      // _exit skips the exit handlers and stdio buffers that the child copied from the test
      // process.
      _exit(127);
    }
    // Up when its socket is there and a client can talk to it.
    pid_ = pid;
    // Set before the server is known to be up, since the probe below goes through Run.
    number_ = n;
    for (int wait = 0; wait < 200; ++wait) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) break;  // it ended: the display was taken
      if (std::filesystem::exists(socket) && Run("xdotool getdisplaygeometry")) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Zero means still running but never reachable. A server already reaped in the loop gives -1
    // here, so its old pid is not signalled.
    if (waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    pid_ = -1;
    number_ = -1;
  }
  return false;
}

// The command reaches the shell as it is, so callers quote what needs it. A tool that fails or
// runs out of time gives false, yet *out still receives what it printed.
bool XDisplay::Run(const std::string& command, std::string* out) const {
  if (number_ < 0) return false;
  // Every tool is bounded in time: `xdotool windowfocus --sync` waits for
  // ever for a window that never takes the focus.
  const std::string line = DisplayEnv() + " timeout 20 " + command + " 2>/dev/null";
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return false;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
  const int status = pclose(pipe);
  if (out) *out = text;
  return status == 0;
}

std::string XDisplay::FindWindow(const std::string& name_regex, int timeout_ms, pid_t pid) const {
  // xwininfo lists every window as: 0xID "name": ... (xdotool's name search
  // misses names of type UTF8_STRING, which SDL's message boxes carry).
  const std::regex name(name_regex);
  const std::regex line_form("^\\s*(0x[0-9a-f]+) \"(.*)\": ");
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The tree is searched at least once, even with a timeout of 0. The name may match anywhere in
  // the title unless the expression is anchored, and a pid of 0 or less accepts any owner.
  do {
    std::string out;
    if (Run("xwininfo -root -tree", &out)) {
      std::istringstream lines(out);
      std::string line;
      std::smatch m;
      while (std::getline(lines, line)) {
        if (!std::regex_search(line, m, line_form) || !std::regex_search(m[2].str(), name)) continue;
        const std::string id = m[1].str();
        std::string owner;
        if (pid > 0 && !(Run("xdotool getwindowpid " + id, &owner) && std::atoi(owner.c_str()) == pid)) continue;
        if (WindowShown(id)) return id;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < end);
  return {};
}

bool XDisplay::WindowShown(const std::string& id) const {
  std::string out;
  return Run("xwininfo -id " + id, &out) && out.find("IsViewable") != std::string::npos;
}

bool XDisplay::Keys(const std::string& id, const std::string& keys) const {
  // The keys are sent without a window id and so go to whichever window has the focus.
  if (!Run("xdotool windowfocus --sync " + id)) return false;
  std::istringstream words(keys);
  std::string key;
  while (words >> key) {
    if (!Run("xdotool key --delay 60 " + shell_quoted(key))) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
  }
  return true;
}

bool XDisplay::Geometry(const std::string& id, int* x, int* y, int* w, int* h) const {
  std::string out;
  if (!Run("xdotool getwindowgeometry --shell " + id, &out)) return false;
  int found = 0;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const int value = std::atoi(line.c_str() + eq + 1);
    if (key == "X") *x = value, ++found;
    if (key == "Y") *y = value, ++found;
    if (key == "WIDTH") *w = value, ++found;
    if (key == "HEIGHT") *h = value, ++found;
  }
  // All four values must have been seen; on false some of the outputs may already be written.
  return found == 4;
}

bool XDisplay::Screenshot(const std::string& id, const std::string& bmp_path) const {
  const std::string xwd = bmp_path + ".xwd";
  if (!Run("xwd -silent -id " + id + " -out " + shell_quoted(xwd))) return false;
  const bool ok = xwd_to_bmp(xwd, bmp_path);
  std::filesystem::remove(xwd);
  return ok;
}

bool xwd_to_bmp(const std::string& xwd_path, const std::string& bmp_path) {
  std::ifstream in(xwd_path, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The header: 25 big-endian 32-bit fields, then the window name.
  if (data.size() < 100) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  auto field = [p](int i) { return big_endian_32(p + 4 * i); };
  const uint32_t header_size = field(0), format = field(2), width = field(4), height = field(5);
  const uint32_t byte_order = field(7), bits_per_pixel = field(11), bytes_per_line = field(12);
  const uint32_t red = field(14), green = field(15), blue = field(16), colours = field(19);
  // Format 2 is xwd's ZPixmap, whole pixels row by row. The size limits keep width times bytes per
  // pixel within 32 bits, and a line must hold its full width so the pixel loop stays inside the
  // row.
  if (format != 2 || (bits_per_pixel != 24 && bits_per_pixel != 32) || width == 0 || height == 0 ||
      width > 16384 || height > 16384 || bytes_per_line < width * (bits_per_pixel / 8))
    return false;
  // The pixels follow the header and a colour table of 12 bytes an entry. The sums are 64-bit so
  // that large header values cannot wrap past the size check.
  const uint64_t pixels_at = uint64_t{header_size} + uint64_t{colours} * 12;
  if (pixels_at + uint64_t{bytes_per_line} * height > data.size()) return false;

  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(width), static_cast<int>(height), 32,
                                                    SDL_PIXELFORMAT_ARGB8888);
  if (!out) return false;
  const int bytes = static_cast<int>(bits_per_pixel / 8);
  for (uint32_t y = 0; y < height; ++y) {
    const unsigned char* row = p + pixels_at + uint64_t{y} * bytes_per_line;
    auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) + y * out->pitch);
    for (uint32_t x = 0; x < width; ++x) {
      const unsigned char* q = row + x * bytes;
      uint32_t v = 0;
      // Byte order 0 puts the least significant byte first: bytes 10 20 30 (hex) make 0x302010,
      // and 0x102030 in the other order.
      for (int b = 0; b < bytes; ++b) v |= uint32_t{q[b]} << (8 * (byte_order == 0 ? b : bytes - 1 - b));
      dst[x] = 0xFF000000u | (uint32_t{channel(v, red)} << 16) | (uint32_t{channel(v, green)} << 8) | channel(v, blue);
    }
  }
  const bool ok = SDL_SaveBMP(out, bmp_path.c_str()) == 0;
  SDL_FreeSurface(out);
  return ok;
}

}  // namespace mirl_test
