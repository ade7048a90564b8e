// Start and stop of the player's screen: made after the sound task has
// started, handed to the task and its hooks, and to the main frame as its
// screen port.
#pragma once

#include <string>

#include "ui/frame_screen.h"

class ssSoundTask;
class ssScreen;
namespace plat {
class Window;
}

// Creates the screen on the window; null after "device initialization
// failed." when it cannot start. A relative skin folder that is not found
// from the current directory is looked up beside the program; a skin whose
// images do not load is replaced by the default skin with a warning (in the
// message log and a "mirl:WARNING" box naming the file).
ssFrameScreen* ssStartScreen(plat::Window* window, ssSoundTask& task);
// Starts looking up the screen's text faces, so that they are found by the
// time the screen starts (start-up calls it before it makes the window).
void ssPrefetchScreenFaces(ssSoundTask& task);
// Unhooks and deletes the screen (before the sound task goes).
void ssStopScreen();
ssFrameScreen* ssCurrentScreenPort();
ssScreen* ssCurrentScreen();
// The text of the title-list warning box: the reader's problems and, when
// the title list (title_file, looked for from the current directory) does
// not exist, its full path on a line of its own.
std::string ssTitleListWarningText(const std::string& errors, const std::string& title_file);
// The default skin beside the program ("<program dir>/skin/default"), which
// start-up falls back to when the chosen skin's images do not load.
std::string ssDefaultSkinDir();
// The folder a skin setting names, as the player finds it.
std::string ssResolveSkinDir(const std::string& dir);
