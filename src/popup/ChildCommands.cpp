/*
 * The one command text closes the popup; any other text goes to the book's shell open without an
 * owner window.
 */
#include "popup/ChildCommands.h"

#include "os/BookShell.h"

namespace vellix {

ChildCommandResult RunChildCommand(const Text& args, Shell& shell, Refusals& refusals, const Text& bookFolder) {
  if (args == u"function_close") return ChildCommandResult::CloseWindow;
  OpenForBook(shell, refusals, ShellOwner::None, bookFolder, args);
  return ChildCommandResult::Handled;
}

}  // namespace vellix
