// Starts Allegro on a system driver of the data-file layer's own: sound, timer and datafiles,
// without a display, an X connection or input polling.
#pragma once

// install_allegro on the media system; 0 on success, -1 when it could not start.
int DfInstallMediaSystem();

// Whether Allegro runs on the media system (false after a fallback or before the start).
bool DfIsMediaSystemRunning();
