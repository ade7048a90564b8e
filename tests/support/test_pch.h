// What nearly every test program includes, compiled once for all of them:
// GoogleTest, the standard library and SDL (which most tests reach through
// the sound task and the screen).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <SDL.h>
#include <unistd.h>

#include "tests/support/test_paths.h"
