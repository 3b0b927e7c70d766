// The tests' stand-in for the desktop's programs: registered as the default
// handler of web addresses and of the file types the tests open, and run as
// "wine" from a folder put first on PATH. Each call appends one line to the
// file that VELLIX_RECORDER_LOG names, in one write:
//
//   <unix time ms> TAB <pid> TAB <argv[0]> TAB <current folder> [TAB <argument>]... LF
//
// with a backslash written "\\" and every other byte below 0x20 "\xHH".
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Escaped(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const char* log = std::getenv("VELLIX_RECORDER_LOG");
  if (!log || !*log) return 0;
  timeval now;
  gettimeofday(&now, nullptr);
  char folder[4096];
  if (!getcwd(folder, sizeof folder)) folder[0] = 0;
  std::string line = std::to_string(static_cast<long long>(now.tv_sec) * 1000 + now.tv_usec / 1000) + "\t" +
                     std::to_string(getpid()) + "\t" + Escaped(argc > 0 ? argv[0] : "") + "\t" + Escaped(folder);
  for (int i = 1; i < argc; ++i) line += "\t" + Escaped(argv[i]);
  line += "\n";
  const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return 1;
  const bool ok = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(fd);
  return ok ? 0 : 1;
}
