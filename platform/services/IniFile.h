// The settings file's text: sections in brackets, each followed by its
// "name=value" lines. Values are held by their key, the section's name and
// the value's name joined by a slash; the value's name is what follows the
// key's last slash.
//
// In section and value names a backslash, "=", "]", a line break and a
// carriage return are escaped as \\, \e, \b, \n and \r; in values the
// backslash and the two line ends are. A name that would start the line
// with "[" or ";" gets a backslash before it. Reading takes back any other
// character after a backslash as itself, skips blank lines, comment lines
// (";") and lines before the first section, and joins sections that occur
// more than once; of a key given twice the last value holds.
#pragma once

#include <map>
#include <string>
#include <string_view>

using TIniValues = std::map<std::string, std::string>;

TIniValues ParseIni(std::string_view text);
// The keys in their order, each section's header written again wherever
// another section's keys came between.
std::string FormatIni(const TIniValues& values);

// The values of the file; a file that does not exist holds none. Raises
// EFOpenError when the file is there but cannot be read.
TIniValues ReadIniFile(const std::string& fileName);
// Writes the file with its folder, replacing the old file only when the
// whole new one was written. Raises EFCreateError or EWriteError.
void WriteIniFile(const std::string& fileName, const TIniValues& values);
