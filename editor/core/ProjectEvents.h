// One notification that the main window's commands send after every change of
// the project: opened, created, closed or replaced, frames added, deleted,
// moved or rewritten, extensions or colour tables edited. Windows that show
// the project (the global palette, the extension explorer, the import wizard)
// listen and look the project up afresh, so that none keeps a pointer into a
// frame, table or extension that a command has freed.
#pragma once

#include <functional>

using TProjectListener = std::function<void()>;

// Adds a listener; the answer names it for RemoveProjectListener.
int AddProjectListener(TProjectListener listener);
void RemoveProjectListener(int id);

// Tells every listener, in the order they were added, that the project changed.
// A listener may add or remove listeners while it runs.
void ProjectChanged();
