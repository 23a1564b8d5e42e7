// TVCLZip: extraction of a ZIP archive below a destination folder, with
// per-file and whole-archive percent events and the overwrite prompt.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/Controls.h"

PELISKO_EXCEPTION(EZipError, Exception);

using TPercentDoneEvent = std::function<void(TPersistent* Sender, Integer Percent)>;

class TVCLZip : public TComponent {
public:
  // The archive (a bare name is looked for in the current folder).
  std::string ZipName;
  // The folder to extract into; created when missing. Must not be empty.
  std::string DestDir;
  // Recreate the archive's folders below DestDir (else every file lands in
  // DestDir itself).
  bool RecreateDirs = false;
  // Extract every entry.
  bool DoAll = false;

  TPercentDoneEvent OnFilePercentDone;
  TPercentDoneEvent OnTotalPercentDone;

  // Extracts the entries and answers the number of files written. Entries
  // that would land outside DestDir (absolute names, "..", symbolic links,
  // special files) make the whole archive refused before anything is
  // written; a file is replaced only after the user agrees. The entries are
  // extracted into a staging folder beside DestDir and moved into place only
  // when every one has been read in full with its CRC matched; on a failure
  // nothing of this run stays behind. Lets the message loop run between
  // chunks; raises EZipError on a missing or damaged archive.
  Integer ExtractFiles();
};
