// The player's settings record, read once from the ini file at start-up.
// Keys are in section "config" unless noted. Missing keys take the defaults
// below; a number that does not parse reads as 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/chip_settings.h"

namespace plat {
class Profile;
class Window;
}  // namespace plat

// A MIDI output: a port number, or with serial set a serial (COM) port.
struct ssMidiDevice {
  int number = -1;
  bool serial = false;
  int baud_rate = 31250;
};

// Values of the current skin folder's "skin.cfg".
struct ssSkinValues {
  std::string dir = "skin/default";  // [skin] dir, stored as written
  int selector_lines_max = 14;
  int selector_cursor_thick = 2;
  int pos_level = 142;
  int pos_pan = 214;
  int pos_note = 379;
  bool transparent = false;
  bool updateregcolor = false;
  int updateregspeed = 1;
  // 0x00BBGGRR colours.
  uint32_t title_foreground = 0xC86450;
  uint32_t select_foreground = 0xFF7871;
  uint32_t select_cursor = 0xFF7871;
  uint32_t level_foreground = 0x0000C0;
  uint32_t level_background = 0x000040;
};

// The chips' part (engine choices, volumes, interpolation, outside
// libraries) is the record the sound task hands the chips.
struct ssSettings : ssChipSettings {
  int sampling_rate = 44100;
  int fft_size = 2048;
  int fft_winfnc = 1;
  int fft_skip = 1;
  int ring_frames = 44100 * 8;  // derived: sampling_rate x 8 (8 seconds)
  int buffer = 16;              // output lead in slices
  int folder_order = 0;
  int sort = 1;
  int sort_mode = 0;
  int isearch_caseinsensitive = 0;
  int output_device = 0;
  int startup_screen_size = 0;
  ssMidiDevice output_midi_device;
  int output_midi_device_baud_rate = 31250;
  // Per synthesizer type; each defaults to output_midi_device.
  ssMidiDevice output_midi_device_mt32, output_midi_device_cm64, output_midi_device_sc55,
      output_midi_device_m1, output_midi_device_sc88, output_midi_device_gm,
      output_midi_device_sc88pro;
  // The device of serial port "COM" n: its first "%d" stands for n - 1.
  std::string output_midi_serial_device = "/dev/ttyS%d";
  std::string font;
  int font_size = 16;
  int selector_margin = 0;  // 0..16, other values read as 0
  int lpf = 0;
  int lpf_order = 4;     // raw; see effective_lpf_order()
  int lpf_cutoff = 8000;  // raw; see effective_lpf_cutoff()
  int s98enable = 0;
  int romeo_delay = 0;
  int romeo_enable_x2 = 0, romeo_enable_x3 = 0;
  int romeo_ym2608_gain_fm = 3, romeo_ym2608_gain_rhythm = 1;
  int romeo_ym2608_clock_x1_high = 8000000, romeo_ym2608_clock_x1_low = 7987200,
      romeo_ym2608_clock_x2_high = 7957200, romeo_ym2608_clock_x2_low = 7957200;
  int romeo_ym2203_gain_fm = 3;
  int romeo_ym2203_clock_x1_high = 4000000, romeo_ym2203_clock_x1_low = 3993600,
      romeo_ym2203_clock_x2_high = 3978600, romeo_ym2203_clock_x2_low = 3978600;
  int romeo_ym2151_gain_fm = 0;
  int romeo_ym2151_clock_x1_high = 4000000, romeo_ym2151_clock_x1_low = 4000000,
      romeo_ym2151_clock_x3_high = 3580000, romeo_ym2151_clock_x3_low = 3579545;
  int romeo_ay38910_clock_x1_high = 2000000, romeo_ay38910_clock_x1_low = 1996800,
      romeo_ay38910_clock_x3_high = 1989300, romeo_ay38910_clock_x3_low = 1989300;
  int scci_clock_margin_type = 1;
  int scci_clock_margin = 10;
  // Outside libraries of the real-chip outputs (an empty value gives the
  // default): ROMEO's PCI access, GIMIC and SCCI.
  std::string pcidebug_dll = "pcidebug.dll", c86ctl_dll = "c86ctl.dll", scci_dll = "scci.dll";
  double lead_seconds = 16 * 0.032;  // derived: buffer x slice_seconds
  double time_limit = 0;             // seconds; 0 = no limit
  uint32_t time_slice = 32;          // milliseconds, read unsigned (raw)
  double slice_seconds = 0.032;      // derived: time_slice / 1000
  int slow_pitch = 4;                // 0 is stored as 1
  int fast_pitch = 4;                // 0 is stored as 1
  std::string title_file = "mirl.xml";
  std::vector<std::string> data_dir = {"roms/"};
  int search_recursive = 0;
  std::string title_cache_file;
  bool title_cache_file_compress = true;
  std::string name_cache_file;
  bool name_cache_file_compress = true;
  std::vector<std::string> pdx_dir = {"roms/"};
  int redraw_slice = 16;
  int mouse_operation = 1;
  int title_interval = 3, title_speed = 1;
  int level_interval_kon = 2, level_interval_kof = 1;
  std::string wave_dir = ".";
  std::string language = "default";
  ssSkinValues skin;
  int pc98dos_debug = 0;
  int display_method = 0;
  int window_snap = 0;
  int dpi_aware = -1;
  int dpi_awareness = -1;

  // Fills every field from the profile (the application's by default).
  void Load();
  void Load(const plat::Profile& profile);
  // Reads "skin.cfg" of folder into skin (defaults for what is missing).
  void LoadSkin(const std::string& folder);

  // Values clamped where they are used, so that a setting out of range
  // cannot stop the player. The record keeps the raw values.
  uint32_t effective_time_slice() const;     // ms, 1..1000
  int effective_sampling_rate() const;       // Hz, 8000..192000 (44100 for <= 0)
  int effective_ring_frames() const;         // effective_sampling_rate() x 8
  int effective_buffer() const;              // slices, lead kept below the 8 s ring
  double effective_slice_seconds() const;    // effective_time_slice() / 1000
  double effective_lead_seconds() const;     // effective_buffer() x effective_slice_seconds()
  int effective_fft_size() const;            // a power of two, 16..65536
  int effective_lpf_order() const;           // 1..8
  int effective_lpf_cutoff() const;          // 1000..sampling_rate / 2
  int effective_slow_pitch() const { return slow_pitch > 0 ? slow_pitch : 1; }
  int effective_fast_pitch() const { return fast_pitch > 0 ? fast_pitch : 1; }
};

// "COM<n>" (upper-case, at least four characters) gives serial port n;
// anything else the decimal value of the text (non-numeric text gives 0).
ssMidiDevice settings_parse_midi_device(std::string_view text);

// Cuts text at every ";" (one is appended first); each piece, an empty one
// too, gets "/" appended. "roms" gives {"roms/"}.
std::vector<std::string> settings_split_dirs(std::string_view text);

// When [config] save_window is non-zero, writes the window's left and top as
// "%d,%d" under [window] name of the application's profile.
void settings_save_window_position(const plat::Window& window, std::string_view name);

// Code pages of the text conversions.
inline constexpr unsigned kCodePageSystem = 0;  // this system's own (UTF-8)
inline constexpr unsigned kCodePageShiftJis = 932;
inline constexpr unsigned kCodePageUtf8 = 65001;

// Converts 8-bit text of code page to UTF-16; false and empty when nothing
// converts.
bool text_to_wide(unsigned code_page, std::string_view text, std::u16string* out);
// The same to UTF-8 (what SDL draws text from).
bool text_to_utf8(unsigned code_page, std::string_view text, std::string* out);
// UTF-8 to code page 932; false and empty when the text does not convert.
bool text_utf8_to_cp932(std::string_view text, std::string* out);
// The same into buffer of size bytes, always terminated at size - 1; the
// buffer is unchanged when the conversion fails.
bool text_utf8_to_cp932_buffer(std::string_view text, char* buffer, size_t size);
