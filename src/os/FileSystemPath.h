#pragma once
// The name under which the C runtime opens the file a program path names.
// On Windows that is the path in the ANSI code page. On Linux, books written
// on Windows name their files with backslashes and in any letter case: "\"
// becomes "/", each component that does not exist as spelled is found
// without regard to letter case, and the result is UTF-8.
#include <cstdio>
#include <string>

#include "text/Text.h"

namespace vellix {

std::string FileSystemPath(const Text& path);

// A file of the book that the viewer reads itself (its settings), opened
// for reading in binary: a regular file only, opened without waiting (a
// pipe of that name does not hold the viewer). Null otherwise.
std::FILE* OpenRegularFile(const Text& path);

}  // namespace vellix
