#include "commands/Dispatcher.h"

#include "commands/AttachmentExport.h"
#include "commands/MemoStore.h"
#include "commands/NoteLists.h"
#include "os/BookShell.h"
#include "text/CodePage.h"

namespace vellix {
namespace {

const Text kSeparator = u"@@@";

// function_show: program@@@argument, the program below the executable's
// folder, started with its one argument in double quotes and no owner.
void Show(const CommandPorts& ports, const Text& tail) {
  Split fields = SplitAtFirst(tail, kSeparator);
  // Without its second field the request names no program; it is ignored.
  if (!fields.found) return;
  std::optional<ConfinedPath> program = ResolveBeneath(ports.book.folder, fields.head);
  if (!program) {
    ports.refusals.Refused(u"function_show: no program outside the book's folder is started: " + fields.head);
    return;
  }
  ports.shell.OpenFile(ShellOwner::None, *program, ToAnsi(u"\"" + fields.tail + u"\""));
}

void RunHeadCommand(const CommandPorts& ports, const Text& head, const Text& tail, const Text& rawTail) {
  if (head == u"function_imgcopy")
    ImgCopy(tail, ports);
  else if (head == u"function_doccopy")
    DocCopy(tail, ports);
  else if (head == u"function_copyfile")
    CopyAttachedFile(tail, ports);
  else if (head == u"function_saveTextFile")
    SaveTextFile(tail, rawTail, ports);
  else if (head == u"function_loadTextFile")
    LoadTextFile(ports);
  else if (head == u"function_searchList")
    SearchList(tail, ports);
  else if (head == u"function_InputParameter")
    InputParameter(ports);
  else if (head == u"function_TxtListSaveToFile")
    TxtListSaveToFile(tail, ports);
  else if (head == u"function_show")
    Show(ports, tail);
}

}  // namespace

void FlashPlayerFSCommand(const CommandPorts& ports, const Text& command, const Text& args) {
  Text normalised = ReplaceAll(args, u"/", u"\\");
  if (command == u"function") {
    ports.popups.ShowPopUpForm(normalised);
    return;
  }
  Split parts = SplitAtFirst(normalised, kSeparator);
  if (normalised == u"function_full") {
    ports.window.Maximize();
    return;
  }
  if (normalised == u"function_close") {
    ports.window.Close();
    return;
  }
  if (normalised == u"function_forward") {
    ports.window.BringToFront();
  } else {
    // Every other request is offered to the shell whole, named commands
    // included; the shell quietly fails on what it cannot open.
    OpenForBook(ports.shell, ports.refusals, ShellOwner::BookWindow, ports.book.folder, normalised);
  }
  // "/" was replaced one character by one, so the raw tail starts where the
  // normalised one does.
  Text rawTail = parts.found ? args.substr(parts.head.size() + kSeparator.size()) : Text();
  RunHeadCommand(ports, parts.head, parts.tail, rawTail);
}

}  // namespace vellix
