// Writes the fuzz targets' seed corpora from the tests' fixture builders: a
// small valid file of each kind (and a few near misses), each into
// <folder>/<area>/corpus. Run as: fuzz_make_seeds tests/fuzz
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/players/nesgb/gbs_image.h"
#include "tests/players/nesgb/nsf_image.h"
#include "tests/sound/chips/snesapu/fake_snesapu.h"
#include "tests/support/crc_forge.h"
#include "tests/support/sevenzip_writer.h"
#include "tests/support/zip_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;
std::filesystem::path g_root;

void Write(const std::string& area, const std::string& name, const Bytes& bytes) {
  const auto dir = g_root / area / "corpus";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
}
Bytes FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// NSF: pulse 1 keyed by init; a VRC6 and a banked variant; a NEZ zip.
void Nsf() {
  nsftest::NsfImage pulse;
  pulse.songs = 3;
  pulse.at(0x8000, nsftest::Writes({{0x4015, 0x01}, {0x4000, 0xBF}, {0x4002, 0xFD}, {0x4003, 0x00}}));
  pulse.at(0x8080, {nsftest::RTS});
  Write("nsf", "pulse.nsf", pulse.bytes());
  nsftest::NsfImage vrc6 = pulse;
  vrc6.devices = NSF_DEVICE_VRC6 | NSF_DEVICE_FDS | NSF_DEVICE_N163;
  Write("nsf", "expansions.nsf", vrc6.bytes());
  nsftest::NsfImage banked = pulse;
  banked.banks = {0, 1, 2, 3, 0, 1, 2, 3};
  banked.data.resize(0x3000);
  Write("nsf", "banked.nsf", banked.bytes());
  const auto nez = g_root / "pack.nez";
  const Bytes image = pulse.bytes();
  write_zip(nez.string(), {{"readme.txt", "hi", 0}, {"Song.NSF", std::string(image.begin(), image.end()), 0}});
  Write("nsf", "pack.nez", FileBytes(nez));
  std::filesystem::remove(nez);
}

// GBS: a square tone from init, and a GBR-signed copy.
void Gbs() {
  gbstest::GbsImage tone;
  tone.songs = 2;
  tone.title = "Tone";
  tone.at(0x0400, gbstest::Writes({{0x26, 0x80}, {0x25, 0x11}, {0x24, 0x77}, {0x11, 0x80}, {0x12, 0xF0},
                                   {0x13, 0x00}, {0x14, 0x87}}));
  tone.at(0x0440, {0xC9});
  Write("gbs", "tone.gbs", tone.bytes());
  Bytes timer = tone.bytes();
  timer[0x0F] = 0x07;  // timer interrupt
  Write("gbs", "timer.gbs", timer);
}

// HES: a header whose data block is a program that keys a PSG tone and
// starts the timer, with interrupt handlers that acknowledge.
void Hes() {
  Bytes data(0x2000, 0);
  auto emit = [&](size_t at, std::initializer_list<uint8_t> bytes) { std::copy(bytes.begin(), bytes.end(), data.begin() + at); };
  emit(0x100, {0x8D, 0x00, 0x20, 0xEE, 0x01, 0x20, 0xA9, 0x00, 0x8D, 0x00, 0x08, 0xA9, 0xFF, 0x8D, 0x01, 0x08,
               0xA9, 0xFE, 0x8D, 0x02, 0x08, 0xA9, 0x00, 0x8D, 0x03, 0x08, 0xA9, 0xFF, 0x8D, 0x05, 0x08,
               0xA9, 0x9F, 0x8D, 0x04, 0x08, 0xA9, 0x7F, 0x8D, 0x00, 0x0C, 0xA9, 0x01, 0x8D, 0x01, 0x0C, 0x58, 0x60});
  emit(0x200, {0x48, 0xAD, 0x00, 0x00, 0xEE, 0x02, 0x20, 0x68, 0x40});  // IRQ1: read the video status
  emit(0x240, {0x48, 0xEE, 0x03, 0x20, 0x8D, 0x03, 0x14, 0x68, 0x40});  // timer: acknowledge
  emit(0x280, {0x40});
  emit(0x2C0, {0x4C, 0xC0, 0xE2});
  emit(0x1FF6, {0x80, 0xE2, 0x00, 0xE2, 0x40, 0xE2, 0x80, 0xE2, 0xC0, 0xE2});
  auto hes = [&](uint32_t load, uint32_t length, int blocks) {
    Bytes f = {'H', 'E', 'S', 'M', 0, 0, 0x00, 0xE1, 0xFF, 0xF8, 0, 0, 0, 0, 0, 0};
    for (int b = 0; b < blocks; ++b) {
      const Bytes head = {'D', 'A', 'T', 'A', uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), 0,
                          uint8_t(load), uint8_t(load >> 8), uint8_t(load >> 16), 0, 0, 0, 0, 0};
      f.insert(f.end(), head.begin(), head.end());
      f.insert(f.end(), data.begin(), data.begin() + length);
      load += 0x2000;
    }
    return f;
  };
  Write("hes", "tone.hes", hes(0, 0x2000, 1));
  Write("hes", "two_blocks.hes", hes(0, 0x1000, 2));
}

// AY: one song with a player and an interrupt routine.
void Zxay() {
  Bytes b = {'Z', 'X', 'A', 'Y', 'E', 'M', 'U', 'L', 0, 0, 0, 0};
  auto put = [&](std::initializer_list<uint8_t> v) {
    const size_t at = b.size();
    b.insert(b.end(), v);
    return at;
  };
  auto space = [&](size_t n) {
    const size_t at = b.size();
    b.resize(at + n);
    return at;
  };
  auto word = [&](size_t at, uint16_t w) {
    b[at] = uint8_t(w >> 8);
    b[at + 1] = uint8_t(w);
  };
  auto ptr = [&](size_t at, size_t target) { word(at, uint16_t(target - at)); };
  auto text = [&](const std::string& s) {
    const size_t at = b.size();
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
    return at;
  };
  const size_t author = put({0, 0}), misc = put({0, 0});
  put({1, 0});
  const size_t table_ptr = put({0, 0});
  const size_t table = space(2 * 4);
  ptr(table_ptr, table);
  ptr(author, text("Author"));
  ptr(misc, text("Game"));
  const Bytes init = {0x01, 0xFD, 0xFF, 0x3E, 0x08, 0xED, 0x79, 0x06, 0xBF, 0x3E, 0x0F, 0xED, 0x79, 0xC9};
  for (int song = 0; song < 2; ++song) {
    ptr(table + 4 * song, text(song ? "Two" : "One"));
    const size_t data = space(14);
    ptr(table + 4 * song + 2, data);
    const size_t points = put({0xF0, 0x00, 0x80, 0x00, 0x81, 0x00});
    ptr(data + 10, points);
    const size_t list = space(6 * 2 + 2);
    ptr(data + 12, list);
    const size_t code = space(init.size());
    std::copy(init.begin(), init.end(), b.begin() + code);
    word(list, 0x8000);
    word(list + 2, uint16_t(init.size()));
    ptr(list + 4, code);
    const size_t irq = put({0x21, 0x00, 0x90, 0x34, 0xC9});
    word(list + 6, 0x8100);
    word(list + 8, 5);
    ptr(list + 10, irq);
  }
  Write("zxay", "two_songs.ay", b);
}

// SPC: the stand-in's tone snapshot, with a tag, and with a script.
void Spc() {
  std::string s = snesfake::Snapshot(0x1000);
  s.replace(0x2E, 4, "Song");
  s.replace(0x4E, 4, "Game");
  Write("spc", "tone.spc", Text(s));
  Write("spc", "scripted.spc", Text(s + "#700#w 0\nm #0 $f2\nq\n"));
}

// 7z: two snapshots and a script, with the smallest LZMA dictionary the
// writer offers (each lookup that reads a member sets up a decoder, and the
// sanitizers make every megabyte of its dictionary cost); the same as a zip.
void SevenZip() {
  const std::string a = snesfake::Snapshot(0x1000), b = snesfake::Snapshot(0x0800);
  const auto seven = g_root / "set.7z";
  mirl_test::write_7z(seven.string(), {{"a.spc", a}, {"b.spc", b}, {"a.700", "w 0\nq\n"}},
                     "7zip:compression-level=0");
  Write("sevenzip", "set.7z", FileBytes(seven));
  std::filesystem::remove(seven);
  const auto zip = g_root / "set.zip";
  write_zip(zip.string(), {{"a.spc", a, 8}, {"b.spc", b.substr(0, 0x200), 0}});
  Write("sevenzip", "set.zip", FileBytes(zip));
  std::filesystem::remove(zip);
}

// Cartridges: each board with an unknown image, and the first boards with
// an image forged to a known title's CRC (the layout the target reads).
void Cartridges() {
  auto seed = [](uint8_t board, uint8_t flags, const std::vector<std::pair<int8_t, Bytes>>& items) {
    Bytes out = {board, flags};
    for (const auto& [offset, bytes] : items) {
      out.push_back(uint8_t(offset));
      out.push_back(uint8_t(bytes.size()));
      out.push_back(uint8_t(bytes.size() >> 8));
      out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
  };
  Bytes idle(0x400, 0);
  idle[0] = 0xF3, idle[1] = 0x18, idle[2] = 0xFE;  // DI / JR $
  Write("cartridges", "pv2000_unknown", seed(0, 0, {{0, idle}}));
  Write("cartridges", "pv2000_known", seed(0, 1, {{0, Bytes(0x4000, 0xC9)}}));
  Write("cartridges", "myvision_known", seed(1, 1, {{0, Bytes(0x6000, 0xC9)}}));
  Bytes pico(0x800, 0);
  pico[3] = 0xF0, pico[6] = 0x02;  // stack and reset vector
  Write("cartridges", "pico_unknown", seed(2, 0, {{0, pico}}));
  Write("cartridges", "pico_known", seed(2, 1, {{0, pico}}));
  Write("cartridges", "ngp_images", seed(3, 4, {{0, Bytes(0x1000, 0)}, {1, Bytes(0x1000, 0xC9)}}));
  Write("cartridges", "ngp_missing", seed(3, 2 | 8, {{0, Bytes(0x100, 0)}, {0, Bytes(4, 0)}}));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  g_root = argv[1];
  Nsf();
  Gbs();
  Hes();
  Zxay();
  Spc();
  SevenZip();
  Cartridges();
  return 0;
}
