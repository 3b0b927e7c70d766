#include <windows.h>
#include <commdlg.h>
#include <cderr.h>

#include <algorithm>
#include <cwchar>
#include <vector>

#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Exception.h"
#include "os/Filter.h"
#include "ui/Form.h"
#include "os/Handles_win.h"
#include "os/SystemLibrary_win.h"

namespace vellix::ui {

using win::FromWide;
using win::Wide;

namespace {

// The common dialogs' library is loaded when a dialog first opens rather than
// with the program: with the print spooler libraries it brings in, loading it
// took a fifth of a book's start under Wine.
struct CommonDialogLibrary {
  decltype(&GetSaveFileNameW) getSaveFileName = nullptr;
  decltype(&GetOpenFileNameW) getOpenFileName = nullptr;
  decltype(&CommDlgExtendedError) extendedError = nullptr;
  DWORD loadError = 0;
};

const CommonDialogLibrary& CommonDialogs() {
  static const CommonDialogLibrary library = [] {
    CommonDialogLibrary l;
    HMODULE module = win::SystemLibrary(L"comdlg32.dll");
    if (!module) {
      l.loadError = GetLastError() ? GetLastError() : ERROR_MOD_NOT_FOUND;
      return l;
    }
    l.getSaveFileName = win::SystemFunction<decltype(l.getSaveFileName)>(module, "GetSaveFileNameW");
    l.getOpenFileName = win::SystemFunction<decltype(l.getOpenFileName)>(module, "GetOpenFileNameW");
    l.extendedError = win::SystemFunction<decltype(l.extendedError)>(module, "CommDlgExtendedError");
    if (!l.getSaveFileName || !l.getOpenFileName || !l.extendedError) l.loadError = ERROR_PROC_NOT_FOUND;
    return l;
  }();
  return library;
}

}  // namespace

bool CommonFileDialog::Execute() {
  const CommonDialogLibrary& dialogs = CommonDialogs();
  if (dialogs.loadError)
    throw Exception(u"The file dialog cannot be opened: " + SystemErrorMessage(static_cast<long>(dialogs.loadError)));

  const Text filter = FilterList(filter_);
  std::vector<wchar_t> file(32768, L'\0');
  std::size_t preset = std::min(fileName_.size(), file.size() - 1);
  std::copy(fileName_.begin(), fileName_.begin() + static_cast<std::ptrdiff_t>(preset), file.begin());

  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = ActiveDialogOwner();
  ofn.lpstrFilter = filter.empty() ? nullptr : Wide(filter);
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.Flags = OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER;

  auto run = [&] { return save_ ? dialogs.getSaveFileName(&ofn) : dialogs.getOpenFileName(&ofn); };
  BOOL ok = run();
  // A preset name the dialog refuses (say, one with ":" in it) would keep the
  // dialog from opening at all; open it empty instead.
  if (!ok && dialogs.extendedError() == FNERR_INVALIDFILENAME && file[0] != L'\0') {
    file[0] = L'\0';
    ok = run();
  }
  if (!ok) return false;
  fileName_ = FromWide(file.data(), std::wcslen(file.data()));
  return true;
}

}  // namespace vellix::ui
