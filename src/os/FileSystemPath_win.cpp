/*
 * Windows names files by the path's ANSI spelling and opens them with fopen.
 */
#include "os/FileSystemPath.h"

#include "text/CodePage.h"

namespace vellix {

std::string FileSystemPath(const Text& path) { return ToAnsi(path); }

std::FILE* OpenRegularFile(const Text& path) {
  const std::string name = FileSystemPath(path);
  // A NUL would cut the name short.
  if (name.empty() || name.find('\0') != std::string::npos) return nullptr;
  return std::fopen(name.c_str(), "rb");
}

}  // namespace vellix
