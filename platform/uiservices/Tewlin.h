// The outside library's two calls: the editor's about box and a page from a
// scanner (on SANE).
#pragma once

#include <functional>
#include <string>

#include "platform/classes/Classes.h"

class TForm;

// What the about box shows: the program's name and version, its home page
// and contact address (as links the desktop opens).
struct TAboutFacts {
  std::string Program;
  std::string Version;
  std::string HomePage;
  std::string Contact;
};

// Shows the about box modally over owner; Escape or OK closes it.
void TewlinAbout(TForm* owner, const TAboutFacts& facts);

// Reads one page with the scanner device named (the first one found when
// the name is empty) at its default options, while a progress window with
// Cancel is shown, and writes it as a Windows bitmap "gif.dat" into
// directory, replacing the file only once the whole picture is written.
// Answers 1 only when that file was written. A missing scanner or a
// scanner error is shown in a message box; a cancel ends without one.
// Looking for the scanner can take seconds: searching runs with true before
// it starts and with false once the scanner is open or none was found,
// before any window of its own shows.
Byte TewlinScan(TForm* owner, const std::string& directory, const std::string& device,
                const std::function<void(bool searching)>& searching = {});

// The file name the scanner writes into its directory.
inline constexpr const char* kScanFileName = "gif.dat";

// Runs after every piece of a page is read, with the progress window and
// the percent read, so that tests act on the window as a user does
// (nullptr: nothing).
void SetScanProgressObserver(std::function<void(TForm& progress, Integer percent)> observer);

// Runs once the scanners were looked for, while the search is still on, so
// that tests see what the user sees then (nullptr: nothing).
void SetScanSearchObserver(std::function<void()> observer);
