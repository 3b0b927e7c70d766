/*
 * Each fake answers for one shell interface and turns every call into a line in a shared Journal,
 * so a test can compare the whole order of events as a list of strings. The window fakes prefix
 * their lines with a name such as "book" or "popup1", and the start-up fake writes bare lines.
 * FakeBook builds the screen, loop, exception display and book window around the journal of its
 * FakeWorld. Ports() hands all of them to the code under test as one bundle. FakeLoop holds posted
 * work until the test calls RunPosted. FakeStartup hands out its single prepared book window and
 * runs a test hook between showing it and logging "loop ended".
 */
#pragma once
// Recording fakes of what a shell gives the book window and the popups: the
// windows, the screen, the main loop, the exception display and the start-up
// steps. They write to the same journal as the command fakes.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "app/Startup.h"
#include "book/VellixViewerMainFormUnit.h"
#include "commands/Fakes.h"
#include "os/Exception.h"
#include "popup/VellixViewerChildFormunit.h"

namespace vellix::testing {

// Formats as left,top,widthxheight: left 10, top 20, width 300, height 200 gives "10,20,300x200".
inline std::string ShowBounds(const Bounds& b) {
  return std::to_string(b.left) + "," + std::to_string(b.top) + "," + std::to_string(b.width) + "x" +
         std::to_string(b.height);
}

// The "?" after the switch is reached only by a value outside the three enumerators, since every
// listed case returns.
inline const char* StateName(WindowState state) {
  switch (state) {
    case WindowState::Normal: return "normal";
    case WindowState::Maximized: return "maximized";
    case WindowState::Minimized: return "minimized";
  }
  return "?";
}

class FakeFormWindow : public FormWindow {
 public:
  // The journal is held by reference and must outlive the window; size starts as the given outer
  // size until SetBounds replaces it.
  FakeFormWindow(Journal& journal, std::string name, Size outer) : size(outer), journal_(journal), name_(std::move(name)) {}
  void SetCaption(const Text& caption) override { Log(".caption=" + ShowText(caption)); }
  // Only width and height are kept, so OuterSize reports the last bounds' size while left and top
  // survive only in the journal.
  void SetBounds(const Bounds& b) override {
    Log(".bounds=" + ShowBounds(b));
    size = Size{b.width, b.height};
  }
  Size OuterSize() const override { return size; }
  void SetWindowState(WindowState state) override {
    Log(std::string(".state=") + StateName(state));
    this->state = state;
  }
  // A second Show on a visible window logs nothing and does not run OnShow again; OnShow runs
  // before ".show" is logged, so anything it journals comes first.
  void Show() override {
    if (visible) return;
    if (OnShow) OnShow();
    Log(".show");
    visible = true;
  }
  // Unlike Show, Hide logs every call, even on a window already hidden.
  void Hide() override {
    Log(".hide");
    visible = false;
  }
  void Close() override { Log(".close"); }
  void BringToFront(int delayMs) override { Log(".bring-to-front after " + std::to_string(delayMs) + " ms"); }

  // What the shell does for the reader.
  void TypeKey(char16_t key) {
    // With no handler set, the key is dropped without a journal line.
    if (OnKeyPress) OnKeyPress(key);
  }
  // With a close handler set, the fake leaves the decision to it and does not close by itself;
  // without one it logs ".close" straight away.
  void PressCloseButton() {
    if (OnCloseRequest)
      OnCloseRequest();
    else
      Close();
  }

  Size size;
  WindowState state = WindowState::Normal;
  bool visible = false;

 private:
  // Lines read as name plus suffix, e.g. "book.show" or "popup1.bounds=0,0,551x405".
  void Log(const std::string& what) { journal_.push_back(name_ + what); }
  Journal& journal_;
  std::string name_;
};

// Posted work waits until the test lets the loop run.
class FakeLoop : public MainLoop {
 public:
  // Nothing runs here, so the test decides when posted work happens, and code that posts and
  // returns can be checked in between.
  void Post(std::function<void()> work) override { queue.push_back(std::move(work)); }
  // Runs what is queued now, and what that queues, until nothing is left.
  void RunPosted() {
    // The queue is checked again after each job, so work posted by a job runs in the same call; a
    // job that always reposts keeps this loop going forever.
    while (!queue.empty()) {
      // The job is taken out before it runs, so anything it posts lands behind the rest of the
      // queue.
      auto work = std::move(queue.front());
      queue.pop_front();
      work();
    }
  }
  std::deque<std::function<void()>> queue;
};

class FakeScreen : public Screen {
 public:
  Size ScreenSize() override { return size; }
  // Tests may change size before the book reads it.
  Size size{1024, 768};
};

class FakeExceptions : public ExceptionDisplay {
 public:
  explicit FakeExceptions(Journal& journal) : journal_(journal) {}
  // Every shown exception becomes one journal line, "exception " followed by the message.
  void ShowException(const Text& message) override { journal_.push_back("exception " + ShowText(message)); }

 private:
  Journal& journal_;
};

// A popup window: "popupN" and its control "popupN.flash".
class FakeChildWindow : public ChildWindow {
 public:
  // Creation raises the counter that alive points to, and the destructor lowers it, so the counter
  // must outlive every popup; each popup starts at an outer size of 551x405.
  FakeChildWindow(Journal& journal, const std::string& name, int* alive)
      : form(journal, name, Size{551, 405}), flash(journal, name + ".flash"), alive_(alive) {
    ++*alive_;
  }
  ~FakeChildWindow() override { --*alive_; }
  FakeFormWindow& Form() override { return form; }
  FakeFlash& Flash() override { return flash; }

  FakeFormWindow form;
  FakeFlash flash;

 private:
  int* alive_;
};

// The book window "book" with its control "movie" and dialogs; it builds the
// popups and keeps a pointer to each, so tests can act on them.
class FakePlayerWindow : public PlayerWindow {
 public:
  // The five journal names are "book", "movie", "img", "file" and "open".
  explicit FakePlayerWindow(Journal& journal)
      : form(journal, "book", Size{816, 638}),
        flash(journal, "movie"),
        img(journal, "img", Text()),
        file(journal, "file", Text()),
        open(journal, "open", Text()),
        journal_(journal) {}
  FakeFormWindow& Form() override { return form; }
  FakeFlash& Flash() override { return flash; }
  FileDialog& ImgSaveDialog() override { return img; }
  FileDialog& FileSaveDialog() override { return file; }
  FileDialog& FileOpenDialog() override { return open; }
  std::unique_ptr<ChildWindow> CreateChildWindow(const FormDescription& form,
                                                const PanelDescription& panel) override {
    // Names count every popup made, not the live ones, and popups never shrinks, so popup2 stays
    // popup2 after popup1 is gone.
    const std::string name = "popup" + std::to_string(popups.size() + 1);
    // One summary line per popup, e.g. "popup1 created: 300x200 normal single close only info-text
    // panel"; either minimize or maximize counts as " min/max".
    journal_.push_back(name + " created: " + std::to_string(form.clientWidth) + "x" +
                       std::to_string(form.clientHeight) + " " + StateName(form.windowState) +
                       (form.borderStyle == BorderStyle::Single ? " single" : " sizeable") +
                       (form.borderIcons.minimize || form.borderIcons.maximize ? " min/max" : " close only") +
                       (panel.color == clInfoText ? " info-text panel" : " other panel"));
    // The caller owns the window; the raw pointer in popups stays after the caller destroys it,
    // which popupsAlive lets a test notice.
    auto window = std::make_unique<FakeChildWindow>(journal_, name, &popupsAlive);
    popups.push_back(window.get());
    return window;
  }

  FakeFormWindow form;
  FakeFlash flash;
  FakeSaveDialog img;
  FakeSaveDialog file;
  FakeSaveDialog open;
  std::vector<FakeChildWindow*> popups;  // every one made; check popupsAlive first
  int popupsAlive = 0;

 private:
  Journal& journal_;
};

// Every port of the book window, wired to one journal.
struct FakeBook {
  // The bundle refers to members of this FakeBook, which must therefore outlive the code that uses
  // the ports.
  PlayerFormPorts Ports() {
    return PlayerFormPorts{screen, loop, exceptions, world.shell, world.messages, world.files,
                           world.search, world.drives, world.environment, world.refusals};
  }

  FakeWorld world;
  // Members are built in declaration order, so world exists before journal, exceptions and window
  // bind to its journal.
  Journal& journal = world.journal;
  FakeScreen screen;
  FakeLoop loop;
  FakeExceptions exceptions{world.journal};
  FakePlayerWindow window{world.journal};
};

// The start-up steps, journaled; the book window it builds is `window`.
class FakeStartup : public StartupShell {
 public:
  // The window is handed out on the first successful CreatePlayerWindow; after that window_ is
  // empty.
  FakeStartup(Journal& journal, std::unique_ptr<FakePlayerWindow> window)
      : journal_(journal), window_(std::move(window)) {}
  // Only the one path set in existingFile exists; every other path is reported missing.
  bool FileExists(const Text& path) override { return path == existingFile; }
  void SetIconFromFile(const Text& path) override {
    journal_.push_back("icon from file " + ShowText(path));
    // The attempt is journaled before the throw, so a failed icon still leaves its line.
    if (iconInvalid) throw Exception(u"no valid icon");
  }
  void SetIconOfFileType(const Text& path) override { journal_.push_back("icon of file type " + ShowText(path)); }
  void Initialize() override { journal_.push_back("initialize"); }
  void SetMainFormOnTaskBar(bool on) override { journal_.push_back(on ? "task bar on" : "task bar off"); }
  // The request is journaled before controlMissing can throw; created is set only when the window
  // is actually handed over.
  std::unique_ptr<PlayerWindow> CreatePlayerWindow(const FormDescription& form) override {
    journal_.push_back("book window created: " + ShowText(form.caption) + " " + std::to_string(form.clientWidth) +
                       "x" + std::to_string(form.clientHeight));
    if (controlMissing) throw Exception(u"Class not registered");
    created = window_.get();
    return std::move(window_);
  }
  // duringRun stands for whatever happens while the loop runs: it comes after the book window is
  // shown and before "loop ended".
  void Run(FormWindow& main) override {
    journal_.push_back("run");
    main.Show();
    if (duringRun) duringRun();
    journal_.push_back("loop ended");
  }

  Text existingFile;
  bool iconInvalid = false;
  bool controlMissing = false;
  std::function<void()> duringRun;
  FakePlayerWindow* created = nullptr;

 private:
  Journal& journal_;
  std::unique_ptr<FakePlayerWindow> window_;
};

}  // namespace vellix::testing
