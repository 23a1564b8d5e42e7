// SANE's test backend writes each page from a reader thread into a pipe and,
// as soon as the frontend has read the page's last byte, cancels that thread
// asynchronously and joins it. A thread cancelled asynchronously while it is
// freeing its page buffer stops holding its malloc arena's lock, and then
// hangs on that lock as it exits: the join never returns and the scan never
// ends. This happens on a busy machine, rarely, and only with the test
// backend. The test programs therefore stand between the editor and the
// library: after a pass starts, every read and cancel first waits until the
// threads that the start made have ended. They always end by themselves, as
// the test device's page (30 772 bytes) fits into a pipe.
#include <dirent.h>
#include <dlfcn.h>
#include <sane/sane.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

std::set<long> Threads() {
  std::set<long> threads;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(tasks))
      if (entry->d_name[0] != '.') threads.insert(std::strtol(entry->d_name, nullptr, 10));
    closedir(tasks);
  }
  return threads;
}

// The threads that the last start made and that may still run.
std::set<long>& Readers() {
  static std::set<long> readers;
  return readers;
}

void WaitForReaders() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    const std::set<long> now = Threads();
    std::erase_if(Readers(), [&](long id) { return !now.count(id); });
    if (Readers().empty()) return;
    if (std::chrono::steady_clock::now() > end) {
      ADD_FAILURE() << "the scanner's reader thread did not end within 30 seconds";
      Readers().clear();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

template <typename Function>
Function* Library(const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

SANE_Status sane_start(SANE_Handle handle) {
  static auto* start = Library<SANE_Status(SANE_Handle)>("sane_start");
  const std::set<long> before = Threads();
  const SANE_Status status = start(handle);
  for (long id : Threads())
    if (!before.count(id)) Readers().insert(id);
  return status;
}

SANE_Status sane_read(SANE_Handle handle, SANE_Byte* data, SANE_Int max_length, SANE_Int* length) {
  static auto* read = Library<SANE_Status(SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int*)>("sane_read");
  WaitForReaders();
  return read(handle, data, max_length, length);
}

void sane_cancel(SANE_Handle handle) {
  static auto* cancel = Library<void(SANE_Handle)>("sane_cancel");
  WaitForReaders();
  cancel(handle);
}

}  // extern "C"
