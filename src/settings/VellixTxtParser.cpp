#include "settings/VellixTxtParser.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "os/FileSystemPath.h"
#include "text/CodePage.h"

namespace vellix {

namespace {

// Text mode in place: carriage returns are squeezed out and a byte 26 cuts the
// data. Runs between carriage returns move as blocks.
void ApplyTextModeInPlace(std::string& bytes) {
  const char* begin = bytes.data();
  const void* eof = bytes.empty() ? nullptr : std::memchr(begin, '\x1A', bytes.size());
  const std::size_t length = eof ? static_cast<std::size_t>(static_cast<const char*>(eof) - begin) : bytes.size();
  char* data = &bytes[0];
  std::size_t read = 0, written = 0;
  while (read < length) {
    const void* cr = std::memchr(data + read, '\r', length - read);
    const std::size_t runEnd = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - data) : length;
    if (written != read) std::memmove(data + written, data + read, runEnd - read);
    written += runEnd - read;
    read = runEnd + 1;
  }
  bytes.resize(written);
}

}  // namespace

std::string ApplyTextModeRead(const std::string& raw) {
  std::string out(raw);
  ApplyTextModeInPlace(out);
  return out;
}

namespace {

// A settings file holds a few lines; one larger than this is no book's and
// is read as no file at all, rather than filling the memory.
constexpr long kMaxSettingsBytes = 16L * 1024 * 1024;

// Reads the whole file in binary; false when it is no regular file or
// cannot be opened, its size is above kMaxSettingsBytes or its buffer cannot
// be had.
bool ReadWholeFile(const Text& path, std::string& bytes) {
  std::FILE* f = OpenRegularFile(path);
  if (!f) return false;
  bool ok = false;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    long size = std::ftell(f);
    if (size >= 0 && size <= kMaxSettingsBytes && std::fseek(f, 0, SEEK_SET) == 0) {
      try {
        bytes.assign(static_cast<std::size_t>(size), '\0');
        // A short read leaves the rest zero, as the byte scan expects.
        std::size_t got = size ? std::fread(&bytes[0], 1, bytes.size(), f) : 0;
        bytes.resize(got);
        ok = true;
      } catch (const std::bad_alloc&) {
        bytes.clear();
      }
    }
  }
  std::fclose(f);
  return ok;
}

// The bytes the scan stops at: the two separators, and the zero byte that
// ends a key or value early.
struct StopBytes {
  bool stop[256];
  constexpr StopBytes() : stop() { stop[0] = stop['&'] = stop['='] = true; }
};
constexpr StopBytes kStopBytes;
bool IsStop(unsigned char c) { return kStopBytes.stop[c]; }

// The byte scan over text-mode data, in one pass. Every separator already
// passed ends the text before it, as does a zero byte of the file. So a key
// runs from just after its opening "&" to the first "=" or zero byte; a pair
// without an opening "&" of its own takes its key from the data's first
// byte up to the data's first separator or zero byte. A value runs from its
// pair's last "=" to the closing "&" or an earlier zero byte.
template <class Sink>
bool ScanTextModeData(const std::string& data, Sink&& onPair) {
  constexpr std::size_t kOpen = static_cast<std::size_t>(-1);  // end not seen yet
  const char* d = data.data();
  const std::size_t n = data.size();
  std::size_t firstStop = 0;
  while (firstStop < n && !IsStop(static_cast<unsigned char>(d[firstStop]))) ++firstStop;

  std::size_t keyStart = 0, keyEnd = firstStop;
  std::size_t valueStart = 0, valueEnd = kOpen;
  bool inValue = false;
  for (std::size_t i = 0; i < n; ++i) {
    while (i < n && !IsStop(static_cast<unsigned char>(d[i]))) ++i;
    if (i == n) break;
    const char c = d[i];
    if (c == '=') {
      if (!inValue && keyEnd == kOpen) keyEnd = i;
      inValue = true;
      valueStart = i + 1;
      valueEnd = kOpen;
    } else if (c == '\0') {
      if (!inValue && keyEnd == kOpen) keyEnd = i;
      if (inValue && valueEnd == kOpen) valueEnd = i;
    } else if (!inValue) {  // an opening "&"
      keyStart = i + 1;
      keyEnd = kOpen;
    } else {  // a closing "&"
      if (valueEnd == kOpen) valueEnd = i;
      Text key = FromAnsi(d + keyStart, keyEnd - keyStart);
      Text value = FromAnsi(d + valueStart, valueEnd - valueStart);
      keyStart = 0;
      keyEnd = firstStop;
      inValue = false;
      if (!onPair(std::move(key), std::move(value), i + 1)) return false;
    }
  }
  return inValue;
}

}  // namespace

int VellixTxtParser::Parse(const Text& path) {
  std::string data;
  if (!ReadWholeFile(path, data)) return -1;
  try {
    ApplyTextModeInPlace(data);
    ParseTextModeData(data);
  } catch (const std::bad_alloc&) {
    values_.clear();
    return -1;
  }
  return 0;
}

bool ScanSettingsPairs(const std::string& fileBytes, const SettingsPairSink& onPair) {
  return ScanTextModeData(ApplyTextModeRead(fileBytes),
                          [&onPair](Text&& key, Text&& value, std::size_t end) { return onPair(key, value, end); });
}

void VellixTxtParser::ParseBytes(const std::string& fileBytes) { ParseTextModeData(ApplyTextModeRead(fileBytes)); }

void VellixTxtParser::ParseTextModeData(const std::string& data) {
  stoppedAtHeight_ = false;
  unreadBytes_ = 0;
  ScanTextModeData(data, [&](Text&& key, Text&& value, std::size_t end) {
    const bool height = key == u"height";
    // A key already present keeps its first value. Files written in key
    // order go in at the end without a search.
    values_.try_emplace(values_.end(), std::move(key), std::move(value));
    if (!height) return true;
    stoppedAtHeight_ = true;
    unreadBytes_ = data.size() > end ? data.size() - end : 0;
    return false;
  });
}

Text VellixTxtParser::GetValue(const Text& key) {
  auto it = values_.lower_bound(key);
  if (it != values_.end() && it->first == key) return it->second;
  values_.emplace_hint(it, key, Text());
  return Text();
}

}  // namespace vellix
