#pragma once

#include <QString>

// Quilmet's windows as a group, all on the one library of the process.

// Opens one more window; the first one creates the library and starts its load.
void openNewWindow();
// Closes every top-level window of the application, dialogs included.
void closeAllWindows();
// Serves the messages of later starts: "CREATE_WINDOW" opens a window.
void handleMessage(const QString &message);
