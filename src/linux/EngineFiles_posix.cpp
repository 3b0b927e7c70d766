#include "linux/EngineFiles_posix.h"

#include <fontconfig/fontconfig.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

namespace vellix::gtk {

namespace {

// The files of the viewer's page; the player also needs one of Ruffle's two
// core pairs, which ruffle.js picks by the features of the web engine.
const char* const kEngineFiles[] = {"player.html", "player.js", "bridge.swf", "ruffle/ruffle.js"};
// The list of every file the build put beside the viewer, one name a line.
const char kManifest[] = "files.txt";

std::string RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  if (!realpath(path.c_str(), buffer)) return std::string();
  return buffer;
}

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A Korean font for device text: Ruffle's own device font has no Hangul.
void FindKoreanFont(std::string& file, std::string& family) {
  if (!FcInit()) return;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(":lang=ko"));
  if (!pattern) return;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return;
  FcChar8* path = nullptr;
  // Ruffle knows a font by the family name in its name table: the English
  // one, not the one of the reader's language that fontconfig puts first.
  std::string english, first;
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    FcChar8* lang = nullptr;
    if (first.empty()) first = reinterpret_cast<const char*>(name);
    if (FcPatternGetString(match, FC_FAMILYLANG, i, &lang) == FcResultMatch &&
        std::string(reinterpret_cast<const char*>(lang)) == "en")
      english = reinterpret_cast<const char*>(name);
  }
  // Only a file Ruffle can read as a whole font.
  if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && !first.empty()) {
    const std::string candidate = reinterpret_cast<const char*>(path);
    if (candidate.size() > 4 && (candidate.compare(candidate.size() - 4, 4, ".ttf") == 0 ||
                                 candidate.compare(candidate.size() - 4, 4, ".otf") == 0)) {
      file = candidate;
      family = english.empty() ? first : english;
    }
  }
  FcPatternDestroy(match);
}

}  // namespace

std::string EngineFiles::Page() const { return folder + "/player.html"; }

std::vector<std::string> EngineFiles::Missing() const {
  std::vector<std::string> missing;
  for (const char* name : kEngineFiles)
    if (!IsFile(folder + "/" + name)) missing.push_back(folder + "/" + name);
  std::ifstream manifest(folder + "/" + kManifest);
  if (!manifest) {
    missing.push_back(folder + "/" + kManifest);
    return missing;
  }
  std::string name;
  while (std::getline(manifest, name)) {
    if (name.empty() || name.find("..") != std::string::npos) continue;
    const std::string path = folder + "/" + name;
    if (!IsFile(path) && std::find(missing.begin(), missing.end(), path) == missing.end()) missing.push_back(path);
  }
  return missing;
}

EngineFiles FindEngineFiles(const std::string& executable) {
  EngineFiles files;
  std::string exe = RealPath(executable);
  if (exe.empty()) exe = executable;
  const std::size_t slash = exe.rfind('/');
  const std::string bin = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
  files.folder = RealPath(bin + "/../share/vellix");
  if (files.folder.empty()) files.folder = bin + "/../share/vellix";
  FindKoreanFont(files.fontFile, files.fontFamily);
  return files;
}

}  // namespace vellix::gtk
