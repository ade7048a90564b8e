// Yamaha YM2151 (OPM) core. See ym2151.h.
#include "classic/sound/ym2151.h"

#include <cmath>
#include <cstdlib>
#include <mutex>

#include "classic/sound/fm_envelope.h"

// Phase increments of the reference octave, one per 1/64 semitone.
const uint16_t ym2151_freq_rom[768] = {
    1299, 1300, 1301, 1302, 1303, 1304, 1305, 1306, 1308, 1309, 1310, 1311, 1313, 1314, 1315, 1316,
    1318, 1319, 1320, 1321, 1322, 1323, 1324, 1325, 1327, 1328, 1329, 1330, 1332, 1333, 1334, 1335,
    1337, 1338, 1339, 1340, 1341, 1342, 1343, 1344, 1346, 1347, 1348, 1349, 1351, 1352, 1353, 1354,
    1356, 1357, 1358, 1359, 1361, 1362, 1363, 1364, 1366, 1367, 1368, 1369, 1371, 1372, 1373, 1374,
    1376, 1377, 1378, 1379, 1381, 1382, 1383, 1384, 1386, 1387, 1388, 1389, 1391, 1392, 1393, 1394,
    1396, 1397, 1398, 1399, 1401, 1402, 1403, 1404, 1406, 1407, 1408, 1409, 1411, 1412, 1413, 1414,
    1416, 1417, 1418, 1419, 1421, 1422, 1423, 1424, 1426, 1427, 1429, 1430, 1431, 1432, 1434, 1435,
    1437, 1438, 1439, 1440, 1442, 1443, 1444, 1445, 1447, 1448, 1449, 1450, 1452, 1453, 1454, 1455,
    1458, 1459, 1460, 1461, 1463, 1464, 1465, 1466, 1468, 1469, 1471, 1472, 1473, 1474, 1476, 1477,
    1479, 1480, 1481, 1482, 1484, 1485, 1486, 1487, 1489, 1490, 1492, 1493, 1494, 1495, 1497, 1498,
    1501, 1502, 1503, 1504, 1506, 1507, 1509, 1510, 1512, 1513, 1514, 1515, 1517, 1518, 1520, 1521,
    1523, 1524, 1525, 1526, 1528, 1529, 1531, 1532, 1534, 1535, 1536, 1537, 1539, 1540, 1542, 1543,
    1545, 1546, 1547, 1548, 1550, 1551, 1553, 1554, 1556, 1557, 1558, 1559, 1561, 1562, 1564, 1565,
    1567, 1568, 1569, 1570, 1572, 1573, 1575, 1576, 1578, 1579, 1580, 1581, 1583, 1584, 1586, 1587,
    1590, 1591, 1592, 1593, 1595, 1596, 1598, 1599, 1601, 1602, 1604, 1605, 1607, 1608, 1609, 1610,
    1613, 1614, 1615, 1616, 1618, 1619, 1621, 1622, 1624, 1625, 1627, 1628, 1630, 1631, 1632, 1633,
    1637, 1638, 1639, 1640, 1642, 1643, 1645, 1646, 1648, 1649, 1651, 1652, 1654, 1655, 1656, 1657,
    1660, 1661, 1663, 1664, 1666, 1667, 1669, 1670, 1672, 1673, 1675, 1676, 1678, 1679, 1681, 1682,
    1685, 1686, 1688, 1689, 1691, 1692, 1694, 1695, 1697, 1698, 1700, 1701, 1703, 1704, 1706, 1707,
    1709, 1710, 1712, 1713, 1715, 1716, 1718, 1719, 1721, 1722, 1724, 1725, 1727, 1728, 1730, 1731,
    1734, 1735, 1737, 1738, 1740, 1741, 1743, 1744, 1746, 1748, 1749, 1751, 1752, 1754, 1755, 1757,
    1759, 1760, 1762, 1763, 1765, 1766, 1768, 1769, 1771, 1773, 1774, 1776, 1777, 1779, 1780, 1782,
    1785, 1786, 1788, 1789, 1791, 1793, 1794, 1796, 1798, 1799, 1801, 1802, 1804, 1806, 1807, 1809,
    1811, 1812, 1814, 1815, 1817, 1819, 1820, 1822, 1824, 1825, 1827, 1828, 1830, 1832, 1833, 1835,
    1837, 1838, 1840, 1841, 1843, 1845, 1846, 1848, 1850, 1851, 1853, 1854, 1856, 1858, 1859, 1861,
    1864, 1865, 1867, 1868, 1870, 1872, 1873, 1875, 1877, 1879, 1880, 1882, 1884, 1885, 1887, 1888,
    1891, 1892, 1894, 1895, 1897, 1899, 1900, 1902, 1904, 1906, 1907, 1909, 1911, 1912, 1914, 1915,
    1918, 1919, 1921, 1923, 1925, 1926, 1928, 1930, 1932, 1933, 1935, 1937, 1939, 1940, 1942, 1944,
    1946, 1947, 1949, 1951, 1953, 1954, 1956, 1958, 1960, 1961, 1963, 1965, 1967, 1968, 1970, 1972,
    1975, 1976, 1978, 1980, 1982, 1983, 1985, 1987, 1989, 1990, 1992, 1994, 1996, 1997, 1999, 2001,
    2003, 2004, 2006, 2008, 2010, 2011, 2013, 2015, 2017, 2019, 2021, 2022, 2024, 2026, 2028, 2029,
    2032, 2033, 2035, 2037, 2039, 2041, 2043, 2044, 2047, 2048, 2050, 2052, 2054, 2056, 2058, 2059,
    2062, 2063, 2065, 2067, 2069, 2071, 2073, 2074, 2077, 2078, 2080, 2082, 2084, 2086, 2088, 2089,
    2092, 2093, 2095, 2097, 2099, 2101, 2103, 2104, 2107, 2108, 2110, 2112, 2114, 2116, 2118, 2119,
    2122, 2123, 2125, 2127, 2129, 2131, 2133, 2134, 2137, 2139, 2141, 2142, 2145, 2146, 2148, 2150,
    2153, 2154, 2156, 2158, 2160, 2162, 2164, 2165, 2168, 2170, 2172, 2173, 2176, 2177, 2179, 2181,
    2185, 2186, 2188, 2190, 2192, 2194, 2196, 2197, 2200, 2202, 2204, 2205, 2208, 2209, 2211, 2213,
    2216, 2218, 2220, 2222, 2223, 2226, 2227, 2230, 2232, 2234, 2236, 2238, 2239, 2242, 2243, 2246,
    2249, 2251, 2253, 2255, 2256, 2259, 2260, 2263, 2265, 2267, 2269, 2271, 2272, 2275, 2276, 2279,
    2281, 2283, 2285, 2287, 2288, 2291, 2292, 2295, 2297, 2299, 2301, 2303, 2304, 2307, 2308, 2311,
    2315, 2317, 2319, 2321, 2322, 2325, 2326, 2329, 2331, 2333, 2335, 2337, 2338, 2341, 2342, 2345,
    2348, 2350, 2352, 2354, 2355, 2358, 2359, 2362, 2364, 2366, 2368, 2370, 2371, 2374, 2375, 2378,
    2382, 2384, 2386, 2388, 2389, 2392, 2393, 2396, 2398, 2400, 2402, 2404, 2407, 2410, 2411, 2414,
    2417, 2419, 2421, 2423, 2424, 2427, 2428, 2431, 2433, 2435, 2437, 2439, 2442, 2445, 2446, 2449,
    2452, 2454, 2456, 2458, 2459, 2462, 2463, 2466, 2468, 2470, 2472, 2474, 2477, 2480, 2481, 2484,
    2488, 2490, 2492, 2494, 2495, 2498, 2499, 2502, 2504, 2506, 2508, 2510, 2513, 2516, 2517, 2520,
    2524, 2526, 2528, 2530, 2531, 2534, 2535, 2538, 2540, 2542, 2544, 2546, 2549, 2552, 2553, 2556,
    2561, 2563, 2565, 2567, 2568, 2571, 2572, 2575, 2577, 2579, 2581, 2583, 2586, 2589, 2590, 2593,
};

namespace {

// Envelope levels are attenuations, so 0 is loudest and 1023 is silence. Attack moves volume down
// to 0 and the other phases move it up to this limit.
constexpr uint32_t kMaxAtt = 1023;

// ---------------------------------------------------------------------------
// Shared tables
// ---------------------------------------------------------------------------

int32_t tl_tab[YM2151_TL_TAB_LEN];
// Holds logarithmic attenuations rather than amplitudes, with the sign of the sine in bit 0, so
// that op_calc can add an envelope and use the sum as an index into tl_tab.
uint32_t sin_tab[YM2151_SIN_LEN];
uint32_t d1l_tab[16];

// Increment-table row offset by effective rate (rate + key scaling), 0-127.
constexpr auto make_eg_sel() {
  struct T { uint8_t v[128]; } t{};
  for (int i = 0; i < 128; ++i) {
    int row;
    // Rates below 32 arise only from a register rate of 0, because the key scaling adds at most
    // 127 >> 2 = 31. From 32 to 79 four rows repeat and the counter shift sets the speed; from 80
    // to 91 each rate has its own row, so 83 gives row 7, offset 56. Row 17 is never produced
    // here; set_attack picks it directly.
    if (i < 32) row = 18;
    else if (i < 80) row = i & 3;
    else if (i < 92) row = 4 + (i - 80);
    else row = 16;
    // A row has eight entries, picked by three bits of the envelope counter. The largest offset,
    // 18 * 8 = 144, still fits the byte.
    t.v[i] = static_cast<uint8_t>(row * 8);
  }
  return t;
}
constexpr auto eg_sel = make_eg_sel();

// Detune-1 ROM by DT1 0-3 and key code 0-31 (kc >> 2).
constexpr uint8_t dt1_rom[4][32] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 8, 8},
    {1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 16, 16, 16},
    {2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 20, 22, 22, 22, 22},
};

// Detune-2 offsets in 1/64 semitones (0, +600, +781, +950 cents).
constexpr uint32_t dt2_tab[4] = {0, 384, 500, 608};


// Amplitudes of the LFO's noise waveform; its phase modulation is value - 128.
constexpr uint8_t lfo_noise_waveform[256] = {
    255, 238, 211, 128, 88, 218, 127, 148, 158, 227, 250, 0, 77, 250, 255, 106,
    122, 222, 73, 246, 0, 51, 187, 99, 145, 96, 81, 255, 0, 216, 127, 222,
    220, 115, 33, 133, 178, 156, 93, 36, 205, 145, 158, 118, 127, 32, 251, 243,
    0, 166, 62, 66, 39, 105, 174, 51, 69, 68, 17, 65, 114, 115, 223, 162,
    50, 189, 126, 168, 19, 235, 211, 21, 221, 251, 201, 157, 97, 47, 190, 157,
    35, 101, 81, 106, 132, 249, 201, 215, 35, 191, 101, 25, 220, 3, 243, 36,
    51, 182, 30, 87, 92, 172, 37, 137, 77, 197, 156, 153, 21, 7, 207, 186,
    197, 155, 21, 77, 141, 42, 30, 31, 234, 43, 47, 100, 169, 80, 61, 171,
    80, 119, 233, 192, 172, 109, 63, 202, 207, 113, 125, 128, 166, 253, 255, 181,
    189, 111, 36, 123, 0, 153, 93, 177, 72, 176, 40, 127, 128, 236, 191, 111,
    110, 57, 144, 66, 217, 78, 46, 18, 102, 200, 207, 59, 63, 16, 125, 121,
    0, 211, 31, 33, 147, 52, 215, 25, 34, 162, 8, 32, 185, 185, 239, 81,
    153, 222, 191, 212, 9, 117, 233, 138, 238, 253, 228, 78, 48, 23, 223, 206,
    17, 178, 40, 53, 194, 124, 100, 235, 145, 95, 50, 12, 110, 0, 249, 146,
    25, 219, 143, 171, 174, 214, 18, 196, 38, 98, 206, 204, 10, 3, 231, 221,
    226, 77, 138, 166, 70, 149, 15, 143, 245, 21, 151, 50, 212, 40, 30, 85,
};

// The chip a call is working on; the per-sample steps reach it through here.
ym2151_state* cur_chip = nullptr;

// Builds the two tables that turn multiplication into addition. In tl_tab, 256 steps make one
// halving of amplitude, each step stored as a positive and a negative entry, so 512 entries
// further on means half as loud. The first pair is 8168 and -8168; the last pair of the first
// block is 4096 and -4096.
void build_shared_tables() {
  for (int x = 0; x < 256; ++x) {
    double m = std::floor(65536.0 / std::pow(2.0, (x + 1) * 0.03125 / 8.0));
    int n = static_cast<int>(m) >> 4;
    n = (n & 1) ? (n >> 1) + 1 : n >> 1;
    n <<= 2;
    tl_tab[2 * x] = n;
    tl_tab[2 * x + 1] = -n;
    // The twelve further blocks are plain right shifts of the first. The negative entry negates
    // the shifted value instead of shifting a negative one, which keeps both signs the same size.
    for (int i = 1; i < 13; ++i) {
      tl_tab[2 * x + 512 * i] = n >> i;
      tl_tab[2 * x + 1 + 512 * i] = -(n >> i);
    }
  }
  const double pi = std::acos(-1.0);
  for (int i = 0; i < YM2151_SIN_LEN; ++i) {
    // Sampling at odd half steps means the sine is never exactly 0, so the logarithm below stays
    // finite.
    double m = std::sin((2 * i + 1) * pi / YM2151_SIN_LEN);
    double o = 8.0 * std::log2(1.0 / std::fabs(m)) / 0.03125;
    int n = static_cast<int>(2.0 * o);
    n = (n & 1) ? (n >> 1) + 1 : n >> 1;
    // The rounded attenuation is doubled to leave bit 0 for the sign. A sine of one half costs 256
    // steps, stored as 512, which is exactly one block of tl_tab.
    sin_tab[i] = static_cast<uint32_t>(n * 2 + (m < 0.0 ? 1 : 0));
  }
  // One level is 32 attenuation units, half of a halving in amplitude. The top code jumps to 992
  // instead of following the pattern to 480.
  for (int i = 0; i < 16; ++i) d1l_tab[i] = (i == 15) ? 992 : 32u * i;
}

// The tables are shared between chips, so call_once builds them a single time even when chips are
// created on several threads.
void ym2151_init_tables() {
  static std::once_flag once;
  std::call_once(once, build_shared_tables);
}

// Needs clock and sample_rate to be set already. The tables filled here depend on both, which is
// why they live in the chip and not beside the shared ones.
void ym2151_init_chip_tables(ym2151_state* chip) {
  // Ratio of the chip's own sample rate, clock / 64, to the output rate. It scales a per-sample
  // step from one rate to the other.
  const double s = (chip->clock / 64.0) / chip->sample_rate;
  for (int i = 0; i < 768; ++i) {
    // Octave 2 is the reference; the others are shifted from it. The chip
    // drops the bits that a shift down loses at its own rate (multiples of
    // 64 here); the step at the output rate is that increment scaled, kept
    // whole, so that the pitch is the chip's at any rate.
    const uint32_t native = uint32_t(ym2151_freq_rom[i]) * 64;
    const uint32_t octave[8] = {(native >> 2) & ~63u, (native >> 1) & ~63u, native,      native << 1,
                                native << 2,          native << 3,          native << 4, native << 5};
    // Block 0 of freq is left free for pitches below the key range, so octave j lands in block j +
    // 1. The 768 added to kc_i in write_channel matches this layout and the two must change
    // together.
    for (int j = 0; j < 8; ++j) chip->freq[768 + j * 768 + i] = static_cast<uint32_t>(s * octave[j]);
  }
  // Phase modulation can reach one octave below and two above the key range.
  for (int i = 0; i < 768; ++i) chip->freq[i] = chip->freq[768];
  // Repeating the highest step here, and the lowest one in block 0, makes modulated pitches stick
  // at the ends. The LFO moves the index by at most 127 << 2 = 508, so it stays between 768 - 508
  // = 260 and 6975 + 608 + 508 = 8091, inside the eleven blocks.
  for (int i = 8 * 768; i < 10 * 768; ++i) chip->freq[768 + i] = chip->freq[768 + 8 * 768 - 1];

  for (int dt = 0; dt < 4; ++dt) {
    for (int kc = 0; kc < 32; ++kc) {
      // The constants reduce to ROM value * 64 * the rate ratio, the same unit as freq, so a
      // detune step of 1 equals a difference of 1 in ym2151_freq_rom.
      double v = dt1_rom[dt][kc] * (chip->clock / 64.0) / (1 << 20) * 1024.0 / chip->sample_rate * 65536.0;
      chip->dt1_freq[32 * dt + kc] = static_cast<int32_t>(v);
      // Bit 2 of DT1 is a sign: settings 4-7 are the negated copies of 0-3.
      chip->dt1_freq[32 * (dt + 4) + kc] = -chip->dt1_freq[32 * dt + kc];
    }
  }

  // Timers in output samples, 16.16. Timer A: 64 * (1024 - TA) clocks;
  // timer B: 1024 * (256 - TB) clocks.
  const double samples_per_clock = static_cast<double>(chip->sample_rate) / chip->clock;
  // The periods are capped at the largest int32_t because the running counters tim_a_val and
  // tim_b_val are signed. As an example, index 1000 gives 64 * 24 = 1536 clocks before conversion
  // to samples.
  for (int i = 0; i < 1024; ++i) {
    double t = 64.0 * (1024 - i) * samples_per_clock * 65536.0;
    chip->tim_a_tab[i] = static_cast<uint32_t>(t < 2147483647.0 ? t : 2147483647.0);
  }
  for (int i = 0; i < 256; ++i) {
    double t = 1024.0 * (256 - i) * samples_per_clock * 65536.0;
    chip->tim_b_tab[i] = static_cast<uint32_t>(t < 2147483647.0 ? t : 2147483647.0);
  }

  for (int i = 0; i < 32; ++i) {
    // The last two noise settings share one speed; without this, setting 31 would run twice as
    // fast as 30.
    int j = (i == 31) ? 30 : i;
    uint32_t base = 65536u / (32u * (32u - j));
    // A 16.16 count of shift register steps per output sample. With equal rates, setting 0 gives
    // 64 * 64 = 4096, one step in 16 samples, and setting 30 gives 1024 * 64 = 65536, one step per
    // sample.
    chip->noise_tab[i] = static_cast<uint32_t>(base * 64.0 * s);
  }
}

// ---------------------------------------------------------------------------
// Operators
// ---------------------------------------------------------------------------

inline void set_attack(ym2151_operator* op, uint32_t k) {
  // From an effective rate of 94 upwards the attack uses row 17 on every envelope count. Register
  // value 31 gives 94 by itself, so it takes this branch whatever the key scaling.
  uint32_t r = op->ar + k;
  if (r < 32 + 62) {
    op->eg_sh_ar = fm_eg_sh.v[r];
    op->eg_sel_ar = eg_sel.v[r];
  } else {
    op->eg_sh_ar = 0;
    op->eg_sel_ar = 17 * 8;
  }
}

// The sum stays inside the 128-entry tables: the highest rate is 94 and the highest key scaling
// 31, together 125.
inline void set_rate(uint8_t* sh, uint8_t* sel, uint32_t rate, uint32_t k) {
  *sh = fm_eg_sh.v[rate + k];
  *sel = eg_sel.v[rate + k];
}

// Expects the first of a channel's four operators and walks through them. It must run after kc
// changes, since the key scaling is part of the stored shifts and rows. Key code 74 adds 18 with
// ks at 2 but only 2 with ks at 5.
void ym2151_refresh_eg(ym2151_operator* op) {
  for (int i = 0; i < 4; ++i, ++op) {
    uint32_t k = op->kc >> op->ks;
    set_attack(op, k);
    set_rate(&op->eg_sh_d1r, &op->eg_sel_d1r, op->d1r, k);
    set_rate(&op->eg_sh_d2r, &op->eg_sel_d2r, op->d2r, k);
    set_rate(&op->eg_sh_rr, &op->eg_sel_rr, op->rr, k);
  }
}

// mul is stored doubled so that a multiple of one half fits an integer; the final shift takes the
// doubling out. The result is cached for advance_phase, so a change to kc_i, dt1, dt2 or mul has
// to be followed by this call.
inline void calc_freq(const ym2151_state* chip, ym2151_operator* op) {
  op->freq = ((chip->freq[op->kc_i + op->dt2] + op->dt1) * op->mul) >> 1;
}

// Key on from `source` (bit 0 register 0x08, bit 1 CSM): a silent operator
// restarts its phase and its attack, taking one attack step at once.
void key_on(ym2151_operator* op, uint32_t source) {
  // key is a bit set of the sources holding the operator down. If one already holds it, a second
  // source only adds its bit and does not restart the note.
  if (!op->key) {
    const ym2151_state* chip = cur_chip;
    op->phase = 0;
    op->state = YM2151_EG_ATT;
    // ~volume is -(volume + 1), so the step is negative and shrinks as the level nears 0, which
    // gives the curved attack. From 1023 with an increment of 4: -1024 * 4 >> 4 = -256, leaving
    // 767. The attack starts from the present level, not from silence.
    op->volume += (~op->volume * fm_eg_inc.v[op->eg_sel_ar + ((chip->eg_cnt >> op->eg_sh_ar) & 7)]) >> 4;
    if (op->volume <= 0) {
      op->volume = 0;
      op->state = YM2151_EG_DEC;
    }
  }
  op->key |= source;
}

// Release starts only when the last source lets go. The comparison relies on the numeric order of
// the states: those ranked above release move to it, while one already released or off is left
// alone.
void key_off(ym2151_operator* op, uint32_t source) {
  if (op->key) {
    op->key &= ~source;
    if (!op->key && op->state > YM2151_EG_REL) op->state = YM2151_EG_REL;
  }
}

void ym2151_key_on_off(int v) {
  ym2151_operator* op = &cur_chip->oper[(v & 7) * 4];
  // The masks follow the order of the operator array, which swaps the middle two bits of the
  // register. Writing 0x28 keys M1 and M2 of channel 0 on and keys C1 and C2 off.
  static constexpr int bits[4] = {0x08, 0x20, 0x10, 0x40};  // M1, M2, C1, C2
  for (int k = 0; k < 4; ++k) {
    if (v & bits[k]) key_on(op + k, 1);
    else key_off(op + k, 1);
  }
}

// Routes operator outputs by pointer, so the rendering code needs no test of the algorithm except
// for number 5. Operators are computed in the order M1, M2, C1, C2; a signal from C1 to M2 would
// therefore come too late. It goes to mem instead, is kept in mem_value and is delivered through
// mem_connect on the next sample.
void set_connect(ym2151_state* chip, int c, int algorithm) {
  ym2151_operator* om1 = &chip->oper[4 * c];
  ym2151_operator* oc1 = om1 + 2;
  ym2151_operator* om2 = om1 + 1;
  ym2151_operator* oc2 = om1 + 3;
  int32_t* out = &chip->chanout[c];
  oc2->connect = out;
  switch (algorithm) {
    case 0:  // M1-C1-M2-C2
      om1->connect = &chip->c1; oc1->connect = &chip->mem; om2->connect = &chip->c2;
      om1->mem_connect = &chip->m2;
      break;
    case 1:  // (M1+C1)-M2-C2
      om1->connect = &chip->mem; oc1->connect = &chip->mem; om2->connect = &chip->c2;
      om1->mem_connect = &chip->m2;
      break;
    case 2:  // (M1+(C1-M2))-C2
      om1->connect = &chip->c2; oc1->connect = &chip->mem; om2->connect = &chip->c2;
      om1->mem_connect = &chip->m2;
      break;
    case 3:  // ((M1-C1)+M2)-C2
      om1->connect = &chip->c1; oc1->connect = &chip->mem; om2->connect = &chip->c2;
      om1->mem_connect = &chip->c2;
      break;
    case 4:  // (M1-C1)+(M2-C2)
      om1->connect = &chip->c1; oc1->connect = out; om2->connect = &chip->c2;
      // With mem_connect pointing at mem itself, the delayed value reaches no operator in this
      // algorithm; 6 and 7 do the same.
      om1->mem_connect = &chip->mem;
      break;
    case 5:  // M1 modulates C1, M2 and C2
      // The null pointer tells chan_calc_m1_m2_c1 to copy M1 to three places. M2 gets its copy by
      // way of mem, one sample after C1 and C2.
      om1->connect = nullptr; oc1->connect = out; om2->connect = out;
      om1->mem_connect = &chip->m2;
      break;
    case 6:  // (M1-C1)+M2+C2
      om1->connect = &chip->c1; oc1->connect = out; om2->connect = out;
      om1->mem_connect = &chip->mem;
      break;
    default:  // 7: all four to the output
      om1->connect = out; oc1->connect = out; om2->connect = out;
      om1->mem_connect = &chip->mem;
      break;
  }
}

void write_operator(ym2151_state* chip, int r, int v) {
  // The low three bits choose the channel and the next two the operator in array order. Register
  // 0x4A is channel 2, slot 1, so oper[9], its M2.
  ym2151_operator* op = &chip->oper[4 * (r & 7) + ((r >> 3) & 3)];
  switch (r & 0xE0) {
    case 0x40: {  // DT1, MUL
      uint32_t olddt1_i = op->dt1_i;
      uint32_t oldmul = op->mul;
      // Bits 6-4 become a row offset in dt1_freq: setting 3 gives 96 = 3 * 32, to which the key
      // code is added.
      op->dt1_i = (v & 0x70) << 1;
      // Doubled multiple: 0 is stored as 1 and means one half, 1 as 2, 15 as 30.
      op->mul = (v & 0x0F) ? (v & 0x0F) << 1 : 1;
      if (olddt1_i != op->dt1_i) op->dt1 = chip->dt1_freq[op->dt1_i + (op->kc >> 2)];
      if (olddt1_i != op->dt1_i || oldmul != op->mul) calc_freq(chip, op);
      break;
    }
    case 0x60:  // TL
      // Scales the 7-bit level to the envelope's units: 127 becomes 1016.
      op->tl = (v & 0x7F) << 3;
      break;
    case 0x80: {  // KS, AR
      uint32_t oldks = op->ks;
      uint32_t oldar = op->ar;
      op->ks = 5 - (v >> 6);
      // Register rates 1-31 become 34-94. Zero stays 0 and so ends up in the row kept for rates
      // below 32, even with key scaling added.
      op->ar = (v & 0x1F) ? 32 + ((v & 0x1F) << 1) : 0;
      uint32_t k = op->kc >> op->ks;
      if (op->ar != oldar || op->ks != oldks) set_attack(op, k);
      // The other three rates depend on ks but not on ar, so they are recomputed only for a change
      // of scaling.
      if (op->ks != oldks) {
        set_rate(&op->eg_sh_d1r, &op->eg_sel_d1r, op->d1r, k);
        set_rate(&op->eg_sh_d2r, &op->eg_sel_d2r, op->d2r, k);
        set_rate(&op->eg_sh_rr, &op->eg_sel_rr, op->rr, k);
      }
      break;
    }
    case 0xA0:  // AMS-EN, D1R
      // Kept as a full mask, so volume_of can apply or drop the tremolo without a branch.
      op->am_mask = (v & 0x80) ? ~0u : 0;
      op->d1r = (v & 0x1F) ? 32 + ((v & 0x1F) << 1) : 0;
      set_rate(&op->eg_sh_d1r, &op->eg_sel_d1r, op->d1r, op->kc >> op->ks);
      break;
    case 0xC0: {  // DT2, D2R
      uint32_t olddt2 = op->dt2;
      op->dt2 = dt2_tab[v >> 6];
      if (op->dt2 != olddt2) calc_freq(chip, op);
      op->d2r = (v & 0x1F) ? 32 + ((v & 0x1F) << 1) : 0;
      set_rate(&op->eg_sh_d2r, &op->eg_sel_d2r, op->d2r, op->kc >> op->ks);
      break;
    }
    case 0xE0:  // D1L, RR
      op->d1l = d1l_tab[v >> 4];
      // The release rate has only four bits and runs from 34 to 94 in steps of 4. It has no zero
      // setting, so a released note does not land in the row for rate 0.
      op->rr = 34 + ((v & 0x0F) << 2);
      set_rate(&op->eg_sh_rr, &op->eg_sel_rr, op->rr, op->kc >> op->ks);
      break;
  }
}

void write_channel(ym2151_state* chip, int r, int v) {
  const int c = r & 7;
  // The first operator also stands for the channel: it holds the feedback shift and the LFO
  // sensitivities, and its kc and kc_i are compared on behalf of all four.
  ym2151_operator* op = &chip->oper[4 * c];
  switch (r & 0x18) {
    case 0x00:  // RL, FB, CONNECT
      // 0 means no feedback; settings 1-7 become shifts of 7-13, which op_calc_fb partly undoes.
      op->fb_shift = ((v >> 3) & 7) ? ((v >> 3) & 7) + 6 : 0;
      // Even entries are the left output (bit 6) and odd ones the right (bit 7). They are full
      // masks that ym2151_update ANDs with the sample.
      chip->pan[2 * c] = (v & 0x40) ? ~0u : 0;
      chip->pan[2 * c + 1] = (v & 0x80) ? ~0u : 0;
      chip->connect[c] = static_cast<uint8_t>(v & 7);
      set_connect(chip, c, v & 7);
      break;
    case 0x08: {  // key code
      uint32_t kc = static_cast<uint32_t>(v & 0x7F);
      // Key code 0x4A is octave 4, note code 10: 74 - 18 = 56 semitones, times 64 plus 768 gives
      // 4352. The OR keeps the fraction set by the other pitch register.
      if (kc != op->kc) {
        // Notes 3, 7, 11 and 15 are not used by the chip: 12 semitones an octave.
        uint32_t kc_i = ((kc - (kc >> 2)) * 64 + 768) | (op->kc_i & 63);
        for (int k = 0; k < 4; ++k) {
          ym2151_operator* o = op + k;
          o->kc = kc;
          o->kc_i = kc_i;
          // The detune depends on the key code, so it is looked up again before calc_freq uses it.
          o->dt1 = chip->dt1_freq[o->dt1_i + (kc >> 2)];
          calc_freq(chip, o);
        }
        ym2151_refresh_eg(op);
      }
      break;
    }
    case 0x10: {  // key fraction
      // The fraction counts 1/64 semitones and replaces the low six bits of kc_i. The key code
      // stays the same, so detune and envelope rates need no update.
      uint32_t kf = static_cast<uint32_t>(v) >> 2;
      if (kf != (op->kc_i & 63)) {
        for (int k = 0; k < 4; ++k) {
          ym2151_operator* o = op + k;
          o->kc_i = (o->kc_i & ~63u) | kf;
          calc_freq(chip, o);
        }
      }
      break;
    }
    case 0x18:  // PMS, AMS
      op->pms = (v >> 4) & 7;
      op->ams = v & 3;
      break;
  }
}

// ---------------------------------------------------------------------------
// Rendering
// ---------------------------------------------------------------------------

void ym2151_advance_eg() {
  ym2151_state* chip = cur_chip;
  chip->eg_timer += chip->eg_timer_add;
  // A loop, because at a low output rate one sample can span several envelope steps. With the
  // output at clock / 64 it runs once in three samples.
  while (chip->eg_timer >= chip->eg_timer_overflow) {
    chip->eg_timer -= chip->eg_timer_overflow;
    chip->eg_cnt++;
    const uint32_t cnt = chip->eg_cnt;
    ym2151_operator* op = chip->oper;
    for (int i = 0; i < 32; ++i, ++op) {
      // The second sample of a CSM request keys the M1 operators off again.
      if (chip->csm_req == 1 && (i & 3) == 0 && op->state != YM2151_EG_ATT) {
        key_off(op, 2);
        continue;
      }
      switch (op->state) {
        case YM2151_EG_ATT:
          // The phase moves only when the low eg_sh bits of the counter are zero; the three bits
          // above them choose the entry in the row. A shift of 2 therefore acts on every fourth
          // count, using (cnt >> 2) & 7.
          if (!(cnt & ((1u << op->eg_sh_ar) - 1))) {
            op->volume += (~op->volume * fm_eg_inc.v[op->eg_sel_ar + ((cnt >> op->eg_sh_ar) & 7)]) >> 4;
            if (op->volume <= 0) {
              op->volume = 0;
              op->state = YM2151_EG_DEC;
            }
          }
          break;
        case YM2151_EG_DEC:
          if (!(cnt & ((1u << op->eg_sh_d1r) - 1))) {
            op->volume += fm_eg_inc.v[op->eg_sel_d1r + ((cnt >> op->eg_sh_d1r) & 7)];
            // A level of 0 leaves decay on the first step taken. No limit is needed here, since
            // d1l is at most 992 and the sustain phase does the clamping.
            if (static_cast<uint32_t>(op->volume) >= op->d1l) op->state = YM2151_EG_SUS;
          }
          break;
        case YM2151_EG_SUS:
          if (!(cnt & ((1u << op->eg_sh_d2r) - 1))) {
            op->volume += fm_eg_inc.v[op->eg_sel_d2r + ((cnt >> op->eg_sh_d2r) & 7)];
            // Clamping keeps the level within 10 bits, and the off state then stops further steps
            // until the next key on.
            if (op->volume >= static_cast<int32_t>(kMaxAtt)) {
              op->volume = kMaxAtt;
              op->state = YM2151_EG_OFF;
            }
          }
          break;
        case YM2151_EG_REL:
          if (!(cnt & ((1u << op->eg_sh_rr) - 1))) {
            op->volume += fm_eg_inc.v[op->eg_sel_rr + ((cnt >> op->eg_sh_rr) & 7)];
            if (op->volume >= static_cast<int32_t>(kMaxAtt)) {
              op->volume = kMaxAtt;
              op->state = YM2151_EG_OFF;
            }
          }
          break;
        default:
          break;
      }
    }
  }
}

// Adds attenuations in the log domain and lets tl_tab turn the sum into a signed amplitude. An
// envelope of 64 moves the index by 512, which halves the output. The shift by 3 leaves bit 0
// clear, so the sign from sin_tab survives. The mask wraps the phase, also for negative
// modulation, and an index past the table yields silence.
inline int32_t op_calc(const ym2151_operator* op, uint32_t env, int32_t pm) {
  uint32_t t = (env << 3) + sin_tab[((op->phase >> YM2151_FREQ_SH) + (pm >> 1)) & (YM2151_SIN_LEN - 1)];
  return t < static_cast<uint32_t>(YM2151_TL_TAB_LEN) ? tl_tab[t] : 0;
}

inline int32_t op_calc_fb(const ym2151_operator* op, uint32_t env, int32_t pm) {
  // The feedback arrives already shifted up by fb_shift, so it is brought down by the same number
  // of bits as the phase.
  uint32_t t = (env << 3) + sin_tab[((op->phase >> YM2151_FREQ_SH) + (pm >> YM2151_FREQ_SH)) & (YM2151_SIN_LEN - 1)];
  return t < static_cast<uint32_t>(YM2151_TL_TAB_LEN) ? tl_tab[t] : 0;
}

// Total level, envelope and tremolo are all attenuations, so they add. The sum may exceed 1023,
// and callers have to allow for that.
inline uint32_t volume_of(const ym2151_operator* op, uint32_t am) {
  return op->tl + static_cast<uint32_t>(op->volume) + (am & op->am_mask);
}

// M1, M2 and C1 of channel `c`; returns the AM offset for C2.
inline uint32_t chan_calc_m1_m2_c1(ym2151_state* chip, int c) {
  ym2151_operator* op = &chip->oper[4 * c];
  // These slots belong to the chip and are reused by each channel in turn, so leftovers from the
  // previous channel must be cleared before the delayed value is put in.
  chip->m2 = chip->c1 = chip->c2 = chip->mem = 0;
  *op->mem_connect = op->mem_value;  // one-sample delayed output

  // Sensitivity 1 passes the tremolo unchanged, 2 doubles it and 3 makes it four times as deep.
  const uint32_t am = op->ams ? chip->lfa << (op->ams - 1) : 0;

  uint32_t env = volume_of(op, am);
  {
    // The sum of M1's last two outputs feeds back into it. It has to be read before the two values
    // are shifted along.
    int32_t out = op->fb_out_prev + op->fb_out_curr;
    op->fb_out_prev = op->fb_out_curr;
    // M1 sends out the value computed on the previous sample. It is assigned, not added; that is
    // correct only because in no algorithm does mem_connect name a slot that M1 also writes.
    if (!op->connect) chip->mem = chip->c1 = chip->c2 = op->fb_out_prev;  // algorithm 5
    else *op->connect = op->fb_out_prev;
    // Clearing first makes a quiet M1 send silence, and feed back silence, from the next sample
    // on.
    op->fb_out_curr = 0;
    if (env < YM2151_ENV_QUIET) {
      int32_t mod = op->fb_shift ? out << op->fb_shift : 0;
      op->fb_out_curr = op_calc_fb(op, env, mod);
    }
  }
  env = volume_of(op + 1, am);  // M2
  // M2 reads m2 before C1 has run, so what it sees there is the delayed value, not this sample's
  // C1.
  if (env < YM2151_ENV_QUIET) *op[1].connect += op_calc(op + 1, env, chip->m2);
  env = volume_of(op + 2, am);  // C1
  if (env < YM2151_ENV_QUIET) *op[2].connect += op_calc(op + 2, env, chip->c1);
  return am;
}

void ym2151_chan_calc(int c) {
  ym2151_state* chip = cur_chip;
  const uint32_t am = chan_calc_m1_m2_c1(chip, c);
  ym2151_operator* op = &chip->oper[4 * c];
  uint32_t env = volume_of(op + 3, am);  // C2
  if (env < YM2151_ENV_QUIET) chip->chanout[c] += op_calc(op + 3, env, chip->c2);
  // Saved last, once M1 and C1 have had their chance to write mem, for delivery on the next
  // sample.
  op->mem_value = chip->mem;
}

// Channel 8: with noise enabled, C2 plays the noise generator at its envelope.
void ym2151_chan7_calc() {
  ym2151_state* chip = cur_chip;
  const uint32_t am = chan_calc_m1_m2_c1(chip, 7);
  ym2151_operator* op = &chip->oper[4 * 7];
  uint32_t env = volume_of(op + 3, am);
  if (chip->noise & 0x80) {
    // The XOR turns attenuation into a linear level: 0 gives 2046 and 1022 gives 2. It is valid
    // only within 10 bits, hence the test for larger sums first. Bit 16 of the shift register
    // chooses the sign.
    int32_t noiseout = env < kMaxAtt ? static_cast<int32_t>((env ^ 0x3FF) * 2) : 0;
    chip->chanout[7] += (chip->noise_rng & 0x10000) ? noiseout : -noiseout;
  } else if (env < YM2151_ENV_QUIET) {
    chip->chanout[7] += op_calc(op + 3, env, chip->c2);
  }
  op->mem_value = chip->mem;
}

void advance_lfo(ym2151_state* chip) {
  if (chip->test & 2) {
    chip->lfo_phase = 0;
  } else {
    chip->lfo_timer += chip->lfo_timer_add;
    if (chip->lfo_timer >= chip->lfo_overflow) {
      chip->lfo_timer -= chip->lfo_overflow;
      chip->lfo_counter += chip->lfo_counter_add;
      // The counter has four fraction bits. With 24 added each time, the phase moves by 1, 2, 1, 2
      // and so on, and the remainder is kept below.
      chip->lfo_phase = (chip->lfo_phase + (chip->lfo_counter >> 4)) & 255;
      chip->lfo_counter &= 15;
    }
  }
  const int32_t i = static_cast<int32_t>(chip->lfo_phase);
  // a is an attenuation from 0 to 255 for the tremolo; p is a signed pitch offset from -128 to
  // 128.
  int32_t a, p;
  switch (chip->lfo_wsel) {
    case 0:  // saw
      a = 255 - i;
      p = i < 128 ? i : i - 255;
      break;
    case 1:  // square
      if (i < 128) { a = 255; p = 128; }
      else { a = 0; p = -128; }
      break;
    case 2:  // triangle
      a = i < 128 ? 255 - 2 * i : 2 * i - 256;
      if (i < 64) p = 2 * i;
      else if (i < 128) p = 255 - 2 * i;
      else if (i < 192) p = 256 - 2 * i;
      else p = 2 * i - 511;
      break;
    default:  // noise
      a = lfo_noise_waveform[i];
      p = a - 128;
      break;
  }
  // Depth 127 scales these to at most 253 and 127. The bound on lfp is what keeps the lookup in
  // advance_phase inside freq.
  chip->lfa = static_cast<uint32_t>(a * chip->amd / 128);
  chip->lfp = p * chip->pmd / 128;
}

void advance_noise(ym2151_state* chip) {
  chip->noise_p += chip->noise_f;
  // The whole part is the number of shifts due on this sample, possibly none or several; the
  // fraction carries over.
  uint32_t k = chip->noise_p >> 16;
  chip->noise_p &= 0xFFFF;
  while (k--) {
    uint32_t rng = chip->noise_rng;
    // The new top bit is the inverted XOR of bits 0 and 3. The inversion lets the register start
    // from the 0 set at reset: its first step gives 0x10000.
    chip->noise_rng = ((((rng ^ (rng >> 3)) & 1) ^ 1) << 16) | (rng >> 1);
  }
}

void advance_phase(ym2151_state* chip) {
  for (int c = 0; c < 8; ++c) {
    ym2151_operator* op = &chip->oper[4 * c];
    int32_t m = 0;
    // Sensitivities 1-5 shift the offset right by 5 to 1, and 6 and 7 shift it left by 1 and 2. An
    // lfp of 127 gives 3 steps at setting 1 and 508, almost eight semitones, at setting 7.
    if (op->pms) m = op->pms < 6 ? chip->lfp >> (6 - op->pms) : chip->lfp << (op->pms - 5);
    if (m) {
      const uint32_t base = op->kc_i + static_cast<uint32_t>(m);
      for (int k = 0; k < 4; ++k) {
        ym2151_operator* o = op + k;
        // The same formula as calc_freq with the index moved by the LFO, so a change to one has to
        // be made in the other. The cached freq is not touched and serves again once the offset
        // returns to 0.
        o->phase += ((chip->freq[base + o->dt2] + o->dt1) * o->mul) >> 1;
      }
    } else {
      for (int k = 0; k < 4; ++k) op[k].phase += op[k].freq;
    }
  }
}

// Runs after the sample has been computed, so LFO, noise and phase values set here are first heard
// on the next one.
void ym2151_advance() {
  ym2151_state* chip = cur_chip;
  advance_lfo(chip);
  advance_noise(chip);
  advance_phase(chip);
  // Keying on after advance_phase lets the restarted operators begin the next sample at phase 0.
  // Only the first operator of each channel is keyed, under source bit 1, which register 0x08 does
  // not clear.
  if (chip->csm_req == 2) {
    for (int c = 0; c < 8; ++c) key_on(&chip->oper[4 * c], 2);
  }
  if (chip->csm_req) chip->csm_req--;
}

}  // namespace

// ---------------------------------------------------------------------------
// Entry points
// ---------------------------------------------------------------------------

ym2151_state* ym2151_init(uint32_t clock, uint32_t rate) {
  if (rate == 0) rate = 44100;
  // A clock of 0 is refused because the tables and timer periods divide by it. The caller must
  // also expect nullptr when memory runs out.
  if (clock == 0) return nullptr;
  auto* chip = static_cast<ym2151_state*>(std::calloc(1, sizeof(ym2151_state)));
  if (!chip) return nullptr;
  ym2151_init_tables();
  chip->clock = clock;
  chip->sample_rate = rate;
  // Must come before the reset, whose register writes read freq, dt1_freq and noise_tab.
  ym2151_init_chip_tables(chip);
  // One envelope step lasts three of the chip's own samples; eg_timer_add below is the number of
  // those per output sample.
  chip->eg_timer_overflow = 3 * (1u << YM2151_EG_SH);
  chip->lfo_timer_add = static_cast<uint32_t>((clock / 64.0) * (1 << YM2151_LFO_SH) / rate);
  chip->eg_timer_add = static_cast<uint32_t>((clock / 64.0) * (1 << YM2151_EG_SH) / rate);
  ym2151_reset_chip(chip);
  return chip;
}

// Returns the sound state to power-on values but keeps the clock, the sample rate and the tables
// built from them.
void ym2151_reset_chip(ym2151_state* chip) {
  for (ym2151_operator& op : chip->oper) {
    op = ym2151_operator{};
    op.volume = kMaxAtt;
    // The index for key code 0. It has to be set here, as write_channel skips a key code equal to
    // the stored one and would leave it at 0.
    op.kc_i = 768;
  }
  chip->eg_cnt = chip->eg_timer = 0;
  chip->lfo_timer = chip->lfo_counter = chip->lfo_phase = 0;
  chip->lfo_wsel = 0;
  chip->pmd = 0;
  chip->amd = 0;
  chip->lfa = 0;
  chip->lfp = 0;
  chip->test = 0;
  chip->irq_enable = 0;
  chip->csm_req = 0;
  chip->tim_a = chip->tim_b = 0;
  chip->tim_a_val = chip->tim_b_val = 0;
  chip->timer_a_index = chip->timer_b_index = 0;
  chip->timer_a_index_old = chip->timer_b_index_old = 0;
  chip->noise = chip->noise_rng = chip->noise_p = 0;
  chip->noise_f = chip->noise_tab[0];
  chip->status = 0;

  ym2151_write_reg(chip, 0x1B, 0);
  // Gives lfo_overflow and lfo_counter_add their starting values.
  ym2151_write_reg(chip, 0x18, 0);
  // Writing the zeros is more than clearing: it sets the connect and mem_connect pointers, which
  // the cleared operators lack and rendering dereferences, and fills in the envelope rows and
  // cached frequencies.
  for (int r = 0x20; r < 0x100; ++r) ym2151_write_reg(chip, r, 0);
  // Muting does not survive a reset, so a host that wants it must set the mask again.
  chip->mute_mask = 0;
}

void ym2151_write_reg(ym2151_state* chip, int r, int v) {
  r &= 0xFF;
  v &= 0xFF;
  // The key handlers take the chip from cur_chip, which is one pointer shared by all chips, so it
  // is set before anything is dispatched.
  cur_chip = chip;
  if (r >= 0x40) {
    write_operator(chip, r, v);
    return;
  }
  if (r >= 0x20) {
    write_channel(chip, r, v);
    return;
  }
  switch (r) {
    case 0x01:  // test; bit 1 holds the LFO at phase 0
      chip->test = static_cast<uint8_t>(v);
      if (v & 2) chip->lfo_phase = 0;
      break;
    case 0x08:
      ym2151_key_on_off(v);
      break;
    case 0x0F:  // noise enable, noise frequency
      chip->noise = static_cast<uint32_t>(v);
      chip->noise_f = chip->noise_tab[v & 0x1F];
      break;
    case 0x10:  // timer A high 8 bits
      // The 10-bit value is assembled from two registers, each keeping the other's bits: 0xFA here
      // with 0 in 0x11 gives 1000. A running timer picks up the change at its next reload.
      chip->timer_a_index = (chip->timer_a_index & 0x003) | (static_cast<uint32_t>(v) << 2);
      break;
    case 0x11:  // timer A low 2 bits
      chip->timer_a_index = (chip->timer_a_index & 0x3FC) | (v & 3);
      break;
    case 0x12:
      chip->timer_b_index = static_cast<uint32_t>(v);
      break;
    case 0x14:  // CSM, flag reset, IRQ enable, load
      chip->irq_enable = static_cast<uint32_t>(v);
      if (v & 0x10) chip->status &= ~1u;
      if (v & 0x20) chip->status &= ~2u;
      if (v & 0x02) {
        // Only a change from stopped to running loads the counter. Writing the load bit again, for
        // instance while resetting a flag, does not disturb a running timer.
        if (!chip->tim_b) {
          chip->tim_b = 1;
          chip->tim_b_val = static_cast<int32_t>(chip->tim_b_tab[chip->timer_b_index]);
        }
      } else {
        chip->tim_b = 0;
      }
      if (v & 0x01) {
        if (!chip->tim_a) {
          chip->tim_a = 1;
          chip->tim_a_val = static_cast<int32_t>(chip->tim_a_tab[chip->timer_a_index]);
        }
      } else {
        chip->tim_a = 0;
      }
      break;
    case 0x18:  // LFO frequency
      // The high nibble halves the time per LFO step with each increment: 0 waits 262144 chip
      // samples, 15 only 8.
      chip->lfo_overflow = (1u << (18 - (v >> 4))) * (1u << YM2151_LFO_SH);
      chip->lfo_counter_add = 0x10 + (v & 0x0F);
      chip->lfo_timer = 0;
      break;
    case 0x19:  // PMD (bit 7 set) or AMD
      // One register address serves both depths, and bit 7 tells which of them is written.
      if (v & 0x80) chip->pmd = static_cast<int8_t>(v & 0x7F);
      else chip->amd = static_cast<uint8_t>(v & 0x7F);
      break;
    case 0x1B:  // CT2, CT1, LFO waveform
      chip->ct = static_cast<uint8_t>(v >> 6);
      chip->lfo_wsel = static_cast<uint8_t>(v & 3);
      break;
    default:
      break;
  }
}

void ym2151_update(ym2151_state* chip, int32_t** outputs, int count) {
  if (count <= 0) return;
  cur_chip = chip;
  int32_t* left = outputs[0];
  int32_t* right = outputs[1];

  if (chip->tim_b) {
    // Counted once per call: a call longer than the period expires it once.
    int64_t left_time = static_cast<int64_t>(chip->tim_b_val) - (static_cast<int64_t>(count) << YM2151_TIMER_SH);
    // The sum is done in 64 bits because a large count shifted to fixed point would overflow 32.
    // After expiry one period is added, and the clamp keeps the result within the counter.
    if (left_time <= 0) {
      left_time += chip->tim_b_tab[chip->timer_b_index];
      if (left_time < INT32_MIN) left_time = INT32_MIN;
      // The flag is raised only if its enable bit is set at the moment of expiry; the timer
      // reloads either way.
      if (chip->irq_enable & 0x08) chip->status |= 2;
    }
    chip->tim_b_val = static_cast<int32_t>(left_time);
  }

  for (int i = 0; i < count; ++i) {
    ym2151_advance_eg();
    // Operators add into chanout, so it has to start each sample at 0.
    for (int c = 0; c < 8; ++c) chip->chanout[c] = 0;
    for (int c = 0; c < 7; ++c) ym2151_chan_calc(c);
    ym2151_chan7_calc();

    int32_t l = 0, r = 0;
    for (int c = 0; c < 8; ++c) {
      // A muted channel is still computed and only left out of the mix, so its notes and envelopes
      // go on and it returns in the right place.
      if (chip->mute_mask & (1 << c)) continue;
      l += static_cast<int32_t>(static_cast<uint32_t>(chip->chanout[c]) & chip->pan[2 * c]);
      r += static_cast<int32_t>(static_cast<uint32_t>(chip->chanout[c]) & chip->pan[2 * c + 1]);
    }
    left[i] = l;
    right[i] = r;

    if (chip->tim_a) {
      // Counted per sample, unlike timer B, because in CSM mode its expiry keys operators on and
      // the position within the buffer matters.
      chip->tim_a_val -= 1 << YM2151_TIMER_SH;
      if (chip->tim_a_val <= 0) {
        // Adding the period instead of assigning it carries the overshoot over, which keeps the
        // average rate exact.
        chip->tim_a_val += static_cast<int32_t>(chip->tim_a_tab[chip->timer_a_index]);
        if (chip->irq_enable & 0x04) chip->status |= 1;
        // The call to ym2151_advance below sees the request in the same sample.
        if (chip->irq_enable & 0x80) chip->csm_req = 2;
      }
    }
    ym2151_advance();
  }
}

// Bit c silences channel c in both outputs.
void ym2151_set_mute_mask(ym2151_state* chip, int32_t mask) { chip->mute_mask = mask; }

// Reading leaves the flags as they are; they are cleared by bits 4 and 5 of register 0x14 or by a
// reset.
uint32_t ym2151_status(const ym2151_state* chip) { return chip->status; }

uint8_t ym2151_ct_bits(const ym2151_state* chip) { return chip->ct; }

// Seconds, taken from the register value and not from the running counter. Index 1000 at 4 MHz
// gives 1536 clocks, or 384 microseconds.
double ym2151_timer_a_period(const ym2151_state* chip) {
  return 64.0 * (1024 - chip->timer_a_index) / chip->clock;
}

double ym2151_timer_b_period(const ym2151_state* chip) {
  return 1024.0 * (256 - chip->timer_b_index) / chip->clock;
}
