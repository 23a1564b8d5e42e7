// The project-changed notification: order, and listeners that come and go
// while it is sent.
#include <gtest/gtest.h>

#include <string>

#include "editor/core/ProjectEvents.h"

namespace {

TEST(ProjectEvents, ListenersHearEveryChangeInOrderUntilRemoved) {
  std::string heard;
  const int a = AddProjectListener([&] { heard += 'a'; });
  const int b = AddProjectListener([&] { heard += 'b'; });
  ProjectChanged();
  RemoveProjectListener(a);
  ProjectChanged();
  RemoveProjectListener(b);
  ProjectChanged();
  EXPECT_EQ(heard, "abb");
}

TEST(ProjectEvents, AListenerMayRemoveItselfAndOthersOrAddOneDuringARound) {
  std::string heard;
  int second = 0;
  int added = 0;
  const int first = AddProjectListener([&] {
    heard += '1';
    RemoveProjectListener(second);  // not heard in this round any more
    if (!added) added = AddProjectListener([&] { heard += '3'; });  // heard from the next round
  });
  second = AddProjectListener([&] { heard += '2'; });
  ProjectChanged();
  ProjectChanged();
  RemoveProjectListener(first);
  RemoveProjectListener(added);
  EXPECT_EQ(heard, "113");
}

}  // namespace
