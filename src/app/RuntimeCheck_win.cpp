// The start-up check's ports on Windows: the registry, the file system and
// process creation, one thin method per call.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "app/InstallerFiles_win.h"
#include "app/RuntimeCheck.h"
#include "os/Handles_win.h"
#include "os/Ports_win.h"

namespace vellix {

namespace {

const wchar_t kServerKey[] = L"CLSID\\{D27CDB6E-AE6D-11cf-96B8-444553540000}\\InprocServer32";

using win::RegistryKey;

std::wstring ToWide(const Text& text) { return std::wstring(text.begin(), text.end()); }
Text FromWide(const wchar_t* s, std::size_t n) { return Text(s, s + n); }

class WinControlRegistration : public ControlRegistration {
 public:
  std::optional<Text> ReadServerPath() override {
    RegistryKey key;
    LONG opened = RegOpenKeyExW(HKEY_CLASSES_ROOT, kServerKey, 0, KEY_READ, key.Put());
    if (opened == ERROR_FILE_NOT_FOUND) return Text();
    if (opened != ERROR_SUCCESS) return std::nullopt;
    // The value may change between asking for its size and reading it.
    for (int attempt = 0; attempt < 4; ++attempt) {
      DWORD type = 0;
      DWORD bytes = 0;
      LONG asked = RegQueryValueExW(key.Get(), nullptr, nullptr, &type, nullptr, &bytes);
      if (asked == ERROR_FILE_NOT_FOUND) return Text();
      if (asked != ERROR_SUCCESS) return std::nullopt;
      if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
      std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
      DWORD size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
      LONG read = RegQueryValueExW(key.Get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
      if (read == ERROR_MORE_DATA) continue;
      if (read != ERROR_SUCCESS) return std::nullopt;
      if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
      // The stored text need not carry its terminator; it ends at the first
      // zero either way.
      std::size_t n = size / sizeof(wchar_t);
      std::size_t length = 0;
      while (length < n && buffer[length] != L'\0') ++length;
      return FromWide(buffer.data(), length);
    }
    return std::nullopt;
  }

  bool IsExistingFile(const Text& path) override {
    DWORD attributes = GetFileAttributesW(ToWide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  Text LowerCase(const Text& text) override {
    std::wstring s = ToWide(text);
    if (!s.empty()) CharLowerBuffW(&s[0], static_cast<DWORD>(s.size()));
    return FromWide(s.data(), s.size());
  }
};

// A started installer with its process and thread handles.
class WinProcess : public StartedProcess {
 public:
  explicit WinProcess(const PROCESS_INFORMATION& info) : process_(info.hProcess), thread_(info.hThread) {}
  void WaitForExit() override { WaitForSingleObject(process_.Get(), INFINITE); }
  std::optional<std::uint32_t> ExitCode() override {
    DWORD code = 0;
    if (!GetExitCodeProcess(process_.Get(), &code)) return std::nullopt;
    return static_cast<std::uint32_t>(code);
  }

 private:
  win::KernelHandle process_;
  win::KernelHandle thread_;
};

class WinProcesses : public Processes {
 public:
  std::unique_ptr<StartedProcess> Start(const std::string& commandLine) override {
    // CreateProcessA may write into the command line, so it gets a copy.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info;
    ZeroMemory(&info, sizeof info);
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
      return nullptr;
    return std::make_unique<WinProcess>(info);
  }
};

// The executable as the installer's source: opened as the C runtime opens a
// file "rb" (others may read and write it meanwhile), each read one system
// call at its own offset.
class WinReadableFile : public ReadableFile {
 public:
  explicit WinReadableFile(HANDLE file) : file_(file) {}

  std::optional<std::uint64_t> Length() override {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file_.Get(), &size) || size.QuadPart < 0) return std::nullopt;
    return static_cast<std::uint64_t>(size.QuadPart);
  }

  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    // File offsets are signed 64-bit; the two largest values ask for the
    // current position and the end of the file instead.
    if (offset > static_cast<std::uint64_t>(INT64_MAX) - count) return false;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
      OVERLAPPED at{};
      at.Offset = static_cast<DWORD>(offset);
      at.OffsetHigh = static_cast<DWORD>(offset >> 32);
      const DWORD asked = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
      DWORD got = 0;
      // Past the end, or nothing more to read: the file is shorter than asked.
      if (!ReadFile(file_.Get(), bytes, asked, &got, &at) || got == 0) return false;
      bytes += got;
      offset += got;
      count -= got;
    }
    return true;
  }

 private:
  win::KernelHandle file_;
};

bool UsablePath(const std::string& path) { return !path.empty() && path.find('\0') == std::string::npos; }

}  // namespace

std::string WinInstallerFiles::SystemDirectory() {
  char buffer[1024];
  UINT n = GetSystemDirectoryA(buffer, sizeof buffer);
  if (n == 0 || n >= sizeof buffer) return std::string();
  return std::string(buffer, n);
}

void WinInstallerFiles::CreateFolder(const std::string& path) { CreateDirectoryA(path.c_str(), nullptr); }

Text WinInstallerFiles::ExecutablePath() { return RunningExecutablePath(); }

// The installer goes through the system's file calls rather than C runtime
// streams, whose buffering splits its one read and one write in two each and
// adds a seek for every position asked.
std::unique_ptr<ReadableFile> WinInstallerFiles::OpenForReading(const std::string& path) {
  if (!UsablePath(path)) return nullptr;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<WinReadableFile>(file);
}

bool WinInstallerFiles::WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  if (!UsablePath(path)) return false;
  // Created, or emptied when it exists, as "wb" does.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const std::uint8_t* data = bytes.data();
  std::size_t left = bytes.size();
  bool written = true;
  while (written && left > 0) {
    const DWORD asked = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD done = 0;
    written = WriteFile(file, data, asked, &done, nullptr) && done > 0;
    data += done;
    left -= done;
  }
  const bool closed = CloseHandle(file) != 0;
  return written && closed;
}

bool WinInstallerFiles::Remove(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

void EnsureFlashRuntime(const ShowMessage& show) {
  WinControlRegistration registration;
  WinInstallerFiles files;
  WinProcesses processes;
  RunRuntimeCheck(registration, files, processes, show);
}

}  // namespace vellix
