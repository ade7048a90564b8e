/*
 * Checks the records that the sound cores share: memory blocks and stream registrations kept per
 * chip type, region slots, and the cell through which a core hands out functions and text. A
 * fixture test that allocates or registers first starts a context and then selects a type with
 * chip_set_index; the allocations and registrations after that are filed under the selected type.
 * These records outlive a single test, so the fixture empties them both before and after the body.
 * The protocol test at the end works on a local cell and needs no fixture.
 */
#include "classic/sound/sound_core.h"

#include <gtest/gtest.h>

#include "core/sound_task.h"

namespace {

// Stand as stream parameters: the tests compare their addresses and do not use their values.
int dummy_a, dummy_b, dummy_c;
void update_a(void*, int, int32_t**, int) {}
void update_b(void*, int, int32_t**, int) {}

class SoundCoreLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    ssSoundTask::GetInstance().GetSettings().sampling_rate = 48000;
    ReleaseAll();
  }
  // Blocks a test leaves recorded are freed here, not by the next test.
  void TearDown() override { ReleaseAll(); }
  static void ReleaseAll() {
    // With a null token this frees the blocks but matches no registered stream, so the second loop
    // unregisters the streams, handing each slot its own token.
    for (int t = 0; t < CHIP_TYPE_COUNT; ++t) chip_mem_release_all(t, nullptr);
    for (int t = 0; t < CHIP_TYPE_COUNT; ++t)
      for (int s = 0; s < CHIP_STREAM_SLOTS; ++s) chip_stream_unregister(t, chip_token(t, s));
  }
};

TEST_F(SoundCoreLayer, StartContextTakesTheOutputRateAndAFrameOfOneSixtieth) {
  const chip_context* ctx = chip_start_context(48000);
  EXPECT_EQ(ctx->sample_rate, 48000);
  EXPECT_FLOAT_EQ(*ctx->frame_period, 1.0f / 60.0f);
}

TEST_F(SoundCoreLayer, ReleaseOfOneTypeLeavesOtherTypesIntact) {
  chip_start_context(48000);
  chip_set_index(CHIP_TYPE_AY8910);
  chip_mem_alloc(16);
  chip_mem_alloc(16);
  chip_stream_register(0, 1, 48000, &dummy_a, update_a);
  chip_stream_register(0, 1, 48000, &dummy_b, update_b);
  chip_set_index(CHIP_TYPE_SCSP);
  chip_mem_alloc(32);
  chip_stream_register(0, 2, 44100, &dummy_c, update_a);

  // Both blocks of the type go, whichever stream they were allocated for, while the streams are
  // matched against the token.
  chip_mem_release_all(CHIP_TYPE_AY8910, &dummy_a);
  EXPECT_EQ(chip_mem_block_count(CHIP_TYPE_AY8910), 0u);
  EXPECT_EQ(chip_token(CHIP_TYPE_AY8910, 0), nullptr);
  // Only the slot whose parameter is the token is cleared.
  EXPECT_EQ(chip_token(CHIP_TYPE_AY8910, 1), &dummy_b);
  EXPECT_EQ(chip_stream_callback(CHIP_TYPE_AY8910, 1), update_b);
  EXPECT_EQ(chip_mem_block_count(CHIP_TYPE_SCSP), 1u);
  EXPECT_EQ(chip_token(CHIP_TYPE_SCSP, 0), &dummy_c);
}

TEST_F(SoundCoreLayer, NextStartContextAfterAReleaseEmptiesAllLists) {
  chip_start_context(48000);
  chip_set_index(CHIP_TYPE_SCSP);
  void* kept = chip_mem_alloc(8);
  chip_set_index(CHIP_TYPE_AY8910);
  chip_mem_alloc(8);
  chip_mem_release_all(CHIP_TYPE_AY8910, nullptr);
  EXPECT_EQ(chip_mem_block_count(CHIP_TYPE_SCSP), 1u);
  chip_start_context(48000);
  // The record is dropped (the block itself is not freed by the layer).
  EXPECT_EQ(chip_mem_block_count(CHIP_TYPE_SCSP), 0u);
  // Once the record is gone ReleaseAll can no longer find this block, so the test has to free it.
  sound_core_free(kept);
}

TEST_F(SoundCoreLayer, FullStreamTableDropsFurtherRegistrations) {
  chip_start_context(48000);
  chip_set_index(CHIP_TYPE_YMZ280B);
  int params[CHIP_STREAM_SLOTS + 1];
  for (int i = 0; i < CHIP_STREAM_SLOTS; ++i)
    EXPECT_EQ(chip_stream_register(0, 1, 1, &params[i], update_a), nullptr);
  // The result is null for accepted and dropped registrations alike, so the drop shows only in the
  // table: the slots still hold update_a and their own parameters.
  EXPECT_EQ(chip_stream_register(0, 1, 1, &params[CHIP_STREAM_SLOTS], update_b), nullptr);
  for (int i = 0; i < CHIP_STREAM_SLOTS; ++i) {
    EXPECT_EQ(chip_token(CHIP_TYPE_YMZ280B, i), &params[i]);
    EXPECT_EQ(chip_stream_callback(CHIP_TYPE_YMZ280B, i), update_a);
  }
  EXPECT_EQ(chip_token(CHIP_TYPE_YMZ280B, CHIP_STREAM_SLOTS), nullptr);  // out of range
  EXPECT_EQ(chip_token(-1, 0), nullptr);
}

TEST_F(SoundCoreLayer, RegionSlotsHoldBaseAndSize) {
  static const uint8_t rom[4] = {1, 2, 3, 4};
  chip_region_set(2, rom, sizeof(rom));
  EXPECT_EQ(chip_region_base(2), rom);
  EXPECT_EQ(chip_region_size(2), 4u);
  // Replaces the pointer alone; the size stays at the 4 given before.
  chip_region_set_base(2, rom + 1);
  EXPECT_EQ(chip_region_base(2), rom + 1);
  EXPECT_EQ(chip_region_size(2), 4u);
  EXPECT_EQ(chip_region_base(4), nullptr);
  EXPECT_EQ(chip_region_size(-1), 0u);
}

// A minimal info entry in the style the cores use.
void* start_fn(int, uint32_t, const void*) { return &dummy_a; }
void test_info(void*, uint32_t code, sound_info_value* out) {
  switch (code) {
    case SOUND_INFO_SET_INFO: sound_info_put_fn(out, sound_set_info_noop); break;
    case SOUND_INFO_START: sound_info_put_fn(out, start_fn); break;
    case SOUND_INFO_NAME: sound_info_put_text(out, "TEST"); break;
    // An unknown code leaves the cell untouched, so a caller must clear it first to recognise the
    // missing answer.
    default: break;
  }
}

TEST(SoundInfoProtocol, CellReceivesFunctionOrTextAndStaysNullOtherwise) {
  sound_info_value v{};
  test_info(nullptr, SOUND_INFO_START, &v);
  auto start = sound_info_get_fn<sound_start_fn>(v);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start(0, 1000, nullptr), &dummy_a);
  // Function, text and raw value are read from the same cell, so it is cleared between requests to
  // keep an old answer from passing as a new one.
  v = {};
  test_info(nullptr, SOUND_INFO_NAME, &v);
  EXPECT_STREQ(v.text, "TEST");
  v = {};
  test_info(nullptr, 0x12345, &v);
  EXPECT_EQ(v.raw, 0u);
}

}  // namespace
