#pragma once
// What a book may hand to the shell's "open" verb: a web or mail address,
// for the desktop's browser or mail program, or a file or folder of its own.
#include "os/Ports.h"

namespace vellix {

// The scheme of an address ("http" of "http://x"), in lower case: a letter,
// then letters, digits, "+", "-" or ".", then ":". One letter is a Windows
// drive ("C:\"), not a scheme. Empty when the text does not start with one.
Text SchemeOf(const Text& text);

// Whether the desktop may open an address of this scheme for a book: web
// pages ("http", "https", "ftp") and mail ("mailto"). Other schemes name
// local files ("file:"), programs or system settings.
bool IsBookAddressScheme(const Text& scheme);

// `text` as the shell gets it from the book (inside one pair of double
// quotes or not): an address of the schemes above opens as it is; any
// other text names a file or folder relative to `bookFolder`, which opens
// only where it lies below that folder. An empty text opens nothing. Any
// other scheme, an absolute path ("\x", "C:\x", "/x") and a network path
// ("\\server\share") are refused and said to `refusals`.
void OpenForBook(Shell& shell, Refusals& refusals, ShellOwner owner, const Text& bookFolder, const Text& text);

}  // namespace vellix
