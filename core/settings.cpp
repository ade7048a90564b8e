/*
 * Turns an ini profile and the chosen skin folder's skin.cfg into one settings record. Load takes
 * a snapshot of the profile, copies key after key into fields, repairs some values on the spot and
 * calls LoadSkin, which takes a second snapshot from the skin's own file. Sampling rate, slice,
 * buffer, FFT size and filter values stay raw in the record; the effective_ methods clamp them at
 * each call and build on one another, the slice limiting the buffer and both giving the lead. The
 * text conversions at the end do not touch the record and share one helper.
 */
#include "core/settings.h"

#include <cstdio>
#include <cstring>
#include <tuple>

#include "platform/files.h"
#include "platform/profile.h"
#include "platform/text_codec.h"

namespace {

constexpr const char* kConfig = "config";

// Decimal value of text as the Windows C library's atoi reads it.
int text_to_int(std::string_view s) { return static_cast<int>(plat::leading_number(s)); }

// Unsigned hexadecimal as strtoul(..., 16) reads it: blanks, "0x", digits.
uint32_t hex_to_uint(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  // The prefix is skipped only when both of its characters are there, so a lone "0" still counts
  // as a digit.
  if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) i += 2;
  uint32_t v = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    // The first character that is no hex digit ends the number and what was read so far stands:
    // "12G4" gives 0x12, an empty text 0.
    if (d < 0) break;
    v = v * 16u + static_cast<uint32_t>(d);
  }
  return v;
}

// 0xRRGGBB to 0x00BBGGRR.
uint32_t rgb_to_bgr(uint32_t rgb) {
  // Drops bits 24 and up, which a seven-digit colour can set, so that the top byte of the result
  // is 0. Example: 0x5064C8 becomes 0xC86450.
  rgb &= 0xFFFFFFu;
  return ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
}

// v & (v - 1) clears the lowest set bit, so nothing is left when there was just one: 2048 & 2047
// is 0. The test v > 0 comes first because 0 would pass the bit test as well.
bool is_power_of_two(int v) { return v > 0 && (v & (v - 1)) == 0; }

// A byte that does not convert is left out, as the system conversion
// replaces it, and the rest goes on; nothing converted fails.
bool iconv_convert(const char* to, const char* from, std::string_view in, std::string* out) {
  // Input whose bytes were all skipped leaves an empty result and counts as a failure, as empty
  // input does. Clearing out keeps a partial result from reaching the caller.
  if (in.empty() || !plat::convert_text(to, from, in, out, plat::InvalidText::kSkip) || out->empty()) {
    out->clear();
    return false;
  }
  return true;
}

// A null result means that the code page is not supported; callers have to test for it before
// converting.
const char* code_page_name(unsigned code_page) {
  switch (code_page) {
    case kCodePageSystem: return "UTF-8";
    case kCodePageShiftJis: return "CP932";
    case kCodePageUtf8: return "UTF-8";
    case 1252: return "CP1252";
    case 437: return "CP437";
    default: return nullptr;
  }
}

// Reads one synthesizer's device, with the main device's text and baud rate as the fallbacks. They
// apply separately: a device key without its "_baud_rate" key still gets the main baud rate. The
// rate is set after parsing because the parser leaves it at the default of ssMidiDevice.
ssMidiDevice read_midi_device(const plat::ProfileSnapshot& p, const char* key, const std::string& def_text,
                              int def_baud) {
  ssMidiDevice d = settings_parse_midi_device(p.get_string(kConfig, key, def_text));
  d.baud_rate = p.get_int(kConfig, std::string(key) + "_baud_rate", def_baud);
  return d;
}

}  // namespace

ssMidiDevice settings_parse_midi_device(std::string_view text) {
  ssMidiDevice d;
  // The length test asks for at least one character after "COM". "COM3" gives serial port 3, while
  // "COM" alone falls through to the decimal branch and gives the non-serial number 0.
  if (text.size() >= 4 && text.substr(0, 3) == "COM") {
    d.serial = true;
    d.number = text_to_int(text.substr(3));
  } else {
    d.serial = false;
    d.number = text_to_int(text);
  }
  return d;
}

std::vector<std::string> settings_split_dirs(std::string_view text) {
  std::vector<std::string> dirs;
  std::string s(text);
  // With a closing ";" the last piece ends like the others and the loop needs no extra step after
  // it: "a;b" becomes "a;b;" and gives "a/" and "b/".
  s += ';';
  size_t start = 0;
  for (size_t semi = s.find(';'); semi != std::string::npos; semi = s.find(';', start)) {
    dirs.push_back(plat::to_native_separators(s.substr(start, semi - start)) + "/");
    start = semi + 1;
  }
  return dirs;
}

void ssSettings::Load() { Load(plat::app_profile()); }

void ssSettings::Load(const plat::Profile& profile) {
  // The file is read once; every key below comes from that one reading.
  const plat::ProfileSnapshot p = profile.snapshot();
  auto i = [&p](const char* key, int def) { return p.get_int(kConfig, key, def); };
  auto s = [&p](const char* key, const char* def) { return p.get_string(kConfig, key, def); };

  sampling_rate = i("sampling_rate", 44100);
  fft_size = i("fft_size", 2048);
  fft_winfnc = i("fft_winfnc", 1);
  fft_skip = i("fft_skip", 1);
  // Multiplied as unsigned because a huge rate in the file would overflow a signed int, which is
  // undefined. 44100 gives 352800 frames.
  ring_frames = static_cast<int>(static_cast<uint32_t>(sampling_rate) * 8u);
  buffer = i("buffer", 16);
  folder_order = i("folder_order", 0);
  sort = i("sort", 1);
  sort_mode = i("sort_mode", 0);
  isearch_caseinsensitive = i("isearch_caseinsensitive", 0);
  output_device = i("output_device", 0);
  startup_screen_size = i("startup_screen_size", 0);

  // The main MIDI device: an integer read first, then its text parsed.
  output_midi_device.number = i("output_midi_device", -1);
  // The text is kept because it is also the default for the synthesizer devices below: with "COM2"
  // here, a synthesizer without a key of its own uses serial port 2 too.
  const std::string midi_text = s("output_midi_device", "-1");
  output_midi_device_baud_rate = i("output_midi_device_baud_rate", 31250);
  output_midi_serial_device = s("output_midi_serial_device", "/dev/ttyS%d");
  // This replaces the whole record, baud rate included, so the baud rate has to be assigned after
  // it.
  output_midi_device = settings_parse_midi_device(midi_text);
  output_midi_device.baud_rate = output_midi_device_baud_rate;
  const int baud = output_midi_device_baud_rate;
  output_midi_device_mt32 = read_midi_device(p, "output_midi_device_mt32", midi_text, baud);
  output_midi_device_cm64 = read_midi_device(p, "output_midi_device_cm64", midi_text, baud);
  output_midi_device_sc55 = read_midi_device(p, "output_midi_device_sc55", midi_text, baud);
  output_midi_device_m1 = read_midi_device(p, "output_midi_device_m1", midi_text, baud);
  output_midi_device_sc88 = read_midi_device(p, "output_midi_device_sc88", midi_text, baud);
  output_midi_device_gm = read_midi_device(p, "output_midi_device_gm", midi_text, baud);
  output_midi_device_sc88pro = read_midi_device(p, "output_midi_device_sc88pro", midi_text, baud);

  font = s("font", "");
  font_size = i("font_size", 16);
  selector_margin = i("selector_margin", 0);
  // The cast turns negative values into very large ones, so one comparison checks both ends: -1
  // becomes 4294967295 and is rejected. A value out of range goes to 0, not to the nearest limit,
  // so 17 gives 0.
  if (static_cast<uint32_t>(selector_margin) > 16u) selector_margin = 0;
  lpf = i("lpf", 0);
  lpf_order = i("lpf_order", 4);
  lpf_cutoff = i("lpf_cutoff", 8000);
  s98enable = i("s98enable", 0);
  ay38910_type = i("ay38910_type", 0);
  ym2203_interpolation = i("ym2203_interpolation", 1);
  ym2203_volume_fm = i("ym2203_volume_fm", 0);
  ym2203_volume_psg = i("ym2203_volume_psg", 0);
  ym2203_type = i("ym2203_type", 0);
  ym2151_interpolation = i("ym2151_interpolation", 1);
  ym2151_volume = i("ym2151_volume", 0);
  ym2151_type = i("ym2151_type", 0);
  x68opm_dll = s("x68opm_dll", "X68Opm.dll");
  // The default passed above serves a missing key; this line serves a key that is present with an
  // empty value.
  if (x68opm_dll.empty()) x68opm_dll = "X68Opm.dll";
  ym2608_interpolation = i("ym2608_interpolation", 1);
  ym2608_volume_fm = i("ym2608_volume_fm", 0);
  ym2608_volume_psg = i("ym2608_volume_psg", 0);
  ym2608_volume_rhythmt = i("ym2608_volume_rhythmt", 0);
  for (int n = 0; n < 6; ++n) {
    char key[32];
    // Builds the keys ending in rhythm0 to rhythm5. The longest takes 22 bytes with its
    // terminator, so 32 are enough.
    std::snprintf(key, sizeof key, "ym2608_volume_rhythm%d", n);
    ym2608_volume_rhythm[n] = i(key, 0);
  }
  ym2608_volume_adpcm = i("ym2608_volume_adpcm", 0);
  ym2608_type = i("ym2608_type", 0);
  ym2610_interpolation = i("ym2610_interpolation", 1);
  ym2610_volume_fm = i("ym2610_volume_fm", 0);
  ym2610_volume_psg = i("ym2610_volume_psg", 0);
  ym2610_volume_adpcma = i("ym2610_volume_adpcma", 0);
  ym2610_volume_adpcmb = i("ym2610_volume_adpcmb", 0);
  ym2610_type = i("ym2610_type", 0);
  ym2612_type = i("ym2612_type", 0);
  ym2413_type = i("ym2413_type", 0);
  romeo_delay = i("romeo_delay", 0);
  romeo_enable_x2 = i("romeo_enable_x2", 0);
  romeo_enable_x3 = i("romeo_enable_x3", 0);
  romeo_ym2608_gain_fm = i("romeo_ym2608_gain_fm", 3);
  romeo_ym2608_gain_rhythm = i("romeo_ym2608_gain_rhythm", 1);
  romeo_ym2608_clock_x1_high = i("romeo_ym2608_clock_x1_high", 8000000);
  romeo_ym2608_clock_x1_low = i("romeo_ym2608_clock_x1_low", 7987200);
  romeo_ym2608_clock_x2_high = i("romeo_ym2608_clock_x2_high", 7957200);
  romeo_ym2608_clock_x2_low = i("romeo_ym2608_clock_x2_low", 7957200);
  romeo_ym2203_gain_fm = i("romeo_ym2203_gain_fm", 3);
  romeo_ym2203_clock_x1_high = i("romeo_ym2203_clock_x1_high", 4000000);
  romeo_ym2203_clock_x1_low = i("romeo_ym2203_clock_x1_low", 3993600);
  romeo_ym2203_clock_x2_high = i("romeo_ym2203_clock_x2_high", 3978600);
  romeo_ym2203_clock_x2_low = i("romeo_ym2203_clock_x2_low", 3978600);
  romeo_ym2151_gain_fm = i("romeo_ym2151_gain_fm", 0);
  romeo_ym2151_clock_x1_high = i("romeo_ym2151_clock_x1_high", 4000000);
  romeo_ym2151_clock_x1_low = i("romeo_ym2151_clock_x1_low", 4000000);
  romeo_ym2151_clock_x3_high = i("romeo_ym2151_clock_x3_high", 3580000);
  romeo_ym2151_clock_x3_low = i("romeo_ym2151_clock_x3_low", 3579545);
  romeo_ay38910_clock_x1_high = i("romeo_ay38910_clock_x1_high", 2000000);
  romeo_ay38910_clock_x1_low = i("romeo_ay38910_clock_x1_low", 1996800);
  romeo_ay38910_clock_x3_high = i("romeo_ay38910_clock_x3_high", 1989300);
  romeo_ay38910_clock_x3_low = i("romeo_ay38910_clock_x3_low", 1989300);

  scci_clock_margin_type = i("scci_clock_margin_type", 1);
  scci_clock_margin = i("scci_clock_margin", 10);
  // The type decides which margins are valid, so it is read first. Type -1 leaves the margin as
  // read, type 0 has no upper limit, and type 1 accepts 0 to 100. A margin of 250 therefore stays
  // 250 under type 0 but becomes 10 under type 1. An unknown type resets both values, since its
  // margin has no known range.
  switch (scci_clock_margin_type) {
    case -1:
      break;
    case 0:
      if (scci_clock_margin < 0) scci_clock_margin = 100000;
      break;
    case 1:
      if (scci_clock_margin < 0 || scci_clock_margin > 100) scci_clock_margin = 10;
      break;
    default:
      scci_clock_margin_type = 1;
      scci_clock_margin = 10;
      break;
  }
  // Each tuple holds the field to fill, its key and its fallback; the pointer lets the loop write
  // straight into the record.
  for (auto [value, key, fallback] : {std::tuple{&pcidebug_dll, "pcidebug_dll", "pcidebug.dll"},
                                      std::tuple{&c86ctl_dll, "c86ctl_dll", "c86ctl.dll"},
                                      std::tuple{&scci_dll, "scci_dll", "scci.dll"},
                                      std::tuple{&snesapu_dll, "snesapu_dll", "SNESAPU.DLL"}}) {
    *value = s(key, fallback);
    if (value->empty()) *value = fallback;
  }
  snesapu_interpolationtype = i("snesapu_interpolationtype", 3);
  snesapu_dspsettings = i("snesapu_dspsettings", 1);

  time_limit = static_cast<double>(p.get_uint(kConfig, "time_limit", 0));
  time_slice = p.get_uint(kConfig, "time_slice", 32);
  slice_seconds = static_cast<double>(time_slice) / 1000.0;
  // Needs buffer and slice_seconds already set. The defaults give 16 x 0.032 = 0.512 seconds. This
  // is the raw product; effective_lead_seconds() gives the clamped one.
  lead_seconds = static_cast<double>(buffer) * slice_seconds;
  slow_pitch = i("slow_pitch", 4);
  // Only 0 is replaced here. A negative value stays in the record and is turned into 1 by
  // effective_slow_pitch().
  if (slow_pitch == 0) slow_pitch = 1;
  fast_pitch = i("fast_pitch", 4);
  if (fast_pitch == 0) fast_pitch = 1;

  title_file = s("title_file", "mirl.xml");
  data_dir = settings_split_dirs(s("data_dir", "roms"));
  search_recursive = i("search_recursive", 0);
  title_cache_file = s("title_cache_file", "");
  title_cache_file_compress = i("title_cache_file_compress", 1) != 0;
  name_cache_file = s("name_cache_file", "");
  name_cache_file_compress = i("name_cache_file_compress", 1) != 0;
  pdx_dir = settings_split_dirs(s("pdx_dir", "roms"));
  redraw_slice = i("redraw_slice", 16);
  mouse_operation = i("mouse_operation", 1);
  title_interval = i("title_interval", 3);
  title_speed = i("title_speed", 1);
  level_interval_kon = i("level_interval_kon", 2);
  level_interval_kof = i("level_interval_kof", 1);
  wave_dir = s("wave_dir", ".");
  language = s("language", "default");
  // The folder comes from section "skin" of this profile, while the skin's values come from the
  // separate file that LoadSkin opens.
  LoadSkin(plat::to_native_separators(p.get_string("skin", "dir", "skin/default")));
  pc98dos_debug = i("pc98dos_debug", 0);
  display_method = i("display_method", 0);
  window_snap = i("window_snap", 0);
  dpi_aware = i("dpi_aware", -1);
  dpi_awareness = i("dpi_awareness", -1);
}

void ssSettings::LoadSkin(const std::string& folder) {
  // Sets all skin values back to their defaults before the new folder is read. The folder argument
  // must not be skin.dir itself, because this assignment would replace it before it is used.
  skin = ssSkinValues{};
  skin.dir = folder;
  std::string cfg = folder + "/skin.cfg";
  if (auto found = plat::resolve_path_nocase(cfg)) cfg = *found;
  const plat::ProfileSnapshot p = plat::Profile(cfg).snapshot();
  auto in_range = [&p](const char* key, int def, int lo, int hi) {
    int v = p.get_int("config", key, def);
    // A value out of range gives the default instead of the nearest limit: selector_lines_max=20
    // gives 14, and so does 0.
    return v >= lo && v <= hi ? v : def;
  };
  skin.selector_lines_max = in_range("selector_lines_max", 14, 1, 14);
  skin.selector_cursor_thick = in_range("selector_cursor_thick", 2, 0, 16);
  skin.pos_level = in_range("pos_level", 142, 22, 227);
  skin.pos_pan = in_range("pos_pan", 214, 22, 371);
  skin.pos_note = in_range("pos_note", 379, 22, 373);
  skin.transparent = p.get_int("config", "transparent", 0) != 0;
  skin.updateregcolor = p.get_int("config", "updateregcolor", 0) != 0;
  int speed = p.get_int("config", "updateregspeed", 1);
  // Unlike the values above, the speed is clamped to the nearest limit: 0 gives 1 and 25 gives 10.
  skin.updateregspeed = speed < 1 ? 1 : speed > 10 ? 10 : speed;
  auto colour = [&p](const char* key, const char* def) {
    // Read into an 8-byte buffer: at most 7 characters count.
    std::string text = p.get_string("color", key, def).substr(0, 7);
    // The file holds red first and the record holds blue first: "C00000" is stored as 0x0000C0. A
    // "0x" prefix uses up two of the seven characters.
    return rgb_to_bgr(hex_to_uint(text));
  };
  skin.title_foreground = colour("title_foreground", "5064C8");
  skin.select_foreground = colour("select_foreground", "7178FF");
  skin.select_cursor = colour("select_cursor", "7178FF");
  skin.level_foreground = colour("level_foreground", "C00000");
  skin.level_background = colour("level_background", "400000");
}

uint32_t ssSettings::effective_time_slice() const {
  // The result must not be 0, because effective_buffer() divides by it.
  if (time_slice == 0) return 1;
  return time_slice > 1000 ? 1000 : time_slice;
}

int ssSettings::effective_sampling_rate() const {
  // Zero and negative rates count as not set and give the usual 44100, while a small positive rate
  // is raised to the lower limit: 4000 gives 8000.
  if (sampling_rate <= 0) return 44100;
  if (sampling_rate < 8000) return 8000;
  return sampling_rate > 192000 ? 192000 : sampling_rate;
}

int ssSettings::effective_ring_frames() const { return effective_sampling_rate() * 8; }

int ssSettings::effective_buffer() const {
  // The lead must stay inside the 8-second ring with a slice to spare.
  const uint32_t slice = effective_time_slice();
  // At 32 ms the ring holds 250 slices, so 249 are allowed, a lead of 7.968 seconds. The longest
  // slice, 1000 ms, still leaves 7.
  const int max_slices = static_cast<int>(8000u / slice) - 1;
  int b = buffer < 1 ? 1 : buffer;
  if (b > max_slices) b = max_slices < 1 ? 1 : max_slices;
  return b;
}

double ssSettings::effective_slice_seconds() const { return effective_time_slice() / 1000.0; }

double ssSettings::effective_lead_seconds() const {
  // Both factors are the clamped ones, which keeps the lead at 7.999 seconds or less; with the raw
  // values it could exceed the ring.
  return effective_buffer() * effective_slice_seconds();
}

int ssSettings::effective_fft_size() const {
  // Both limits are handled first, so the search below can start at 16 and its doubling cannot
  // overflow. Example: 3000 is no power of two and gives 2048.
  if (fft_size < 16) return 16;
  if (fft_size >= 65536) return 65536;
  if (is_power_of_two(fft_size)) return fft_size;
  int p = 16;
  while (p * 2 <= fft_size) p *= 2;  // the largest power of two below it
  return p;
}

int ssSettings::effective_lpf_order() const {
  return lpf_order < 1 ? 1 : lpf_order > 8 ? 8 : lpf_order;
}

int ssSettings::effective_lpf_cutoff() const {
  const int nyquist = effective_sampling_rate() / 2;
  int c = lpf_cutoff < 1000 ? 1000 : lpf_cutoff;
  // The upper limit is applied last and wins. It is at least 4000, since the rate is at least
  // 8000, so it never falls below the lower limit of 1000.
  return c > nyquist ? nyquist : c;
}

bool text_to_wide(unsigned code_page, std::string_view text, std::u16string* out) {
  out->clear();
  const char* from = code_page_name(code_page);
  std::string bytes;
  if (!from || !iconv_convert("UTF-16LE", from, text, &bytes)) return false;
  // Counts 16-bit units, not characters: a character outside the basic plane takes two.
  out->resize(bytes.size() / 2);
  // Joins the low byte and the high byte by hand, so the result does not depend on the machine's
  // byte order. The casts to unsigned char stop bytes from 0x80 up from being sign-extended: 0x42,
  // 0x30 gives 0x3042.
  for (size_t n = 0; n < out->size(); ++n)
    (*out)[n] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * n]) |
                                      (static_cast<unsigned char>(bytes[2 * n + 1]) << 8));
  return !out->empty();
}

bool text_to_utf8(unsigned code_page, std::string_view text, std::string* out) {
  const char* from = code_page_name(code_page);
  if (!from) {
    out->clear();
    return false;
  }
  return iconv_convert("UTF-8", from, text, out);
}

bool text_utf8_to_cp932(std::string_view text, std::string* out) {
  return iconv_convert("CP932", "UTF-8", text, out);
}

bool text_utf8_to_cp932_buffer(std::string_view text, char* buffer, size_t size) {
  // A size of 0 has no room for the terminator, and size - 1 below would wrap to a huge number.
  if (!buffer || size == 0) return false;
  std::string out;
  if (!text_utf8_to_cp932(text, &out)) return false;
  // Leaves one byte for the terminator: ten converted bytes and a size of 8 copy seven. The limit
  // counts bytes, not characters.
  size_t n = out.size() < size - 1 ? out.size() : size - 1;
  std::memcpy(buffer, out.data(), n);
  buffer[n] = '\0';
  return true;
}
