/*
 * Windows variant: converts with CP_ACP through the usual two calls, the first with no buffer to
 * learn the needed length, the second to fill a buffer of that length. Empty input and a failing
 * length query both give an empty result. wchar_t is 16 bits on Windows, so Text's code units pass
 * as they are.
 */
#include <windows.h>

#include "text/CodePage.h"

namespace vellix {

std::string ToAnsi(const Text& text) {
  if (text.empty()) return std::string();
  const wchar_t* w = reinterpret_cast<const wchar_t*>(text.data());
  int n = WideCharToMultiByte(CP_ACP, 0, w, static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, w, static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
  return out;
}

Text FromAnsi(const std::string& bytes) { return FromAnsi(bytes.data(), bytes.size()); }

Text FromAnsi(const char* bytes, std::size_t size) {
  if (size == 0) return Text();
  int n = MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(size), nullptr, 0);
  if (n <= 0) return Text();
  Text out(static_cast<std::size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(size), reinterpret_cast<wchar_t*>(&out[0]), n);
  return out;
}

}  // namespace vellix
