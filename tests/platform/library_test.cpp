/*
 * Checks the shared library loader against the C math library and a small plug-in built for the
 * tests: how names are resolved, what a failed load or lookup gives, and which addresses count as
 * part of a loaded image. The build must define MIRL_TEST_PLUGIN_DIR as the plug-in's folder.
 */
#include "platform/library.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

TEST(Library, MissingLibraryOrSymbolGivesNull) {
  plat::Library missing("no_such_library_mirl.dll");
  EXPECT_FALSE(missing.loaded());
  EXPECT_EQ(missing.symbol("Version"), nullptr);

  plat::Library libm("libm.so.6");
  ASSERT_TRUE(libm.loaded());
  EXPECT_NE(libm.symbol("cos"), nullptr);
  EXPECT_EQ(libm.symbol("no_such_symbol_mirl"), nullptr);
  libm.free();
  EXPECT_FALSE(libm.loaded());
  EXPECT_EQ(libm.symbol("cos"), nullptr);
}

TEST(Library, WindowsStyleNameFindsTheSharedObject) {
  // The test plug-in is built as libmirltestplug.so beside the test.
  for (const char* name : {"MirlTestPlug.dll", "mirltestplug.DLL"}) {
    plat::Library lib(std::string(MIRL_TEST_PLUGIN_DIR) + "/" + name);
    ASSERT_TRUE(lib.loaded()) << name;
    auto version = lib.function<int (*)()>("Version");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version(), 20140608);
  }
}

}  // namespace

namespace {

TEST(Library, BareNameIsFoundInTheCurrentDirectory) {
  // Run from the plug-in's folder, the bare Windows-style name loads.
  std::string old = std::filesystem::current_path().string();
  // The working directory belongs to the whole process, so it is put back before the assertion,
  // which could leave the test early.
  std::filesystem::current_path(MIRL_TEST_PLUGIN_DIR);
  plat::Library lib("MIRLTESTPLUG.dll");
  std::filesystem::current_path(old);
  ASSERT_TRUE(lib.loaded());
  EXPECT_NE(lib.symbol("Version"), nullptr);
}

}  // namespace

namespace {

int not_in_the_plugin = 0;

TEST(Library, ContainsOnlyAddressesOfItsOwnImage) {
  plat::Library lib(std::string(MIRL_TEST_PLUGIN_DIR) + "/libmirltestplug.so");
  ASSERT_TRUE(lib.loaded());
  EXPECT_TRUE(lib.contains(lib.symbol("Version")));
  EXPECT_FALSE(lib.contains(&not_in_the_plugin));
  EXPECT_FALSE(lib.contains(reinterpret_cast<const void*>(&std::abort)));
  EXPECT_FALSE(lib.contains(nullptr));
  // Taken before free(), because symbol() gives null afterwards; the same address must stop
  // counting once the library is let go.
  const void* inside = lib.symbol("Version");
  lib.free();
  EXPECT_FALSE(lib.contains(inside));
}

}  // namespace
