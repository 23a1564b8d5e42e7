// Starting other programs.
#pragma once

#include <string>

// Starts the program file (by its absolute path; a relative one is taken
// from the current folder) with directory as its working folder, without
// arguments and without a shell. Raises Exception when it cannot start.
void StartProgram(const std::string& program, const std::string& directory);
