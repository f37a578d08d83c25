// Opening a document with the desktop's default application.
#pragma once

// Starts the opener (xdg-open) on the document's absolute path, as one argument and without a
// shell, and does not wait for it. False, with a warning, when the file does not exist or the
// opener cannot be started.
bool PlatOpenDocument(const char* path);
// The program started in place of xdg-open; null restores it.
void PlatSetDocumentOpener(const char* program);
