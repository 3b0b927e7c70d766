#pragma once
// A popup request of the book's movie: PopUpForm@@@<movie file>@@@<first page>,
// the movie file relative to the book's contents folder.
#include <optional>

#include "book/BookPaths.h"
#include "os/Beneath.h"
#include "text/Text.h"

namespace vellix {

struct PopupRequest {
  Text movieFile;  // as the request names it
  // <book folder><Book>_Page_Img\contents\<movie file>, below the book's
  // folder; none for a movie file that no book names.
  std::optional<ConfinedPath> movie;
  Text firstPage;  // for the movie variable _root.BOOKLOAD_FIRSTPAGE
};

// None unless the text before the first "@@@" is exactly "PopUpForm". The rest
// is split in the ANSI code page, so characters it cannot hold are lost; a
// request without a second "@@@" has an empty movie file and takes the first
// page from the third byte of the rest on. The movie file is resolved below
// the book's folder (".." climbs no higher); whether it exists is not looked
// at.
std::optional<PopupRequest> ParsePopupRequest(const Text& normalisedArgs, const BookPaths& book);

}  // namespace vellix
