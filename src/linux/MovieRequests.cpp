/*
 * Builds and reads the scheme's addresses, the page's policy and content types, and plans how a
 * movie and its variables reach Ruffle. LocalUrl percent-encodes an absolute path with Encode, and
 * PathOfRequest decodes it back. IsPage runs a URI's path through that same decoding before
 * comparing it with the page's path. PlanMovieLoad sorts each variable by RootVariableName into
 * the movie's query or flash vars, or else into those the bridge sets later under
 * BridgeVariableName.
 */
#include "linux/MovieRequests.h"

#include <cstdio>

namespace vellix::engine {

const char kScheme[] = "vellix";

namespace {

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

std::string Encode(const std::string& text, bool keepSlash) {
  std::string out;
  for (unsigned char c : text) {
    if (Unreserved(c) || (keepSlash && c == '/')) {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      // "%%%02X" writes a percent sign and two uppercase hex digits, so a space (0x20) becomes
      // "%20"; the three characters and the NUL fill hex[4].
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string LowerExtension(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder, so "/a.b/file" has no extension and gets the
  // default type below.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  std::string ext = path.substr(dot);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return ext;
}

bool StartsWith(const Text& s, const Text& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

std::string Hex(std::uint32_t rgb) {
  char css[8];
  // Masked to 24 bits so the text always fits "#rrggbb" and its NUL in eight bytes; 0xFFFFFF gives
  // "#ffffff".
  std::snprintf(css, sizeof css, "#%06x", rgb & 0xFFFFFFu);
  return css;
}

}  // namespace

std::string LocalUrl(const std::string& absolutePath) {
  return std::string(kScheme) + "://local" + Encode(absolutePath, true);
}

std::string PathOfRequest(const std::string& requestPath) {
  std::string out;
  for (std::size_t i = 0; i < requestPath.size(); ++i) {
    char c = requestPath[i];
    // A percent sign needs two characters after it that are both hex digits; otherwise it is kept
    // as it stands, so "%4G" stays "%4G".
    if (c == '%' && i + 2 < requestPath.size()) {
      int hi = HexValue(requestPath[i + 1]), lo = HexValue(requestPath[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += c;
  }
  // A relative path or a decoded NUL ("%00") gives the empty string, which IsPage treats as no
  // page.
  if (out.empty() || out[0] != '/' || out.find('\0') != std::string::npos) return std::string();
  return out;
}

std::string PagePolicy(const std::string& engineFolder) {
  const std::string scheme = std::string(kScheme) + "://local";
  std::string engine = LocalUrl(engineFolder);
  // Ending the source in a slash makes it match every file inside the folder, not only one exact
  // path.
  if (engine.back() != '/') engine += '/';
  return "default-src 'none'; "
         "script-src " + engine + " 'wasm-unsafe-eval'; "
         "style-src 'unsafe-inline'; "
         "connect-src " + scheme + "; "
         "img-src " + scheme + "; "
         "media-src " + scheme + "; "
         "font-src " + scheme + "; "
         "worker-src " + scheme + "; "
         "frame-src 'none'; child-src 'none'; object-src 'none'; "
         "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

bool IsPage(const std::string& uri, const std::string& pagePath) {
  const std::string prefix = std::string(kScheme) + "://local/";
  if (uri.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string path = uri.substr(prefix.size() - 1);
  if (path.find_first_of("?#") != std::string::npos) return false;
  const std::string decoded = PathOfRequest(path);
  return !decoded.empty() && decoded == pagePath;
}

std::string ContentType(const std::string& path) {
  static const std::map<std::string, std::string> types = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".swf", "application/x-shockwave-flash"},
      {".spl", "application/futuresplash"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".ttc", "font/collection"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".bmp", "image/bmp"},
      {".mp3", "audio/mpeg"},
      {".flv", "video/x-flv"},
      {".mp4", "video/mp4"},
  };
  auto found = types.find(LowerExtension(path));
  if (found != types.end()) return found->second;
  return "text/plain; charset=windows-949";
}

std::string BridgeVariableName(const Text& name) {
  if (StartsWith(name, u"_level")) return ToUtf8(name);
  // substr(6) drops "_root.", so "_root.x" becomes "_level0.x", while "_level3.y" passes through
  // unchanged above.
  if (StartsWith(name, u"_root.")) return "_level0." + ToUtf8(name.substr(6));
  return "_level0." + ToUtf8(name);
}

std::optional<std::string> RootVariableName(const Text& name) {
  Text bare = name;
  if (StartsWith(bare, u"_root."))
    bare = bare.substr(6);
  else if (StartsWith(bare, u"_level0."))
    bare = bare.substr(8);
  // A dot, slash or colon left after the prefix addresses something other than a plain _root
  // variable, so "_root.a.b" gives none.
  if (bare.empty() || bare.find(u'.') != Text::npos || bare.find(u'/') != Text::npos ||
      bare.find(u':') != Text::npos)
    return std::nullopt;
  return ToUtf8(bare);
}

std::string Query(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out += '&';
    out += Encode(name, false) + "=" + Encode(value, false);
  }
  return out;
}

MovieLoad PlanMovieLoad(const Text& movie, const std::string& path, const MovieKind& kind,
                        const std::vector<std::pair<Text, Text>>& variables) {
  MovieLoad load;
  // The load stays kBlank, with no address.
  if (movie == u"about:blank" || movie.empty()) return load;
  load.url = LocalUrl(path);
  // A movie without a known stage colour gets white, "#ffffff".
  load.background = Hex(kind.background.value_or(0xFFFFFF));
  std::vector<std::pair<std::string, std::string>> root;
  for (const auto& [name, value] : variables) {
    std::optional<std::string> bare = RootVariableName(name);
    // A later value of the same variable replaces the earlier one.
    auto& list = bare ? root : load.later;
    const std::string key = bare ? *bare : BridgeVariableName(name);
    bool replaced = false;
    for (auto& pair : list)
      if (pair.first == key) {
        pair.second = ToUtf8(value);
        replaced = true;
      }
    if (!replaced) list.emplace_back(key, ToUtf8(value));
  }
  // A movie that cannot be read, or one of ActionScript 3, takes its root variables as flash vars;
  // the others stay in load.later.
  if (!kind.playable || kind.actionScript3) {
    load.way = MovieLoad::Way::kDirect;
    load.flashVars = root;
    return load;
  }
  load.way = MovieLoad::Way::kBridge;
  // For example, root [("a", "1 2")] turns ".../m.swf" into ".../m.swf?a=1%202".
  if (!root.empty()) load.url += "?" + Query(root);
  return load;
}

}  // namespace vellix::engine
