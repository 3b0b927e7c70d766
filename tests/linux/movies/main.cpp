// write-linux-test-movies <folder>: writes the movies of the Linux
// end-to-end tests into <folder>: book.swf and popup.swf (the step player,
// StepMovie.h, with a book's and a popup's stage) and plain.swf.
#include <cstdio>
#include <filesystem>
#include <string>

#include "StepMovie.h"
#include "swf/SaveFile.h"

int main(int argc, char** argv) {
  using namespace vellix::linuxtest;
  if (argc != 2) {
    std::fprintf(stderr, "usage: write-linux-test-movies <folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  StepMovieLook book;
  book.heading = "시험 책 · 단계 무비";
  StepMovieLook popup;
  popup.width = 545;
  popup.height = 376;
  popup.background = 0xFFF4E0;
  popup.heading = "팝업 시험 무비";
  const struct {
    const char* name;
    std::string bytes;
  } movies[] = {
      {"book.swf", StepMovie(book)},
      {"popup.swf", StepMovie(popup)},
      {"plain.swf", PlainMovie()},
  };
  for (const auto& m : movies) {
    std::string error;
    if (!vellix::swf::SaveFile(folder / m.name, m.bytes, error)) {
      std::fprintf(stderr, "write-linux-test-movies: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
