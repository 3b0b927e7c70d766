#pragma once
// A book names files by paths relative to one of its two roots: its own
// folder (the executable's folder) and the memo folder on the removable
// medium. Every such path is resolved here, against its root, and cannot
// leave it: ".." climbs inside the root and stops at it, as ".." stops at a
// drive's root on Windows. The ports then open what is below the root
// without following a link out of it.
#include <optional>

#include "text/Text.h"

namespace vellix {

struct ConfinedPath {
  Text root;   // with its trailing separator: "D:\Books\", "/home/reader/Books/"
  Text below;  // names joined by "\", none of them empty, "." or ".."; empty names the root itself
  Text Full() const { return root + below; }
  // The same path with `name` one level further down (`name` is one plain name).
  ConfinedPath Child(const Text& name) const;
  // The folder that holds it: the root for a name right below it.
  ConfinedPath Parent() const;
  // The last name of `below`; empty for the root.
  Text Name() const;
  bool operator==(const ConfinedPath& other) const { return root == other.root && below == other.below; }
};

// `named` relative to `root`, "\" and "/" both separating, empty names and
// "." skipped, ".." taking back the name before it and doing nothing at the
// root. None for a text that no book names a file of its own with, and that
// Windows would read as something else than a name below the root: a zero
// character; a ":" (a drive, as in "C:\x", or a file's stream, "a.txt:s");
// a name that Windows reads as a device ("CON", "nul.txt", "COM1", ...);
// a name of dots and blanks that Windows trims to "." or ".." ("...", ".. ").
// Linear in the length of `named`.
std::optional<ConfinedPath> ResolveBeneath(const Text& root, const Text& named);

// The text as a root: with a trailing separator ("\" unless the text uses
// "/" as its separator).
Text AsRoot(const Text& folder);

}  // namespace vellix
