#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "linux/Json.h"
#include "linux/MovieRequests.h"

namespace vellix::engine {
namespace {

TEST(LocalUrl, EncodesEverythingButUnreservedAndSlashAndDecodesBack) {
  const struct {
    std::string path, url;
  } cases[] = {
      {"/home/reader/Books/Sample.swf", "vellix://local/home/reader/Books/Sample.swf"},
      {"/home/reader/책 폴더/a b.swf", "vellix://local/home/reader/%EC%B1%85%20%ED%8F%B4%EB%8D%94/a%20b.swf"},
      {"/x/100%?#&=+;.txt", "vellix://local/x/100%25%3F%23%26%3D%2B%3B.txt"},
      {"/a\\b", "vellix://local/a%5Cb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Every byte except unreserved characters and the slash is percent-encoded as UTF-8, byte by
    // byte, so a space is %20 and each Korean syllable becomes three escapes. PathOfRequest, given
    // the part after the host, must return the path unchanged.
    EXPECT_EQ(LocalUrl(c.path), c.url);
    EXPECT_EQ(PathOfRequest(c.url.substr(std::string("vellix://local").size())), c.path);
  }
}

TEST(PathOfRequest, RefusesWhatNamesNoAbsolutePath) {
  // A request must decode to a path that starts with a slash and holds no NUL; otherwise the
  // result is empty. An escape without two hex digits is kept as written rather than refused.
  for (const char* bad : {"", "relative/x", "/a%00b"})
    EXPECT_EQ(PathOfRequest(bad), "") << bad;
  EXPECT_EQ(PathOfRequest("/a%zz%4"), "/a%zz%4") << "a broken escape stays as it is";
}

// The policy as directive -> its sources, each once.
std::map<std::string, std::set<std::string>> Directives(const std::string& policy) {
  // The policy is cut at each semicolon, and the first word of each piece names a directive. An
  // empty piece, as after a final semicolon, is skipped. A name seen twice fails the test, because
  // the map would otherwise merge both into one entry.
  std::map<std::string, std::set<std::string>> out;
  std::istringstream directives(policy);
  std::string directive;
  while (std::getline(directives, directive, ';')) {
    std::istringstream words(directive);
    std::string name, source;
    if (!(words >> name)) continue;
    EXPECT_EQ(out.count(name), 0u) << name << " twice";
    auto& sources = out[name];
    while (words >> source) sources.insert(source);
  }
  return out;
}

TEST(PagePolicy, OnlyTheViewersScriptsNoEvalNoNetworkNoFrames) {
  using Sources = std::set<std::string>;
  const Sources none{"'none'"};
  const Sources scheme{"vellix://local"};
  const struct {
    std::string folder, engine;
  } cases[] = {
      {"/usr/share/vellix", "vellix://local/usr/share/vellix/"},
      // What would end a source or a directive is encoded.
      {"/opt/책 뷰어;x,y'z/", "vellix://local/opt/%EC%B1%85%20%EB%B7%B0%EC%96%B4%3Bx%2Cy%27z/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    // The folder becomes a script source, with one slash added at its end only when it is missing.
    // A semicolon, comma or quote in the folder is percent-encoded.
    const auto policy = Directives(PagePolicy(c.folder));
    // Every directive is listed with its full source set, so an extra directive or source fails
    // the comparison just as a missing one does.
    const std::map<std::string, Sources> expected = {
        {"default-src", none},
        // The viewer's own files, WebAssembly compiled, no text run as code.
        {"script-src", {c.engine, "'wasm-unsafe-eval'"}},
        // Ruffle styles its element with <style> elements of its own.
        {"style-src", {"'unsafe-inline'"}},
        {"connect-src", scheme},
        {"img-src", scheme},
        {"media-src", scheme},
        {"font-src", scheme},
        {"worker-src", scheme},
        {"frame-src", none},
        {"child-src", none},
        {"object-src", none},
        {"base-uri", none},
        {"form-action", none},
        {"frame-ancestors", none},
    };
    EXPECT_EQ(policy, expected);
  }
}

TEST(IsPage, ExactlyThePageUnderTheScheme) {
  const std::string page = "/usr/share/vellix/player.html";
  const struct {
    const char* uri;
    bool page;
  } cases[] = {
      {"vellix://local/usr/share/vellix/player.html", true},
      {"vellix://local/usr/share/vellix/%70layer.html", true},  // the same path, one letter encoded
      {"vellix://local/usr/share/vellix/player.html?x=1", false},
      {"vellix://local/usr/share/vellix/player.html?", false},
      {"vellix://local/usr/share/vellix/player.html#top", false},
      {"vellix://local/usr/share/vellix/player.html/", false},
      {"vellix://local/usr/share/vellix/other.html", false},
      {"vellix://local/home/reader/Book/player.html", false},
      {"vellix://local/usr/share/vellix/x/../player.html", false},
      {"vellix://local/usr/share/vellix/player.html%00", false},
      {"vellix://localhost/usr/share/vellix/player.html", false},
      {"vellix://other/usr/share/vellix/player.html", false},
      {"vellix:///usr/share/vellix/player.html", false},
      {"file:///usr/share/vellix/player.html", false},
      {"http://127.0.0.1/usr/share/vellix/player.html", false},
      {"data:text/html,<script>1</script>", false},
      {"about:blank", false},
      {"javascript:1", false},
      {"", false},
  };
  // A URI is the page only with the host local, a path that decodes to exactly the page's path,
  // and nothing after it. A query or fragment (even an empty one), a trailing slash, dot segments,
  // an encoded NUL, or any other scheme or host all fail.
  for (const auto& c : cases) EXPECT_EQ(IsPage(c.uri, page), c.page) << c.uri;
  // The page's own LocalUrl, with its Korean and space escapes, is recognised.
  EXPECT_TRUE(IsPage(LocalUrl("/opt/책 뷰어/player.html"), "/opt/책 뷰어/player.html"));
  EXPECT_FALSE(IsPage("vellix://local/", "")) << "no page at all";
}

TEST(ContentType, ByExtensionAndTextsInTheWindowsCodePage) {
  // The extension decides the type and is compared without case. A name without an extension, or
  // whose only dot is in a folder name, is served as code page 949 text, like the .txt and .dat
  // files.
  EXPECT_EQ(ContentType("/v/ruffle/826bb.wasm"), "application/wasm");
  EXPECT_EQ(ContentType("/v/player.JS"), "text/javascript; charset=utf-8");
  EXPECT_EQ(ContentType("/b/Book.SWF"), "application/x-shockwave-flash");
  EXPECT_EQ(ContentType("/b/contents/pic.Jpg"), "image/jpeg");
  for (const char* text : {"/m/TxtData/memo1.txt", "/b/data.dat", "/b/noextension", "/b.dir/file"})
    EXPECT_EQ(ContentType(text), "text/plain; charset=windows-949") << text;
}

TEST(VariableNames, AsTheBridgeAndTheQueryTakeThem) {
  const struct {
    Text name;
    std::string bridge;
    std::optional<std::string> root;
  } cases[] = {
      {u"firstIndex", "_level0.firstIndex", "firstIndex"},
      {u"_root.BOOKLOAD_FIRSTPAGE", "_level0.BOOKLOAD_FIRSTPAGE", "BOOKLOAD_FIRSTPAGE"},
      {u"_level0.saveSuccess", "_level0.saveSuccess", "saveSuccess"},
      {u"\uBCC0\uC218\uBA85", "_level0.\xEB\xB3\x80\xEC\x88\x98\xEB\xAA\x85", "\xEB\xB3\x80\xEC\x88\x98\xEB\xAA\x85"},
      {u"clip.x", "_level0.clip.x", std::nullopt},
      {u"_level1.x", "_level1.x", std::nullopt},
      {u"_root.", "_level0.", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bridge);
    // Bridge names always carry a level: _root. becomes _level0., a _levelN. prefix stays, other
    // names get _level0. in front, and Korean goes as UTF-8. A root name exists only for a level 0
    // variable with no further dot, so clip.x, _level1.x and the empty name after _root. have
    // none.
    EXPECT_EQ(BridgeVariableName(c.name), c.bridge);
    EXPECT_EQ(RootVariableName(c.name), c.root);
  }
}

TEST(PlanMovieLoad, TheWayAMovieAndItsVariablesGoToThePage) {
  const std::string path = "/b/\xEC\xB1\x85/Demo.swf";
  const std::string url = "vellix://local/b/%EC%B1%85/Demo.swf";
  MovieKind as2{true, false, 0x123456};
  MovieKind as3{true, true, std::nullopt};
  MovieKind broken{};

  // about:blank is planned as blank whatever the kind and the variables.
  MovieLoad blank = PlanMovieLoad(u"about:blank", "", as2, {{u"x", u"1"}});
  EXPECT_EQ(blank.way, MovieLoad::Way::kBlank);

  // BOOKLOAD_FIRSTPAGE is given twice. The query holds it once, in its first place, with the later
  // value 12. Values are percent-encoded UTF-8. clip.x, which has no root name, is kept for later
  // under its bridge name.
  MovieLoad bridge = PlanMovieLoad(u"/b/\uCC45/Demo.swf", path, as2,
                                   {{u"_root.BOOKLOAD_FIRSTPAGE", u"1"}, {u"firstIndex", u"a&b=\uAC00"},
                                    {u"_root.BOOKLOAD_FIRSTPAGE", u"12"}, {u"clip.x", u"3"}});
  EXPECT_EQ(bridge.way, MovieLoad::Way::kBridge);
  EXPECT_EQ(bridge.url, url + "?BOOKLOAD_FIRSTPAGE=12&firstIndex=a%26b%3D%EA%B0%80");
  // The kind's 0x123456 is written as #123456.
  EXPECT_EQ(bridge.background, "#123456");
  EXPECT_EQ(bridge.later, (std::vector<std::pair<std::string, std::string>>{{"_level0.clip.x", "3"}}));

  MovieLoad direct = PlanMovieLoad(u"/b/\uCC45/Demo.swf", path, as3, {{u"firstIndex", u"5"}});
  // The as3 kind loads directly, with the variables as FlashVars under their own names. With no
  // colour in the kind, the background is #ffffff.
  EXPECT_EQ(direct.way, MovieLoad::Way::kDirect);
  EXPECT_EQ(direct.url, url) << "FlashVars, not the query, carry an ActionScript 3 movie's variables";
  EXPECT_EQ(direct.flashVars, (std::vector<std::pair<std::string, std::string>>{{"firstIndex", "5"}}));
  EXPECT_EQ(direct.background, "#ffffff");

  // Ruffle shows its own error for a movie it cannot play.
  EXPECT_EQ(PlanMovieLoad(u"/b/x.swf", "/b/x.swf", broken, {}).way, MovieLoad::Way::kDirect);
}

TEST(Json, TextsArriveAsTheSameTexts) {
  Json object = Json::Object();
  object.Set("a\"b", Json::String("line\nquote\" back\\ tab\t \x01 \xEA\xB0\x80"))
      .Set("list", Json::Pairs({{"x", "1"}}))
      .Set("on", Json::Bool(true))
      .Set("empty", Json::Object());
  EXPECT_EQ(object.Text(),
            "{\"a\\\"b\":\"line\\nquote\\\" back\\\\ tab\\t \\u0001 \xEA\xB0\x80\",\"list\":[[\"x\",\"1\"]],"
            "\"on\":true,\"empty\":{}}");
}

}  // namespace
}  // namespace vellix::engine
