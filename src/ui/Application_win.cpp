/*
 * Implements Application on Win32. Post puts work in a WorkQueue whose notifier posts
 * kDeferredMessage to a hidden tool window; that window's procedure runs the queued batch, Run
 * also runs stranded work after each dispatched message, and what remains is drained when Run or
 * the destructor ends. Forms report their creation and destruction so icon changes reach every
 * window, and destroying the main form ends the loop. App() returns a function-local static built
 * on its first call.
 */
#include <windows.h>
#include <ole2.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "os/Handles_win.h"
#include "os/Ports_win.h"
#include "ui/Application.h"
#include "ui/Exception.h"
#include "ui/Form.h"

namespace vellix::ui {

using win::FromWide;
using win::IconHandle;
using win::Wide;

namespace {
// A private message, handled only by the application window.
constexpr UINT kDeferredMessage = WM_APP + 0x102;
const wchar_t kApplicationClassName[] = L"VellixApplication";

IconHandle ResourceIcon(int cx, int cy) {
  // Shared: the system owns icons loaded with LR_SHARED.
  HANDLE h = LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, cx, cy, LR_SHARED);
  // LoadImageW gives null when the executable has no such icon.
  return IconHandle(static_cast<HICON>(h), false);
}

LRESULT CALLBACK ApplicationWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Other messages get the default handling.
  if (message == kDeferredMessage) {
    App().RunDeferred();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}
}  // namespace

struct Application::Icons {
  IconHandle big;
  IconHandle small;
  void LoadResource() {
    big = ResourceIcon(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    small = ResourceIcon(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
  }
};

struct Application::Window {
  win::WindowHandle handle;
};

Application& App() {
  static Application app;
  return app;
}

Application::Application()
    : icons_(std::make_unique<Icons>()),
      window_(std::make_unique<Window>()),
      deferred_(*this, [this] {
        // The message runs the queued work once the current one is handled.
        HWND hwnd = nullptr;
        try {
          hwnd = Handle();
        } catch (...) {
          // Returning false, when the window cannot be made or the post fails, leaves the work to
          // the Stranded check in Run.
          return false;
        }
        return PostMessageW(hwnd, kDeferredMessage, 0, 0) != FALSE;
      }) {
  // Loaded here, so Icon() has the executable's icon before any SetIcon.
  icons_->LoadResource();
}

Application::~Application() {
  // Work still queued (a control's deferred teardown, say) is carried out,
  // not dropped.
  deferred_.Drain();
  window_->handle.Reset();
  // Only a successful Initialize is matched, one for one.
  if (oleInitialized_) OleUninitialize();
}

void Application::Initialize() {
  // Repeated calls do nothing, so the single OleUninitialize in the destructor stays matched.
  if (oleInitialized_) return;
  HRESULT hr = OleInitialize(nullptr);
  // S_FALSE: already initialised on this thread, which still needs a matching
  // uninitialise.
  if (FAILED(hr)) throw Exception(u"OLE cannot be initialised: " + SystemErrorMessage(hr));
  oleInitialized_ = true;
}

void Application::SetMainFormOnTaskBar(bool on) {
  mainFormOnTaskBar_ = on;
  // The flag is kept either way; Run applies it again once the main form is set.
  if (!mainForm_ || !mainForm_->Handle()) return;
  HWND hwnd = mainForm_->Handle();
  LONG ex = GetWindowLongW(hwnd, GWL_EXSTYLE);
  ex = on ? (ex | WS_EX_APPWINDOW) : (ex & ~WS_EX_APPWINDOW);
  SetWindowLongW(hwnd, GWL_EXSTYLE, ex);
}

void Application::FormCreated(Form* form) {
  forms_.push_back(form);
  ApplyIcon(form);
}

void Application::FormDestroyed(Form* form) {
  // Removes every entry of the form, not only the first.
  forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
  if (mainForm_ == form) {
    mainForm_ = nullptr;
    Terminate();
  }
}

void Application::Run(Form& main) {
  // Reset, so Run can start again after an earlier Terminate.
  terminated_ = false;
  mainForm_ = &main;
  SetMainFormOnTaskBar(mainFormOnTaskBar_);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  GetStartupInfoW(&si);
  // Without STARTF_USESHOWWINDOW this is SW_SHOWDEFAULT, which takes the plain Show path.
  int show = (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : SW_SHOWDEFAULT;
  if (show == SW_SHOWMAXIMIZED) {
    main.SetWindowState(WindowState::Maximized);
    main.ShowWith(SW_SHOWMAXIMIZED);
  } else if (show == SW_SHOWMINNOACTIVE) {
    main.SetWindowState(WindowState::Minimized);
    main.ShowWith(SW_SHOWMINNOACTIVE);
  } else {
    main.Show();
  }
  // Skips the loop when the main form was closed while being shown.
  if (!terminated_) {
    MSG msg;
    // GetMessageW returns 0 for WM_QUIT and -1 on error; either ends the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      // Work whose message could not be posted runs here instead.
      if (deferred_.Stranded()) deferred_.RunBatch();
    }
  }
  deferred_.Drain();
  mainForm_ = nullptr;
}

void Application::Terminate() {
  // Only the first call posts WM_QUIT.
  if (terminated_) return;
  terminated_ = true;
  PostQuitMessage(0);
}

HWND Application::Handle() {
  HWND hwnd = window_->handle.Get();
  // A destroyed window is made again on the next call.
  if (hwnd && IsWindow(hwnd)) return hwnd;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &ApplicationWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kApplicationClassName;
  // A class left registered by an earlier window is reused.
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw Exception(u"Cannot register the application window: " + SystemErrorMessage(GetLastError()));
  // Zero-sized and never shown; WS_EX_TOOLWINDOW keeps it off the task bar.
  hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, kApplicationClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) throw Exception(u"Cannot create the application window: " + SystemErrorMessage(GetLastError()));
  window_->handle.Reset(hwnd);
  return hwnd;
}

void Application::Post(std::function<void()> work) { deferred_.Post(std::move(work)); }

void Application::RunDeferred() { deferred_.RunBatch(); }

Text Application::Title() const {
  // Computed once and cached, hence the mutable field.
  if (title_.empty()) title_ = DefaultTitle(RunningExecutablePath());
  return title_;
}

bool Application::SetIcon(const Text& iconPath) {
  auto load = [&](int cx, int cy) {
    HANDLE h = LoadImageW(nullptr, Wide(iconPath), IMAGE_ICON, cx, cy, LR_LOADFROMFILE);
    return IconHandle(static_cast<HICON>(h), true);
  };
  IconHandle big = load(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
  // Nothing changes when the large icon cannot be loaded.
  if (!big.Get()) return false;
  icons_->big = std::move(big);
  // A small icon that fails to load leaves a null handle, and SmallIcon then gives the large one.
  icons_->small = load(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
  for (Form* form : forms_) ApplyIcon(form);
  return true;
}

void Application::SetIcon(HICON icon) {
  if (icon) {
    icons_->big = IconHandle(icon, true);
    // One handle serves both sizes: SmallIcon falls back to the large icon.
    icons_->small = IconHandle();
  } else {
    icons_->LoadResource();
  }
  for (Form* form : forms_) ApplyIcon(form);
}

HICON Application::Icon() const { return icons_->big.Get(); }
HICON Application::SmallIcon() const { return icons_->small.Get() ? icons_->small.Get() : icons_->big.Get(); }

void Application::ApplyIcon(Form* form) const {
  HWND hwnd = form->Handle();
  if (!hwnd) return;
  SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(Icon()));
  SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(SmallIcon()));
}

void Application::ShowException(const Text& message) {
  // The callback replaces the box entirely.
  if (OnException) {
    OnException(message);
    return;
  }
  Text shown = DisplayMessage(message);
  Text caption = Title();
  MessageBoxW(GetActiveWindow(), Wide(shown), Wide(caption), MB_ICONERROR | MB_OK);
}

namespace {
// Dialogs belong to the active window, or to the main form when the program
// is not active.
HWND DialogOwner() {
  return vellix::DialogOwner(GetActiveWindow(), App().MainForm() ? App().MainForm()->Handle() : nullptr);
}
}  // namespace

HWND__* ActiveDialogOwner() { return DialogOwner(); }

void Application::ShowMessage(const Text& text) {
  Text caption = Title();
  MessageBoxW(DialogOwner(), Wide(text), Wide(caption), MB_OK);
}

// SM_CXSCREEN and SM_CYSCREEN measure the primary display.
Size Application::ScreenSize() { return Size{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

}  // namespace vellix::ui
