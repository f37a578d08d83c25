// Starts Allegro on a system driver of the data-file layer's own: sound, timer and datafiles,
// without a display, an X connection or input polling.
#pragma once

// install_allegro on the media system; 0 on success, -1 when it could not start.
int DfInstallMediaSystem();

// install_allegro on Allegro's own none driver (no timer, no sound); 0 on success.
int DfInstallNoneSystem();

// Whether Allegro runs on the media system (false after a fallback or before the start).
bool DfIsMediaSystemRunning();
