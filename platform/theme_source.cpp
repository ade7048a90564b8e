#include "platform/theme_source.h"

namespace plat {

namespace {

// No desktop here offers the theme services: every answer is "not there".
ThemeSource g_system;
ThemeSource* g_source = &g_system;

}  // namespace

ThemeSource& theme_source() { return *g_source; }
void set_theme_source(ThemeSource* source) { g_source = source ? source : &g_system; }

}  // namespace plat
