// Starting other programs.
#pragma once

#include <functional>
#include <string>

// Starts the program file (by its absolute path; a relative one is taken
// from the current folder) with directory as its working folder, without
// arguments and without a shell. Raises Exception when it cannot start.
void StartProgram(const std::string& program, const std::string& directory);

// Opens a web page or a mail address with the desktop's opener
// (xdg-open, found on PATH), the address as its one argument, without a
// shell. Only http, https and mailto addresses are opened; answers whether
// the address was handed on (not when the opener cannot be started, which
// is then the caller's to report).
bool OpenAddress(const std::string& address);
// Replaces the desktop's handler (tests); nullptr puts it back.
void SetAddressHandler(std::function<bool(const std::string& address)> handler);
// Whether the address is one that OpenAddress opens.
bool IsOpenableAddress(const std::string& address);
