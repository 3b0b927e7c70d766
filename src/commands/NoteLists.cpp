#include "commands/NoteLists.h"

#include "commands/TextFile.h"
#include "text/CodePage.h"

namespace vellix {
namespace {

const Text kSeparator = u"@@@";

// The name without the text from its last "." on.
Text WithoutExtension(const Text& name) {
  std::size_t dot = name.rfind(u'.');
  return dot == Text::npos ? name : name.substr(0, dot);
}

// A folder (or file) of notes, below the book's folder; none, and said,
// when the book names one that is not its own.
std::optional<ConfinedPath> NoteFolder(const CommandPorts& ports, const Text& command, const Text& named) {
  std::optional<ConfinedPath> path = ResolveBeneath(ports.book.folder, named);
  if (path && !ports.files.Leaves(*path)) return path;
  ports.refusals.Refused(command + u": no folder outside the book's folder is used: " + named);
  return std::nullopt;
}

}  // namespace

void SearchList(const Text& tail, const CommandPorts& ports) {
  Text list;
  // A folder that is not the book's lists nothing, as a missing one does.
  if (std::optional<ConfinedPath> folder = NoteFolder(ports, u"function_searchList", tail)) {
    for (const Text& name : ports.search.Find(*folder, u"*.txt")) list += name + kSeparator;
  }
  ports.movie.SetVariable(u"resultList", list);
}

void TxtListSaveToFile(const Text& tail, const CommandPorts& ports) {
  Split fields = SplitAtFirst(tail, kSeparator);
  // Without its second field the request names no list file; it is ignored.
  if (!fields.found) return;
  // Both texts become file names: what the code page cannot hold is lost
  // here already, so the search and the file name agree.
  Text folder = FromAnsi(ToAnsi(fields.head));
  Text suffix = FromAnsi(ToAnsi(fields.tail));
  // The folder and the list file are both below the book's folder; ".."
  // climbs no higher. Doubled "\\" separate as one.
  std::optional<ConfinedPath> listed = NoteFolder(ports, u"function_TxtListSaveToFile", folder);
  if (!listed) return;
  std::optional<ConfinedPath> listFile =
      NoteFolder(ports, u"function_TxtListSaveToFile", folder + u"\\TxtList" + suffix);
  if (!listFile) return;

  Text record = u"&name=";
  bool first = true;
  for (const Text& name : ports.search.Find(*listed, u"*.txt")) {
    if (name.find(u"TxtList") != Text::npos) continue;
    if (!first) record += u',';
    record += WithoutExtension(name);
    first = false;
  }
  record += u'&';

  // A list file that cannot be written is dropped: the command has no reply.
  WriteTextFile(ports.files, *listFile, ToAnsi(record));
}

void InputParameter(const CommandPorts& ports) { ports.movie.SetVariable(u"변수명", ports.environment.Argument1()); }

}  // namespace vellix
