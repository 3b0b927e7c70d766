// FileSystemPath on the paths a book's command can make: 131,072 names
// against 1,024 of the same kind. Per name, the long path must cost what the
// short one does; a walk that rebuilds and looks up the whole prefix for
// each name (as it once did) costs 128 times more per name on the long one.
//
// Two kinds of path below a folder that exists:
//   missing  "<folder>\a\a\...\a": the first name is missing, so nothing
//            below it is looked up (a command's search folder)
//   climbing "<folder>\Deep\..\Deep\..\...": every name exists and is
//            looked up, every ".." checks for a mount point
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "os/FileSystemPath.h"
#include "text/Text.h"

namespace {

struct Paths {
  vellix::Text path;
  std::string expected;
};

Paths Missing(const std::string& folder, int names) {
  Paths p{vellix::FromUtf8(folder), folder};
  for (int i = 0; i < names; ++i) {
    p.path += u"\\a";
    p.expected += "/a";
  }
  return p;
}

Paths Climbing(const std::string& folder, int names) {
  Paths p{vellix::FromUtf8(folder), folder};
  for (int i = 0; i < names / 2; ++i) p.path += u"\\Deep\\..";
  return p;
}

void Normalise(benchmark::State& state, Paths paths) {
  for (auto _ : state) {
    const std::string out = vellix::FileSystemPath(paths.path);
    if (out != paths.expected) {
      state.SkipWithError("the path came out wrong");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["names"] = static_cast<double>(state.range(0));
}

}  // namespace

int main(int argc, char** argv) {
  std::error_code ec;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vellix_path_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "Deep", ec);
  if (ec) {
    std::fprintf(stderr, "path_bench: cannot make %s\n", folder.c_str());
    return 1;
  }
  const std::string base = folder.string();
  for (int names : {1024, 131072}) {
    benchmark::RegisterBenchmark("missing", Normalise, Missing(base, names))->Arg(names)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("climbing", Normalise, Climbing(base, names))->Arg(names)->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::filesystem::remove_all(folder, ec);
  return 0;
}
