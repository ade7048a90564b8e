// Where a chip whose engine follows the play speed reads it on each Render:
// (mode, factor) as the sound task's speed gives them. The driver that makes
// the chip hands it one; a chip without one plays at normal speed ({0, 1}).
#pragma once

#include <functional>
#include <utility>

using ssSpeedSource = std::function<std::pair<int, int>()>;
