// The editor's start: the splash window, the title and the long-lived
// windows, in the order the program block makes them.
#pragma once

#include "platform/ui/Forms.h"

// Shows the splash window, sets the title, creates the main window, the
// preview and the modal dialogs into their globals, and frees the splash.
void CreateEditorWindows(TApplication& application);
