/*
 * Tests the Form class against real Win32 windows: running the message loop, posted work and its
 * errors, ownership, the close button, key handling, window state, client alignment, frame styles
 * and bounds, and the application icon. The fixture sends every exception the application reports
 * into `errors`, so a test can check what was caught without the test itself failing. After each
 * test it checks that no main form is left set. PumpMessages drains the queue between steps, so
 * that work a test posts, or messages its windows generate, run before the next check and do not
 * leak into the next test.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/Application.h"
#include "ui/Control.h"
#include "ui/Exception.h"
#include "ui/Form.h"

namespace vellix::ui {
namespace {

// Every form here gets the same 545 x 376 client size, and later checks such as ClientWidth() ==
// 545 compare against these numbers.
FormDescription Described(BorderStyle style = BorderStyle::Sizeable, BorderIcons icons = BorderIcons{}) {
  FormDescription d;
  d.caption = u"Probe";
  d.clientWidth = 545;
  d.clientHeight = 376;
  d.borderStyle = style;
  d.borderIcons = icons;
  return d;
}

// Handles every message waiting; a WM_QUIT found here would be a stray one
// that ends the next message loop at once.
bool PumpMessages() {
  MSG msg;
  bool quit = false;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      quit = true;
      // The quit is only noted, not returned at once, so the rest of the queue is still dispatched
      // before the result comes back.
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // True means no WM_QUIT was in the queue, so the tests can assert that none was posted.
  return !quit;
}

RECT BoundsInParent(HWND hwnd) {
  RECT rc;
  GetWindowRect(hwnd, &rc);
  // With a null source, MapWindowPoints turns screen coordinates into the parent's client
  // coordinates; the RECT is passed as its two POINTs, top-left and bottom-right.
  MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Messages are stored as UTF-8 so the tests can compare them with plain std::string literals.
    App().OnException = [this](const Text& message) { errors.push_back(ToUtf8(message)); };
  }
  void TearDown() override {
    App().OnException = nullptr;
    // This runs after every test, so a test that runs a form must leave App().MainForm() null when
    // it ends.
    EXPECT_EQ(App().MainForm(), nullptr);
  }
  std::vector<std::string> errors;
};

TEST_F(FormTest, RunShowsTheMainFormAndEndsWhenItCloses) {
  Form main(Described());
  Form owned(Described(), &main);
  int shows = 0;
  main.OnShow = [&] {
    ++shows;
    // PostMessageW rather than SendMessageW, so the WM_CLOSE arrives through the loop that Run is
    // pumping.
    PostMessageW(main.Handle(), WM_CLOSE, 0, 0);  // as the close button does
  };
  // Passing &main at construction makes main the Win32 owner of the second form's window.
  EXPECT_EQ(GetWindow(owned.Handle(), GW_OWNER), main.Handle());
  // Work posted before and during the loop runs; work still queued when the
  // loop ends runs too.
  std::vector<std::string> ran;
  // This is queued before Run starts; the expected order "before", "at close" shows that it runs
  // inside the loop, ahead of the close.
  App().Post([&] { ran.push_back("before"); });
  main.OnCloseRequest = [&] {
    App().Post([&] { ran.push_back("at close"); });
    // The post comes just before the close that ends the loop, so the expected "at close" shows
    // that queued work still runs after the loop's end has been requested.
    main.Close();
  };

  App().Run(main);

  EXPECT_EQ(shows, 1);
  EXPECT_EQ(ran, (std::vector<std::string>{"before", "at close"}));
  EXPECT_TRUE(IsWindow(main.Handle())) << "closing the main form ends the loop; the form object owns its window";
  MSG msg;
  // The filter on WM_QUIT together with PM_NOREMOVE only looks at the queue; a quit left there
  // would end the next message loop at once.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "a stray quit message is left";
}

TEST_F(FormTest, PostedWorkRunsAfterTheCurrentMessageAndErrorsAreShown) {
  Form form(Described());
  std::vector<std::string> order;
  form.OnKeyPress = [&](char16_t) {
    App().Post([&] {
      order.push_back("posted");
      throw Exception(u"deferred failed");
    });
    order.push_back("handler");
  };
  // SendMessageW delivers WM_CHAR synchronously (13 is a carriage return), so the handler has
  // finished when it returns while the posted work is still queued.
  SendMessageW(form.Handle(), WM_CHAR, 13, 0);
  EXPECT_EQ(order, std::vector<std::string>{"handler"});
  // Pumping runs the posted lambda. Its Exception goes to OnException instead of escaping the
  // pump, and true shows that no WM_QUIT was posted.
  ASSERT_TRUE(PumpMessages());
  EXPECT_EQ(order, (std::vector<std::string>{"handler", "posted"}));
  EXPECT_EQ(errors, std::vector<std::string>{"deferred failed"});
}

TEST_F(FormTest, OwnedWindowsGoWithTheirOwner) {
  auto owner = std::make_unique<Form>(Described());
  Form owned(Described(), owner.get());
  owner->Show();
  owned.Show();
  HWND ownedWindow = owned.Handle();
  EXPECT_EQ(GetWindow(ownedWindow, GW_OWNER), owner->Handle());
  bool closeAsked = false;
  owned.OnCloseRequest = [&] { closeAsked = true; };

  // Destroying the owner object takes its window and, with it, the owned window. The owned Form
  // object stays alive, but its handle is no longer a window and Owner() reads null.
  owner.reset();

  EXPECT_FALSE(IsWindow(ownedWindow));
  EXPECT_FALSE(closeAsked) << "an owned window goes without a close request";
  EXPECT_EQ(owned.Owner(), nullptr);
  EXPECT_TRUE(PumpMessages());
}

TEST_F(FormTest, TheCloseButtonAsksTheHandlerOrHides) {
  Form owner(Described());
  Form asking(Described(), &owner);
  Form plain(Described(), &owner);
  int asked = 0;
  asking.OnCloseRequest = [&] { ++asked; };
  asking.Show();
  plain.Show();
  // Both messages are posted, so they are handled inside PumpMessages, as a click on the close
  // button would be.
  PostMessageW(asking.Handle(), WM_CLOSE, 0, 0);
  PostMessageW(plain.Handle(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(PumpMessages());
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(asking.Visible()) << "the handler decides what happens";
  EXPECT_FALSE(plain.Visible()) << "without a handler a form that is not the main form hides";
  // Hiding leaves the window alive, unlike destroying it.
  EXPECT_TRUE(IsWindow(plain.Handle()));
}

TEST_F(FormTest, KeysReachTheFormOnlyWhenTypedIntoItAndErrorsStayInside) {
  Form form(Described());
  // WM_CHAR sent to this child panel does not reach the form's OnKeyPress, which is why 'a' is
  // missing from the expected keys.
  Panel child(form);
  std::u16string keys;
  form.OnKeyPress = [&](char16_t key) {
    keys += key;
    if (key == u'x') throw Exception(u"bad key");
    // An int is not an Exception, yet it is still caught and reported, with empty text.
    if (key == u'q') throw 42;
  };
  SendMessageW(form.Handle(), WM_CHAR, 13, 0);
  SendMessageW(child.Handle(), WM_CHAR, 'a', 0);
  SendMessageW(form.Handle(), WM_CHAR, 'x', 0);
  SendMessageW(form.Handle(), WM_CHAR, 'q', 0);
  // Each key is appended before its throw, so the keys that failed are still recorded.
  EXPECT_EQ(keys, u"\rxq");
  EXPECT_EQ(errors, (std::vector<std::string>{"bad key", ""})) << "an error of another type shows no text";
}

TEST_F(FormTest, OnShowRunsEachTimeAndTheStateSetBeforeShowingApplies) {
  Form form(Described());
  int shown = 0;
  form.OnShow = [&] { ++shown; };
  // Before the first Show, the state is stored and reported back, but the window stays hidden.
  form.SetWindowState(WindowState::Maximized);
  EXPECT_EQ(form.GetWindowState(), WindowState::Maximized);
  EXPECT_FALSE(form.Visible());
  form.Show();
  EXPECT_TRUE(IsZoomed(form.Handle()));
  form.Hide();
  form.Show();
  // OnShow fires on every Show, not only the first, and a Hide does not reset the stored Maximized
  // state.
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(form.GetWindowState(), WindowState::Maximized);
  // Once the form is shown, a state change takes effect on the window at once.
  form.SetWindowState(WindowState::Normal);
  EXPECT_FALSE(IsZoomed(form.Handle()));
  // This drains the messages produced by showing, hiding and zooming so that none reach the next
  // test.
  ASSERT_TRUE(PumpMessages());
}

TEST_F(FormTest, ClientAlignedControlsFillTheirParent) {
  Form form(Described());
  // The panel starts at the design size; Align::Client then keeps it equal to the form's whole
  // client area.
  Panel panel(form, 0, 0, 545, 376);
  panel.SetAlign(Align::Client);
  // The inner panel's own 1, 1, 10, 10 is overridden by client alignment inside the panel.
  Panel inner(panel, 1, 1, 10, 10);
  inner.SetAlign(Align::Client);

  struct Case {
    const char* name;
    int clientWidth, clientHeight;
    bool moveInner;
  } cases[] = {
      {"design size", 545, 376, false},
      {"form grown", 800, 600, false},
      {"form shrunk", 300, 200, false},
      {"inner moved away", 640, 480, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    form.SetClientSize(c.clientWidth, c.clientHeight);
    // After SetClientSize, SetBounds(10, 10, 5, 5) moves the inner panel away. It still ends at 1,
    // 1 with full size, so alignment wins even over the child's own bounds.
    if (c.moveInner) inner.SetBounds(10, 10, 5, 5);
    ASSERT_EQ(form.ClientWidth(), c.clientWidth);
    ASSERT_EQ(form.ClientHeight(), c.clientHeight);
    RECT p = BoundsInParent(panel.Handle());
    EXPECT_EQ(p.left, 0);
    EXPECT_EQ(p.top, 0);
    EXPECT_EQ(p.right, c.clientWidth);
    EXPECT_EQ(p.bottom, c.clientHeight);
    // Inside the panel's one-pixel bevel.
    EXPECT_EQ(inner.Left(), 1);
    EXPECT_EQ(inner.Top(), 1);
    // The inner panel loses one pixel on each side. For example, a 640 x 480 form gives a 638 x
    // 478 inner panel.
    EXPECT_EQ(inner.Width(), c.clientWidth - 2);
    EXPECT_EQ(inner.Height(), c.clientHeight - 2);
  }
}

TEST_F(FormTest, OuterBoundsAndFrames) {
  struct Case {
    const char* name;
    BorderStyle style;
    BorderIcons icons;
    DWORD present, absent;
  } cases[] = {
      {"sizeable", BorderStyle::Sizeable, BorderIcons{}, WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
       0},
      {"single, system menu only", BorderStyle::Single, BorderIcons{true, false, false}, WS_SYSMENU,
       WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FormDescription d = Described(c.style, c.icons);
    d.left = 10;
    d.top = 20;
    Form form(d);
    // The style bits show which frame and buttons each BorderStyle and BorderIcons pair produces.
    DWORD style = static_cast<DWORD>(GetWindowLongW(form.Handle(), GWL_STYLE));
    EXPECT_EQ(style & c.present, c.present);
    EXPECT_EQ(style & c.absent, 0u);
    EXPECT_EQ(form.ClientWidth(), 545) << "the description's client size, whatever the frame";
    EXPECT_EQ(form.ClientHeight(), 376);

    RECT rc;
    GetWindowRect(form.Handle(), &rc);
    EXPECT_EQ(form.Left(), 10);
    EXPECT_EQ(form.Top(), 20);
    EXPECT_EQ(form.Width(), rc.right - rc.left);
    EXPECT_EQ(form.Height(), rc.bottom - rc.top);
    // Width is the outer width, so it includes the frame and exceeds the 545-pixel client width.
    EXPECT_GT(form.Width(), 545);

    // SetBounds sets the outer rectangle, not the client size.
    form.SetBounds(Bounds{30, 40, 500, 400});
    EXPECT_EQ(form.Width(), 500);
    EXPECT_EQ(form.Height(), 400);

    // A size the program sets is kept even beyond the screen.
    const int wide = GetSystemMetrics(SM_CXSCREEN) + 300, tall = GetSystemMetrics(SM_CYSCREEN) + 200;
    form.SetBounds(Bounds{-8, -19, wide, tall});
    EXPECT_EQ(form.Left(), -8);
    EXPECT_EQ(form.Top(), -19);
    EXPECT_EQ(form.Width(), wide);
    EXPECT_EQ(form.Height(), tall);

    // Bounds set while maximised are where the window returns to.
    form.SetWindowState(WindowState::Maximized);
    // Show applies the stored Maximized state, so Width then reports the zoomed window's
    // rectangle.
    form.Show();
    GetWindowRect(form.Handle(), &rc);
    EXPECT_EQ(form.Width(), rc.right - rc.left);
    form.SetBounds(Bounds{50, 60, 420, 300});
    // SetBounds on a zoomed window leaves it zoomed; the new bounds only take effect once the
    // state returns to Normal.
    EXPECT_TRUE(IsZoomed(form.Handle()));
    form.SetWindowState(WindowState::Normal);
    EXPECT_EQ(form.Left(), 50);
    EXPECT_EQ(form.Top(), 60);
    EXPECT_EQ(form.Width(), 420);
    EXPECT_EQ(form.Height(), 300);
  }
  ASSERT_TRUE(PumpMessages());
}

std::wstring TempFile(const wchar_t* name, const std::string& bytes) {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  std::wstring path = std::wstring(dir) + name;
  // CREATE_ALWAYS replaces a file of the same name left from an earlier run.
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
  return path;
}

// A 16x16 32-bit icon file: directory, one entry, the bitmap and its mask.
std::string IconFileBytes() {
  std::string b;
  // Values are written little-endian, low byte first, as the icon file format stores them.
  auto u16 = [&](unsigned v) { b += char(v & 0xFF), b += char(v >> 8 & 0xFF); };
  auto u32 = [&](unsigned v) { u16(v & 0xFFFF), u16(v >> 16); };
  // Image size: a 40-byte header, 16 x 16 pixels at 4 bytes each (1024), and a mask of 16 rows of
  // 4 bytes (64), 1128 bytes in all.
  const unsigned image = 40 + 16 * 16 * 4 + 16 * 4;
  u16(0), u16(1), u16(1);                         // reserved, type icon, one image
  // The directory entry's width and height are 16, followed by a zero colour count and a zero
  // reserved byte.
  b += char(16), b += char(16), b += char(0), b += char(0);
  // Offset 22 is the 6-byte directory header plus one 16-byte entry, so the bitmap follows
  // straight after.
  u16(1), u16(32), u32(image), u32(22);           // planes, bits, size, offset
  // The height is 32, twice 16, because the header's height covers the colour image and the mask
  // together.
  u32(40), u32(16), u32(32), u16(1), u16(32);     // BITMAPINFOHEADER: double height
  u32(0), u32(0), u32(0), u32(0), u32(0), u32(0);
  // Every one of the 256 pixels gets the same 32-bit value.
  for (int i = 0; i < 16 * 16; ++i) u32(0xFF3366CC);
  // Each mask row is 16 bits padded to 4 bytes; all zero bits leave every pixel drawn.
  b.append(16 * 4, '\0');                          // AND mask
  return b;
}

TEST_F(FormTest, ApplicationIconFromFile) {
  Form form(Described());
  std::wstring bad = TempFile(L"vellix-ui-not-an-icon.ico", "this is no icon");
  // wchar_t is 16 bits on Windows, so the wide path can be viewed as char16_t text directly.
  const Text badPath(reinterpret_cast<const char16_t*>(bad.c_str()));
  HICON before = App().Icon();
  EXPECT_FALSE(App().SetIcon(badPath));
  EXPECT_EQ(App().Icon(), before) << "the icon stays as it was";

  std::wstring good = TempFile(L"vellix-ui-icon.ico", IconFileBytes());
  EXPECT_TRUE(App().SetIcon(Text(reinterpret_cast<const char16_t*>(good.c_str()))));
  ASSERT_NE(App().Icon(), nullptr);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(form.Handle(), WM_GETICON, ICON_BIG, 0)), App().Icon());
  Form later(Described());
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(later.Handle(), WM_GETICON, ICON_BIG, 0)), App().Icon());

  App().SetIcon(static_cast<HICON>(nullptr));  // back to the executable's own (none here)
  DeleteFileW(bad.c_str());
  DeleteFileW(good.c_str());
}

}  // namespace
}  // namespace vellix::ui
