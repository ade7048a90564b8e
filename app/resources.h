// Identifiers and texts of the player's menu, accelerators and strings.
#pragma once

namespace app {

// Commands.
inline constexpr int kCmdExit = 57665;
inline constexpr int kCmdAbout = 57664;
inline constexpr int kCmdFullScreen = 33000;
inline constexpr int kCmdReloadTitles = 33001;
inline constexpr int kCmdWavOutput = 33002;
inline constexpr int kCmdSelectSkin = 33003;
inline constexpr int kCmdScreen1x = 32773;
inline constexpr int kCmdScreen2x = 32775;

// Strings 128 and 57344: the application title.
inline constexpr const char* kAppTitle = "mirl... - music of the machines, on their own sound hardware";
inline constexpr const char* kAppName = "mirl";
inline constexpr const char* kVersion = "v0.10";
inline constexpr const char* kAboutLine = "Sound CPUs, sound chips and mixing rebuilt in software.";
inline constexpr const char* kAboutLink = "https://mirl.example.org/";

// Status texts of the commands (strings 33000 to 33003).
inline constexpr const char* kStatusFullScreen = "FullScreen mode\nFullScreen mode";
inline constexpr const char* kStatusReload = "Reload Title File\nReload Title File";
inline constexpr const char* kStatusWav = "WAVE Output\nWAVE Output";
inline constexpr const char* kStatusSkin = "Select style\nSelect style";

// The client area of the 1x and 2x layouts.
inline constexpr int kClientWidth = 800;
inline constexpr int kClientHeight = 600;

}  // namespace app
