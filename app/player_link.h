// The frame's calls into the rest of the player, kept in one place so that
// each points at whatever part exists: the sound task, the title catalogue,
// the WAV recorder, the screen and the driver list export.
#pragma once

#include <string>

struct ssSettings;
namespace plat {
class Window;
}

class ssFrameScreen;

namespace app {


// Gets (creating on first use) the sound task, which loads the settings.
void link_create_sound_task();
// The settings the sound task loaded.
ssSettings& link_settings();
// Initialises the sound task with the main window; false after a failure
// box has been shown.
bool link_init_sound_task(plat::Window* window);
// Destroys the sound task (stops its threads, releases the output). The WAV
// recording and the S98 logs are closed first, before anything that waits.
void link_destroy_sound_task();
// At an exit that cannot wait for the normal one (a termination signal while
// a box is up or a thread does not return): closes the WAV recording and the
// S98 logs whole, keeping the sound thread out meanwhile if it lets go in
// time, and joins a title reload that has ended. Nothing when the task is
// being destroyed (that closed them first). Any thread.
void link_close_recordings_for_exit();
// The player is quitting: a title reload under way stops at its next check.
void link_cancel_title_reload();
// True while a command client is attached to the block this player serves, or
// the exit stops the command server (which says so and waits until the client
// lets go or dies, 5 s at most, then for its command thread, each wait
// bounded): the exit's wait for it is kept however long the exit takes to get
// there. Any thread.
bool link_waiting_for_command_client();
// The screen of the sound task; null while there is none.
ssFrameScreen* link_screen();
// Title reload (forced or not) on a thread of its own.
void link_reload_titles(bool forced);
// True once the first title reload has ended (its root is on its way to the
// selector).
bool link_titles_shown();
// WAV output switch.
void link_toggle_wav_output();
bool link_wav_output_on();
// Registers every driver family of the program (once, before start-up).
void link_register_drivers();
// Writes the driver list ("drivers.xml") to path; false when it cannot.
bool link_write_driver_list(const std::string& path);

}  // namespace app
