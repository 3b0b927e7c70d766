#include "StepMovie.h"

#include <initializer_list>
#include <utility>

#include "swf/Actions.h"
#include "swf/MovieWriter.h"

namespace vellix::linuxtest {

using swf::Actions;
using swf::Rgb;
using Label = Actions::Label;

namespace {

// The interpreter's own variables on _level0 all begin with "vx_":
//   vx_n, vx_s0 ... vx_s<n-1>   the steps, loaded from <movie>.steps
//   vx_i                         the step running
//   vx_w                         frames waited in it
//   vx_seq                       reports sent
//   vx_id                        the movie's name in its reports
//   vx_op, vx_a ... vx_d         the running step's fields
//   vx_last                      the last report, for the screen
//   vx_f, vx_at                  frames played; "<step> / <frame>" for the screen

void Get(Actions& a, const char* name) { a.PushString(name).GetVariable(); }

// The value of the variable whose name the variable `field` holds.
void GetNamedBy(Actions& a, const char* field) {
  Get(a, field);
  a.GetVariable();
}

// Number(<value of name>)
void NumberOf(Actions& a, const char* name) {
  Get(a, name);
  a.PushNumber(1).PushString("Number").CallFunction();
}

void Increment(Actions& a, const char* name) {
  a.PushString(name);
  Get(a, name);
  a.PushNumber(1).Add2().SetVariable();
}

void SetNumber(Actions& a, const char* name, double value) { a.PushString(name).PushNumber(value).SetVariable(); }

// vx_url := (vx_b == "" ? "" : <value of the variable vx_b names>) + vx_c
void ComputeUrl(Actions& a) {
  const Label plain = a.NewLabel();
  a.PushString("vx_url");
  Get(a, "vx_c");
  a.SetVariable();
  Get(a, "vx_b");
  a.PushString("").Equals2().If(plain);
  a.PushString("vx_url");
  GetNamedBy(a, "vx_b");
  Get(a, "vx_url");
  a.Add2().SetVariable();
  a.Bind(plain);
}

// new <constructor>() stored in the variable named <prefix> + vx_i, left on
// the stack.
void NewNamed(Actions& a, const char* prefix, const char* constructor) {
  a.PushString(prefix);
  Get(a, "vx_i");
  a.Add2();
  a.PushNumber(0).PushString(constructor).NewObject().SetVariable();
  a.PushString(prefix);
  Get(a, "vx_i");
  a.Add2().GetVariable();
}

// The body of a load callback: _level0[this.vx_target] := value, where the
// value is what `pushValue` leaves on the stack.
template <typename PushValue>
Actions StoreForTarget(PushValue pushValue) {
  Actions f;
  f.PushString("_level0.");
  f.PushString("this").GetVariable().PushString("vx_target").GetMember();
  f.Add2();
  pushValue(f);
  f.SetVariable();
  return f;
}

// The rest of a step that waits: another frame until vx_w has counted to the
// number in `limit`, then (or at `done`, when the step's wait ended early)
// the count starts again and the next step runs.
void WaitFrames(Actions& a, const char* limit, Label done, Label end, Label next) {
  Get(a, "vx_w");
  NumberOf(a, limit);
  a.Less2().Not().If(done);
  Increment(a, "vx_w");
  a.Jump(end);
  a.Bind(done);
  SetNumber(a, "vx_w", 0);
  a.Jump(next);
}

constexpr int kCommandsPerFrame = 4;

// One frame of the interpreter: it starts once, then runs steps until one
// waits or it has sent kCommandsPerFrame commands.
Actions Tick() {
  Actions a;
  const Label started = a.NewLabel(), end = a.NewLabel(), loop = a.NewLabel(), next = a.NewLabel(),
              nextFrame = a.NewLabel(), sent = a.NewLabel();

  // Once: the steps file from the movie's own address.
  Get(a, "vx_started");
  a.PushUndefined().StrictEquals().Not().If(started);
  SetNumber(a, "vx_started", 1);
  SetNumber(a, "vx_i", 0);
  SetNumber(a, "vx_w", 0);
  SetNumber(a, "vx_seq", 0);
  SetNumber(a, "vx_pw", 100);
  SetNumber(a, "vx_f", 0);
  a.PushString("vx_u").PushString("_url").GetVariable().SetVariable();
  {
    const Label noQuery = a.NewLabel();
    a.PushString("vx_q").PushString("?").PushNumber(1);
    Get(a, "vx_u");
    a.PushString("indexOf").CallMethod().SetVariable();
    Get(a, "vx_q");
    a.PushNumber(0).Less2().If(noQuery);
    a.PushString("vx_u");
    Get(a, "vx_q");
    a.PushNumber(0).PushNumber(2);
    Get(a, "vx_u");
    a.PushString("substr").CallMethod().SetVariable();
    a.Bind(noQuery);
  }
  // vx_id := the file name: what follows the last "/", unescaped
  a.PushString("vx_id");
  a.PushString("/").PushNumber(1);
  Get(a, "vx_u");
  a.PushString("lastIndexOf").CallMethod().PushNumber(1).Add2();
  a.PushNumber(1);
  Get(a, "vx_u");
  a.PushString("substr").CallMethod();
  a.PushNumber(1).PushString("unescape").CallFunction().SetVariable();
  Get(a, "vx_u");
  a.PushString(".steps").Add2().LoadVariablesNum(0);
  a.Bind(started);

  // On the screen: the step and the frame, so that a screenshot tells a
  // movie that waits from one that no longer plays.
  Increment(a, "vx_f");
  a.PushString("vx_at");
  Get(a, "vx_i");
  a.PushString(" / ").Add2();
  Get(a, "vx_f");
  a.Add2().SetVariable();

  // Commands sent in this frame.
  SetNumber(a, "vx_k", 0);

  // Not loaded yet, or done.
  Get(a, "vx_n");
  a.PushUndefined().StrictEquals().If(end);
  a.Bind(loop);
  Get(a, "vx_i");
  NumberOf(a, "vx_n");
  a.Less2().Not().If(end);

  // The step's fields.
  a.PushString("vx_p").PushString("\t").PushNumber(1);
  a.PushString("vx_s");
  Get(a, "vx_i");
  a.Add2().GetVariable();
  a.PushString("split").CallMethod().SetVariable();
  int index = 0;
  for (const char* field : {"vx_op", "vx_a", "vx_b", "vx_c", "vx_d"}) {
    a.PushString(field);
    Get(a, "vx_p");
    a.PushNumber(index++).GetMember().SetVariable();
  }

  struct Op {
    const char* name;
    Label label;
  };
  std::vector<Op> ops;
  for (const char* name : {"fs", "report", "wait", "sleep", "clear", "set", "codepage", "loadvars", "fetch", "vars",
                           "clip", "loadmovienum", "poll", "id", "js", "geturl", "xml", "socket"})
    ops.push_back({name, a.NewLabel()});
  for (const Op& op : ops) {
    Get(a, "vx_op");
    a.PushString(op.name).Equals2().If(op.label);
  }
  a.Jump(next);  // a step of no kind is skipped

  auto at = [&](const char* name) -> Label {
    for (const Op& op : ops)
      if (std::string(op.name) == name) return op.label;
    return Label{};
  };

  // fs <command> <args>: fscommand(command, args)
  a.Bind(at("fs"));
  a.PushString("FSCommand:");
  Get(a, "vx_a");
  a.Add2();
  Get(a, "vx_b");
  a.FsCommandFromStack();
  a.Jump(sent);

  // report <name> <variable>: the variable's value, escaped after "v", or
  // "u" when it is undefined, to http://report.invalid/<id>/<seq>/<name>=
  a.Bind(at("report"));
  {
    const Label have = a.NewLabel();
    a.PushString("vx_v");
    GetNamedBy(a, "vx_b");
    a.SetVariable();
    a.PushString("vx_e").PushString("u").SetVariable();
    Get(a, "vx_v");
    a.PushUndefined().StrictEquals().If(have);
    a.PushString("vx_e").PushString("v");
    Get(a, "vx_v");
    a.PushNumber(1).PushString("escape").CallFunction();
    a.Add2().SetVariable();
    a.Bind(have);
    a.PushString("vx_last");
    Get(a, "vx_a");
    a.PushString(" = ").Add2();
    Get(a, "vx_v");
    a.Add2().SetVariable();
    a.PushString(Actions::FsCommandUrl(""));
    a.PushString("http://report.invalid/");
    Get(a, "vx_id");
    a.Add2().PushString("/").Add2();
    Get(a, "vx_seq");
    a.Add2().PushString("/").Add2();
    Get(a, "vx_a");
    a.Add2().PushString("=").Add2();
    Get(a, "vx_e");
    a.Add2();
    a.FsCommandFromStack();
    Increment(a, "vx_seq");
    a.Jump(sent);
  }

  // wait <variable> <frames>: until the variable is defined, at most that
  // many frames.
  a.Bind(at("wait"));
  {
    const Label done = a.NewLabel();
    GetNamedBy(a, "vx_a");
    a.PushUndefined().StrictEquals().Not().If(done);
    WaitFrames(a, "vx_b", done, end, next);
  }

  // sleep <frames>
  a.Bind(at("sleep"));
  {
    const Label done = a.NewLabel();
    WaitFrames(a, "vx_a", done, end, next);
  }

  // clear <variable>
  a.Bind(at("clear"));
  Get(a, "vx_a");
  a.PushUndefined().SetVariable();
  a.Jump(next);

  // set <variable> <text>
  a.Bind(at("set"));
  Get(a, "vx_a");
  Get(a, "vx_b");
  a.SetVariable();
  a.Jump(next);

  // codepage <1|0>: System.useCodepage
  a.Bind(at("codepage"));
  a.PushString("System").GetVariable().PushString("useCodepage");
  Get(a, "vx_a");
  a.PushString("1").Equals2().SetMember();
  a.Jump(next);

  // loadvars <unused> <prefix variable> <url>: loadVariablesNum(url, 0)
  a.Bind(at("loadvars"));
  ComputeUrl(a);
  Get(a, "vx_url");
  a.LoadVariablesNum(0);
  a.Jump(next);

  // fetch <result> <prefix variable> <url>: the text as it arrives
  // (LoadVars.onData), or "~failed".
  a.Bind(at("fetch"));
  {
    ComputeUrl(a);
    NewNamed(a, "vx_lv", "LoadVars");
    a.PushDuplicate().PushString("vx_target");
    Get(a, "vx_a");
    a.SetMember();
    a.PushDuplicate().PushString("onData");
    a.DefineFunction("", {"src"}, StoreForTarget([](Actions& f) {
                       const Label failed = f.NewLabel(), done = f.NewLabel();
                       f.PushString("src").GetVariable().PushUndefined().StrictEquals().If(failed);
                       f.PushString("src").GetVariable().Jump(done);
                       f.Bind(failed).PushString("~failed");
                       f.Bind(done);
                     }));
    a.SetMember();
    Get(a, "vx_url");
    a.PushNumber(1).PushString("vx_lv");
    Get(a, "vx_i");
    a.Add2().GetVariable().PushString("load").CallMethod().Pop();
    a.Pop();
    a.Jump(next);
  }

  // vars <object> <prefix variable> <url>: LoadVars.load into a new object
  // in the variable <object>; its variables are then <object>.<name>.
  a.Bind(at("vars"));
  {
    ComputeUrl(a);
    Get(a, "vx_a");
    a.PushNumber(0).PushString("LoadVars").NewObject().SetVariable();
    Get(a, "vx_url");
    a.PushNumber(1);
    GetNamedBy(a, "vx_a");
    a.PushString("load").CallMethod().Pop();
    a.Jump(next);
  }

  // clip <result> <prefix variable> <url>: a movie loaded into a new clip;
  // the result is "loaded" or "error:<code>".
  a.Bind(at("clip"));
  {
    ComputeUrl(a);
    // createEmptyMovieClip("vx_c" + vx_i, 100 + vx_i)
    a.PushNumber(100);
    Get(a, "vx_i");
    a.Add2();
    a.PushString("vx_c");
    Get(a, "vx_i");
    a.Add2();
    a.PushNumber(2).PushString("_level0").GetVariable().PushString("createEmptyMovieClip").CallMethod().Pop();
    NewNamed(a, "vx_l", "Object");
    a.PushDuplicate().PushString("vx_target");
    Get(a, "vx_a");
    a.SetMember();
    a.PushDuplicate().PushString("onLoadInit");
    a.DefineFunction("", {"t"}, StoreForTarget([](Actions& f) { f.PushString("loaded"); }));
    a.SetMember();
    a.PushDuplicate().PushString("onLoadError");
    a.DefineFunction("", {"t", "code"}, StoreForTarget([](Actions& f) {
                       f.PushString("error:").PushString("code").GetVariable().Add2();
                     }));
    a.SetMember();
    a.Pop();
    NewNamed(a, "vx_m", "MovieClipLoader");
    a.Pop();
    // vx_m<i>.addListener(vx_l<i>)
    a.PushString("vx_l");
    Get(a, "vx_i");
    a.Add2().GetVariable();
    a.PushNumber(1).PushString("vx_m");
    Get(a, "vx_i");
    a.Add2().GetVariable().PushString("addListener").CallMethod().Pop();
    // vx_m<i>.loadClip(vx_url, vx_c<i>)
    a.PushString("vx_c");
    Get(a, "vx_i");
    a.Add2().GetVariable();
    Get(a, "vx_url");
    a.PushNumber(2).PushString("vx_m");
    Get(a, "vx_i");
    a.Add2().GetVariable().PushString("loadClip").CallMethod().Pop();
    a.Jump(next);
  }

  // loadmovienum <level> <prefix variable> <url>
  a.Bind(at("loadmovienum"));
  {
    ComputeUrl(a);
    Get(a, "vx_url");
    a.PushString("_level");
    Get(a, "vx_a");
    a.Add2();
    a.GetUrl2(swf::kGetUrlPlain);
    a.Jump(next);
  }

  // poll <variable> <prefix variable> <url> <frames>: loads the url's
  // variables twice a second until the variable is defined, at most that
  // many frames. A test signals the movie by writing the file.
  a.Bind(at("poll"));
  {
    const Label done = a.NewLabel(), notYet = a.NewLabel();
    GetNamedBy(a, "vx_a");
    a.PushUndefined().StrictEquals().Not().If(done);
    Get(a, "vx_w");
    NumberOf(a, "vx_d");
    a.Less2().Not().If(done);
    // Every 15th frame, with the frame in the query so that no cache answers.
    Get(a, "vx_pw");
    a.PushNumber(15).Less2().If(notYet);
    SetNumber(a, "vx_pw", 0);
    ComputeUrl(a);
    Get(a, "vx_url");
    a.PushString("?frame=").Add2();
    Get(a, "vx_w");
    a.Add2().LoadVariablesNum(0);
    a.Bind(notYet);
    Increment(a, "vx_pw");
    Increment(a, "vx_w");
    a.Jump(end);
    a.Bind(done);
    SetNumber(a, "vx_w", 0);
    SetNumber(a, "vx_pw", 100);
    a.Jump(next);
  }

  // id <name>: the movie's name in its reports from now on
  a.Bind(at("id"));
  a.PushString("vx_id");
  Get(a, "vx_a");
  a.SetVariable();
  a.Jump(next);

  // js <result> <function> <argument>: <result> := the value of
  // ExternalInterface.call(function, argument); undefined when the call
  // returned nothing.
  a.Bind(at("js"));
  Get(a, "vx_a");
  Get(a, "vx_c");
  Get(a, "vx_b");
  a.PushNumber(2).PushString("flash").GetVariable().PushString("external").GetMember();
  a.PushString("ExternalInterface").GetMember().PushString("call").CallMethod().SetVariable();
  a.Jump(next);

  // geturl <url> <target>: getURL(url, target)
  a.Bind(at("geturl"));
  Get(a, "vx_a");
  Get(a, "vx_b");
  a.GetUrl2(swf::kGetUrlPlain);
  a.Jump(next);

  // xml <result> <prefix variable> <url>: XML.load; the result is "loaded"
  // or "failed" (onLoad's success).
  a.Bind(at("xml"));
  {
    ComputeUrl(a);
    NewNamed(a, "vx_x", "XML");
    a.PushDuplicate().PushString("vx_target");
    Get(a, "vx_a");
    a.SetMember();
    a.PushString("onLoad");
    a.DefineFunction("", {"ok"}, StoreForTarget([](Actions& f) {
                       const Label failed = f.NewLabel(), done = f.NewLabel();
                       f.PushString("ok").GetVariable().Not().If(failed);
                       f.PushString("loaded").Jump(done);
                       f.Bind(failed).PushString("failed");
                       f.Bind(done);
                     }));
    a.SetMember();
    Get(a, "vx_url");
    a.PushNumber(1).PushString("vx_x");
    Get(a, "vx_i");
    a.Add2().GetVariable().PushString("load").CallMethod().Pop();
    a.Jump(next);
  }

  // socket <result> <host> <port>: XMLSocket.connect; the result is
  // "connected" or "failed" (onConnect's success), or "refused" when
  // connect itself said no.
  a.Bind(at("socket"));
  {
    const Label asked = a.NewLabel();
    NewNamed(a, "vx_xs", "XMLSocket");
    a.PushDuplicate().PushString("vx_target");
    Get(a, "vx_a");
    a.SetMember();
    a.PushString("onConnect");
    a.DefineFunction("", {"ok"}, StoreForTarget([](Actions& f) {
                       const Label failed = f.NewLabel(), done = f.NewLabel();
                       f.PushString("ok").GetVariable().Not().If(failed);
                       f.PushString("connected").Jump(done);
                       f.Bind(failed).PushString("failed");
                       f.Bind(done);
                     }));
    a.SetMember();
    NumberOf(a, "vx_c");
    Get(a, "vx_b");
    a.PushNumber(2).PushString("vx_xs");
    Get(a, "vx_i");
    a.Add2().GetVariable().PushString("connect").CallMethod();
    a.If(asked);
    Get(a, "vx_a");
    a.PushString("refused").SetVariable();
    a.Bind(asked);
    a.Jump(next);
  }

  // A few commands a frame, then the next frame: the viewer serves them
  // one after another in the order sent.
  a.Bind(sent);
  Increment(a, "vx_k");
  Get(a, "vx_k");
  a.PushNumber(kCommandsPerFrame).Less2().If(next);
  a.Jump(nextFrame);

  a.Bind(next);
  Increment(a, "vx_i");
  a.Jump(loop);
  a.Bind(nextFrame);
  Increment(a, "vx_i");
  a.Bind(end);
  return a;
}

const Rgb kInk{0x20, 0x24, 0x33};
const Rgb kBand{0x2B, 0x4C, 0x7E};
const Rgb kWhite{0xFF, 0xFF, 0xFF};
const Rgb kFieldEdge{0x8A, 0x94, 0xA8};

Rgb FromHex(unsigned rgb) {
  return Rgb{static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb)};
}

}  // namespace

std::string StepMovie(const StepMovieLook& look) {
  swf::MovieWriter movie({8, look.width, look.height, 60, FromHex(look.background)});
  swf::Timeline& root = movie.root();
  const swf::CharacterId font = movie.DefineDeviceFont("_sans");
  std::uint16_t depth = 1;
  auto text = [&](const std::string& content, const std::string& variable, int x, int y, int width, int size,
                  Rgb color, bool box) {
    if (box) root.Place(depth++, movie.DefineRectangle(width, size * 2, kWhite, swf::Outline{1, kFieldEdge}), x, y);
    swf::TextFieldSpec t;
    t.width = width - 8;
    t.height = size * 2 - 2;
    t.font = font;
    t.fontSize = size;
    t.color = color;
    t.text = content;
    t.variable = variable;
    t.selectable = false;
    root.Place(depth++, movie.DefineTextField(t), x + 4, y + 2);
  };
  const int w = look.width;
  const int size = look.width >= 700 ? 18 : 14;
  root.Place(depth++, movie.DefineRectangle(w, size * 3, kBand), 0, 0);
  text(look.heading, "", 16, size / 2, w - 32, size + 4, kWhite, false);
  const int labelWidth = w * 2 / 5, fieldX = 24 + labelWidth, fieldWidth = w - fieldX - 24;
  int y = size * 4;
  const std::pair<const char*, const char*> rows[] = {
      {"무비 (vx_id)", "vx_id"},
      {"시작 페이지 (firstIndex)", "firstIndex"},
      {"팝업 시작 페이지", "BOOKLOAD_FIRSTPAGE"},
      {"명령줄 인수 (변수명)", "변수명"},
      {"메모 폴더 (loadTxt)", "loadTxt"},
      {"불러온 메모 (memo)", "memo"},
      {"마지막 보고", "vx_last"},
      {"단계 / 프레임", "vx_at"},
  };
  for (const auto& [label, variable] : rows) {
    text(label, "", 24, y, labelWidth, size, kInk, false);
    text("", variable, fieldX, y, fieldWidth, size, kInk, true);
    y += size * 2 + size / 2;
  }
  const Actions tick = Tick();
  root.Do(tick).ShowFrame();
  root.Do(tick).ShowFrame();
  return movie.Finish();
}

std::string PlainMovie() {
  swf::MovieWriter movie({8, 200, 100, 12, Rgb{0xDD, 0xEE, 0xDD}});
  movie.root().Place(1, movie.DefineRectangle(100, 50, Rgb{0x40, 0x80, 0x40}), 50, 25).ShowFrame();
  return movie.Finish();
}

}  // namespace vellix::linuxtest
