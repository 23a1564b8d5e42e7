// The project-changed notification of the editor's windows.
#include "editor/core/ProjectEvents.h"

#include <map>
#include <vector>

namespace {

std::map<int, TProjectListener>& Listeners() {
  static std::map<int, TProjectListener> listeners;
  return listeners;
}

}  // namespace

int AddProjectListener(TProjectListener listener) {
  static int next = 0;
  Listeners()[++next] = std::move(listener);
  return next;
}

void RemoveProjectListener(int id) { Listeners().erase(id); }

void ProjectChanged() {
  // A copy of the ids, so that listeners may come and go during the round.
  std::vector<int> ids;
  for (const auto& [id, listener] : Listeners()) ids.push_back(id);
  for (int id : ids) {
    const auto found = Listeners().find(id);
    if (found != Listeners().end()) {
      const TProjectListener listener = found->second;
      listener();
    }
  }
}
