// The process-wide set-up of the client tests: the log, settings and saves go to a scratch
// folder made before the first singleton exists; a main window with an OpenGL context is made
// on first request and kept for the rest of the process.
#pragma once

#include <string>
#include <vector>

// The scratch folder (XDG_DATA_HOME and XDG_CONFIG_HOME point into it).
const std::string& ClientTestFolder();
// Makes the shared OpenGL context current; false without a display.
bool ClientTestContext();
// The window's pixels (1024 by 768) as the drawing space, top left first, with textures on.
void ClientTestDrawInPixels();
// The lines of log.txt so far; with child, those of the last death test's child.
std::vector<std::string> ClientTestLog(bool child = false);
// How often line appears in log.txt.
int ClientTestLogCount(const std::string& line);
