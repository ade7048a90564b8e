/*
 * Checks how ssSettings turns an ini file into values, first as read and then as made usable. Most
 * tests write a small mirl.ini into a temporary directory, wrap it in a plat::Profile, call Load
 * and compare the fields. Load keeps some unusable numbers as they stand, such as a sampling rate
 * of 0, and the effective_ methods bring those into range when asked. The skin has its own file
 * and its own LoadSkin call. The rest covers the helpers for directory lists, MIDI device names
 * and Shift-JIS text, and counts how often Load opens the file.
 */
#include "core/settings.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

#include "platform/profile.h"
#include "tests/platform/temp_dir.h"

namespace {

// Tests call this in a loop with the same TempDir, so each write has to replace the mirl.ini of
// the case before. Only the keys in the given text are set; all others come back with their
// defaults.
ssSettings load(const TempDir& t, const std::string& ini) {
  t.write("mirl.ini", ini);
  ssSettings s;
  s.Load(plat::Profile(t.file("mirl.ini")));
  return s;
}

TEST(Settings, MissingFileGivesEveryDefault) {
  TempDir t;
  ssSettings s;
  s.sampling_rate = 1;  // Load must overwrite what was there
  s.Load(plat::Profile(t.file("none.ini")));
  // The values are widened to long long so that signed, unsigned and flag fields fit one table,
  // and the name tells which row failed.
  struct {
    const char* name;
    long long value;
    long long expected;
  } ints[] = {
      {"sampling_rate", s.sampling_rate, 44100}, {"fft_size", s.fft_size, 2048},
      {"fft_winfnc", s.fft_winfnc, 1}, {"fft_skip", s.fft_skip, 1},
      {"ring_frames", s.ring_frames, 352800}, {"buffer", s.buffer, 16},
      {"sort", s.sort, 1}, {"output_device", s.output_device, 0},
      {"midi number", s.output_midi_device.number, -1}, {"midi serial", s.output_midi_device.serial, 0},
      {"midi baud", s.output_midi_device_baud_rate, 31250}, {"gm number", s.output_midi_device_gm.number, -1},
      {"gm baud", s.output_midi_device_gm.baud_rate, 31250}, {"font_size", s.font_size, 16},
      {"lpf_order", s.lpf_order, 4}, {"lpf_cutoff", s.lpf_cutoff, 8000},
      {"ym2203_interpolation", s.ym2203_interpolation, 1}, {"ym2608_volume_rhythm5", s.ym2608_volume_rhythm[5], 0},
      {"romeo_ym2608_gain_fm", s.romeo_ym2608_gain_fm, 3}, {"romeo_ym2608_gain_rhythm", s.romeo_ym2608_gain_rhythm, 1},
      {"romeo_ym2608_clock_x1_low", s.romeo_ym2608_clock_x1_low, 7987200},
      {"romeo_ym2151_clock_x3_low", s.romeo_ym2151_clock_x3_low, 3579545},
      {"romeo_ay38910_clock_x1_low", s.romeo_ay38910_clock_x1_low, 1996800},
      {"scci_clock_margin_type", s.scci_clock_margin_type, 1}, {"scci_clock_margin", s.scci_clock_margin, 10},
      {"snesapu_interpolationtype", s.snesapu_interpolationtype, 3}, {"time_slice", s.time_slice, 32},
      {"slow_pitch", s.slow_pitch, 4}, {"fast_pitch", s.fast_pitch, 4}, {"redraw_slice", s.redraw_slice, 16},
      {"mouse_operation", s.mouse_operation, 1}, {"title_interval", s.title_interval, 3},
      {"level_interval_kon", s.level_interval_kon, 2}, {"dpi_aware", s.dpi_aware, -1},
      {"dpi_awareness", s.dpi_awareness, -1}, {"title_cache_file_compress", s.title_cache_file_compress, 1},
      {"skin lines", s.skin.selector_lines_max, 14}, {"skin pos_note", s.skin.pos_note, 379},
  };
  for (auto& c : ints) EXPECT_EQ(c.value, c.expected) << c.name;
  // The times follow from the integer keys: time_slice 32 ms is 0.032 s, and a buffer of 16 such
  // slices leads by 16 x 0.032 = 0.512 s.
  EXPECT_DOUBLE_EQ(s.slice_seconds, 0.032);
  EXPECT_DOUBLE_EQ(s.lead_seconds, 0.512);
  EXPECT_DOUBLE_EQ(s.time_limit, 0.0);
  EXPECT_EQ(s.x68opm_dll, "X68Opm.dll");
  EXPECT_EQ(s.title_file, "mirl.xml");
  EXPECT_EQ(s.data_dir, std::vector<std::string>{"roms/"});
  EXPECT_EQ(s.pdx_dir, std::vector<std::string>{"roms/"});
  EXPECT_EQ(s.wave_dir, ".");
  EXPECT_EQ(s.language, "default");
  EXPECT_EQ(s.skin.dir, "skin/default");
  EXPECT_EQ(s.skin.title_foreground, 0xC86450u);  // "5064C8" with red and blue exchanged
}

TEST(Settings, WrittenValuesReadBack) {
  TempDir t;
  plat::Profile p(t.file("mirl.ini"));
  struct {
    const char* key;
    const char* value;
  } writes[] = {{"sampling_rate", "48000"}, {"time_slice", "10"}, {"buffer", "5"},
                {"title_file", "games.xml"}, {"data_dir", "roms;d:\\more"}, {"font", "IPAGothic"},
                {"ym2608_volume_rhythm3", "-7"}, {"time_limit", "300"}, {"name_cache_file_compress", "0"}};
  // ASSERT rather than EXPECT: if a write failed, the comparisons below would only report defaults
  // and hide the cause.
  for (auto& w : writes) ASSERT_TRUE(p.write_string("config", w.key, std::string_view(w.value)));
  ASSERT_TRUE(p.write_string("skin", "dir", std::string_view("skin\\blue")));
  ssSettings s;
  s.Load(p);
  EXPECT_EQ(s.sampling_rate, 48000);
  // The ring holds eight seconds at the rate that was read, so here 384000 frames instead of the
  // default 352800.
  EXPECT_EQ(s.ring_frames, 48000 * 8);
  EXPECT_DOUBLE_EQ(s.slice_seconds, 0.01);
  // Five slices of 10 ms each.
  EXPECT_DOUBLE_EQ(s.lead_seconds, 0.05);
  EXPECT_EQ(s.title_file, "games.xml");
  // The list is split at the semicolon, backslashes become slashes and each piece gets a closing
  // slash. The skin directory further down has its backslash turned too, but gets no closing
  // slash.
  EXPECT_EQ(s.data_dir, (std::vector<std::string>{"roms/", "d:/more/"}));
  EXPECT_EQ(s.font, "IPAGothic");
  EXPECT_EQ(s.ym2608_volume_rhythm[3], -7);
  EXPECT_DOUBLE_EQ(s.time_limit, 300.0);
  EXPECT_FALSE(s.name_cache_file_compress);
  EXPECT_EQ(s.skin.dir, "skin/blue");
}

TEST(Settings, MalformedAndOutOfRangeValuesFallBack) {
  TempDir t;
  ssSettings s = load(t,
                      "[config]\n"
                      "sampling_rate=fast\n"   // not a number: 0
                      "font_size=12pt\n"       // leading digits
                      "fast_pitch=0\nslow_pitch=0\n"
                      "selector_margin=-1\n"
                      "x68opm_dll=\n"
                      "title_file=\n"
                      "time_slice=-1\n");
  // Load does not repair the rate; a caller that needs a usable one must ask
  // effective_sampling_rate, which gives 44100 for 0.
  EXPECT_EQ(s.sampling_rate, 0);
  EXPECT_EQ(s.font_size, 12);
  // A pitch of 0 is raised to 1 rather than replaced by the default of 4.
  EXPECT_EQ(s.fast_pitch, 1);
  EXPECT_EQ(s.slow_pitch, 1);
  EXPECT_EQ(s.selector_margin, 0);
  // An empty value is treated per key: the DLL name returns to its default, while an empty
  // title_file stays empty.
  EXPECT_EQ(s.x68opm_dll, "X68Opm.dll");
  EXPECT_EQ(s.title_file, "");
  EXPECT_EQ(s.time_slice, 4294967295u);  // read unsigned
  // The margin is accepted up to 16. A value outside the range becomes 0 and not the nearest
  // bound, so 17 gives 0, as -1 did above.
  for (auto [text, expected] : {std::pair{"17", 0}, {"16", 16}, {"0", 0}}) {
    ssSettings m = load(t, std::string("[config]\nselector_margin=") + text + "\n");
    EXPECT_EQ(m.selector_margin, expected) << text;
  }
}

// The accepted margin depends on the type. Type -1 keeps even a negative margin, type 0 turns a
// negative one into 100000, and type 1 turns 150 or -1 into 10 but keeps 100. The unlisted type 5
// becomes type 1, and its margin is then 10 although 50 was written.
TEST(Settings, SciClockMarginRules) {
  struct {
    const char* type;
    const char* margin;
    int want_type, want_margin;
  } cases[] = {
      {"-1", "-5", -1, -5}, {"0", "-1", 0, 100000}, {"0", "500", 0, 500},
      {"1", "150", 1, 10},  {"1", "-1", 1, 10},     {"1", "100", 1, 100}, {"5", "50", 1, 10},
  };
  TempDir t;
  for (auto& c : cases) {
    ssSettings s = load(t, std::string("[config]\nscci_clock_margin_type=") + c.type +
                               "\nscci_clock_margin=" + c.margin + "\n");
    EXPECT_EQ(s.scci_clock_margin_type, c.want_type) << c.type << "/" << c.margin;
    EXPECT_EQ(s.scci_clock_margin, c.want_margin) << c.type << "/" << c.margin;
  }
}

TEST(Settings, MidiDevicesAndTheirPerTypeDefaults) {
  TempDir t;
  ssSettings s = load(t,
                      "[config]\noutput_midi_device=COM3\noutput_midi_device_baud_rate=38400\n"
                      "output_midi_device_mt32=2\noutput_midi_device_sc55=COM5\n"
                      "output_midi_device_sc88_baud_rate=115200\n");
  EXPECT_EQ(s.output_midi_device.number, 3);
  EXPECT_TRUE(s.output_midi_device.serial);
  EXPECT_EQ(s.output_midi_device_gm.number, 3);  // absent: the main device
  EXPECT_TRUE(s.output_midi_device_gm.serial);
  // The baud rate is inherited from the main device along with the port, so gm gets 38400 and not
  // 31250.
  EXPECT_EQ(s.output_midi_device_gm.baud_rate, 38400);
  EXPECT_EQ(s.output_midi_device_mt32.number, 2);
  EXPECT_FALSE(s.output_midi_device_mt32.serial);
  EXPECT_EQ(s.output_midi_device_sc55.number, 5);
  EXPECT_TRUE(s.output_midi_device_sc55.serial);
  // A baud rate key works without a device key of the same type beside it.
  EXPECT_EQ(s.output_midi_device_sc88.baud_rate, 115200);

  // A serial port needs capital COM followed by digits. Other text is read as a plain number, so
  // "com3", "midi" and a bare "COM" all end as device 0, while "-1" keeps its sign.
  struct {
    const char* text;
    int number;
    bool serial;
  } parse[] = {{"COM3", 3, true}, {"COM12", 12, true}, {"COM", 0, false}, {"com3", 0, false},
               {"-1", -1, false}, {"7", 7, false},      {"midi", 0, false}};
  for (auto& c : parse) {
    ssMidiDevice d = settings_parse_midi_device(c.text);
    EXPECT_EQ(d.number, c.number) << c.text;
    EXPECT_EQ(d.serial, c.serial) << c.text;
  }
}

TEST(Settings, DirectoryListsKeepEmptyPieces) {
  EXPECT_EQ(settings_split_dirs("roms"), std::vector<std::string>{"roms/"});
  EXPECT_EQ(settings_split_dirs("a;;b"), (std::vector<std::string>{"a/", "/", "b/"}));
  // An empty string is one empty piece, not an empty list, so the result is the root directory. A
  // trailing semicolon adds such a piece in the same way.
  EXPECT_EQ(settings_split_dirs(""), std::vector<std::string>{"/"});
  EXPECT_EQ(settings_split_dirs("roms\\arcade;x;"), (std::vector<std::string>{"roms/arcade/", "x/", "/"}));
}

// The FFT size goes down to a power of two within 16..65536, so 1000 gives 512. The buffer count
// is cut until its lead is shorter than the eight-second ring: 250 x 32 ms is exactly 8 s, so 249
// remain, and with slices held to 1000 ms only 7 fit.
TEST(Settings, EffectiveValuesKeepThePlayerRunning) {
  struct {
    uint32_t time_slice;
    int rate, buffer, fft;
    uint32_t want_slice;
    int want_rate, want_buffer, want_fft;
  } cases[] = {
      {32, 44100, 16, 2048, 32, 44100, 16, 2048},       // defaults unchanged
      {0, 0, 16, 1000, 1, 44100, 16, 512},              // zero slice and rate
      {32, -8000, 250, 65537, 32, 44100, 249, 65536},   // lead of 8 s: one slice less
      {4294967295u, 48000, 16, 0, 1000, 48000, 7, 16},  // "-1" read unsigned
      {10, 1000000, 0, 65536, 10, 192000, 1, 65536},
  };
  for (auto& c : cases) {
    ssSettings s;
    s.time_slice = c.time_slice;
    s.sampling_rate = c.rate;
    s.buffer = c.buffer;
    s.fft_size = c.fft;
    EXPECT_EQ(s.effective_time_slice(), c.want_slice) << c.time_slice;
    EXPECT_EQ(s.effective_sampling_rate(), c.want_rate) << c.rate;
    EXPECT_EQ(s.effective_ring_frames(), c.want_rate * 8);
    EXPECT_EQ(s.effective_buffer(), c.want_buffer) << c.buffer << " x " << c.time_slice;
    // Strictly less: a lead as long as the ring would bring the write position round to the play
    // position.
    EXPECT_LT(s.effective_lead_seconds(), 8.0);
    EXPECT_EQ(s.effective_fft_size(), c.want_fft) << c.fft;
  }
  ssSettings s;
  s.lpf_order = 20;
  s.lpf_cutoff = 50000;
  EXPECT_EQ(s.effective_lpf_order(), 8);
  // The upper limit is 22050, half of 44100; the lower one, below, is 1000.
  EXPECT_EQ(s.effective_lpf_cutoff(), 22050);
  s.lpf_order = 0;
  s.lpf_cutoff = 10;
  EXPECT_EQ(s.effective_lpf_order(), 1);
  EXPECT_EQ(s.effective_lpf_cutoff(), 1000);
}

TEST(Settings, SkinConfigurationValuesAndColours) {
  TempDir t;
  t.write("skins/Blue/SKIN.CFG",
          "[config]\nselector_lines_max=15\nselector_cursor_thick=16\npos_level=22\npos_pan=372\n"
          "pos_note=373\ntransparent=2\nupdateregspeed=99\n"
          "[color]\ntitle_foreground= 0x123456\nselect_foreground=FF0000FF\nlevel_background=zz\n");
  ssSettings s;
  // The file was written as skins/Blue/SKIN.CFG, so finding it by this path needs a lookup that
  // ignores case. skin.dir keeps the spelling passed in.
  s.LoadSkin(t.dir() + "skins/blue");
  EXPECT_EQ(s.skin.dir, t.dir() + "skins/blue");
  EXPECT_EQ(s.skin.selector_lines_max, 14);  // outside 1..14
  EXPECT_EQ(s.skin.selector_cursor_thick, 16);
  EXPECT_EQ(s.skin.pos_level, 22);
  EXPECT_EQ(s.skin.pos_pan, 214);
  EXPECT_EQ(s.skin.pos_note, 373);
  EXPECT_TRUE(s.skin.transparent);
  EXPECT_EQ(s.skin.updateregspeed, 10);
  // At most 7 characters count: "0x12345" is 0x012345, and "FF0000F" keeps its
  // low 24 bits 0xF0000F; both stored with red and blue exchanged.
  EXPECT_EQ(s.skin.title_foreground, 0x452301u);
  EXPECT_EQ(s.skin.select_foreground, 0x0F00F0u);
  EXPECT_EQ(s.skin.level_background, 0u);           // no digits
  EXPECT_EQ(s.skin.level_foreground, 0x0000C0u);    // default "C00000"
}

TEST(TextConversion, ShiftJisAndWideText) {
  std::string sjis;
  // The literal is split before the A because a hex escape takes every hex digit after it, and A
  // is one.
  ASSERT_TRUE(text_utf8_to_cp932("\xE3\x81\x82" "A", &sjis));  // HIRAGANA A, 'A'
  EXPECT_EQ(sjis, "\x82\xA0" "A");
  // Empty input counts as failure, yet the string is cleared, so the earlier result does not
  // linger. The buffer variant below leaves its target alone instead.
  EXPECT_FALSE(text_utf8_to_cp932("", &sjis));
  EXPECT_EQ(sjis, "");

  char buf[4];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_FALSE(text_utf8_to_cp932_buffer("", buf, sizeof buf));
  EXPECT_EQ(std::string(buf, 4), "xxxx");  // unchanged on failure
  // Two kana take four bytes in code page 932, but only three fit before the terminator. The cut
  // falls inside the second character and leaves its lead byte 0x82 alone at the end.
  ASSERT_TRUE(text_utf8_to_cp932_buffer("\xE3\x81\x82\xE3\x81\x84", buf, sizeof buf));
  EXPECT_EQ(std::string(buf), "\x82\xA0\x82");  // cut at size - 1
  EXPECT_EQ(buf[3], '\0');

  std::u16string wide;
  ASSERT_TRUE(text_to_wide(kCodePageShiftJis, "\x82\xA0" "A", &wide));
  EXPECT_EQ(wide, u"\u3042A");
  EXPECT_FALSE(text_to_wide(kCodePageShiftJis, "", &wide));
  std::string utf8;
  ASSERT_TRUE(text_to_utf8(kCodePageShiftJis, "\x82\xA0", &utf8));
  EXPECT_EQ(utf8, "\xE3\x81\x82");
}

TEST(Settings, LoadReadsTheIniFileOnce) {
  // A large ini file must not be read again for every key.
  TempDir t;
  std::string ini = "[config]\nsampling_rate=22050\n";
  for (int n = 0; n < 2000; ++n) ini += "filler" + std::to_string(n) + "=1\n";
  t.write("mirl.ini", ini);
  // Non-blocking, so that read fails once the queue is empty and the loop below ends instead of
  // waiting for ever.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // Closes come between the opens, so that no two open events merge.
  ASSERT_GE(inotify_add_watch(watch, t.file("mirl.ini").c_str(), IN_OPEN | IN_CLOSE_NOWRITE), 0);
  ssSettings s;
  // The Profile is built after the watch is set, so an open in its constructor counts as well as
  // one in Load. The write above came earlier and does not count.
  s.Load(plat::Profile(t.file("mirl.ini")));
  EXPECT_EQ(s.sampling_rate, 22050);
  int opens = 0;
  alignas(inotify_event) char events[4096];
  for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;) {
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(events + at);
      opens += (e->mask & IN_OPEN) != 0;
      // Records vary in length: each is a header followed by len bytes of name.
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
  close(watch);
  EXPECT_EQ(opens, 1);
}

}  // namespace
