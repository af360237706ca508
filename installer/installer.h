// The installer's whole run: its window and banner, the two install folders, the four groups of
// files, the start-up file lines and the final wait for Enter.
#pragma once

#include "installer/install_state.h"

namespace installer {

inline constexpr const char* kInstallTitle = "Veltrane & Graventa install";

void create_install_window(install_state& state);

// Runs the installation from the current folder. Returns early, without the final wait, when
// the user answers the stop question with y or Y.
void run_installer(install_state& state);

// Ends a run that did not install everything non-zero, naming the groups not installed and the
// start-up file not written (the window has shown why); nothing after a complete run.
void stop_when_incomplete(const install_state& state);

}  // namespace installer
