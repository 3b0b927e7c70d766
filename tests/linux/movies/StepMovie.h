#pragma once
// The movies of the Linux end-to-end tests. One ActionScript 2 movie plays
// any test: it reads its steps from a text file beside it (the movie's own
// address without its query, plus ".steps") and runs them, a few commands a
// frame, reporting what it sees by shell opens of http://report.invalid/...
// addresses that the tests' recorder receives. tests/linux/README.md lists
// the steps.
#include <string>

namespace vellix::linuxtest {

struct StepMovieLook {
  int width = 800;
  int height = 600;
  unsigned background = 0xEEF3FA;  // 0xRRGGBB
  std::string heading;             // UTF-8, shown in the band at the top
};

// The step player, drawn as `look` says, with fields that show the
// variables the viewer sets (firstIndex, 변수명, loadTxt,
// BOOKLOAD_FIRSTPAGE), the movie's name (vx_id), the last value reported,
// and the step running with the number of frames played.
std::string StepMovie(const StepMovieLook& look);

// A movie without actions: one frame with a rectangle.
std::string PlainMovie();

}  // namespace vellix::linuxtest
