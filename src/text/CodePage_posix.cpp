/*
 * Converts between UTF-16 Text and code page 949 bytes with iconv, one character at a time, so
 * that a character iconv rejects becomes "?" instead of failing the whole string. Bytes and code
 * units below 0x80 pass straight through without iconv. Each direction keeps a function-local
 * static Converter, opened on its first call and kept for the process.
 */
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "text/CodePage.h"

namespace vellix {
namespace {

// One iconv descriptor per direction, opened on first use.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    // iconv_open reports failure as (iconv_t)-1; both converters here involve CP949, hence the
    // message.
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv: code page 949 is not available");
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts one unit of input; false when iconv rejects it.
  bool Convert(const char* in, std::size_t inLen, std::string& out) {
    // Resets the conversion state, so a unit rejected earlier leaves nothing behind for the next.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char buf[16];
    char* src = const_cast<char*>(in);
    char* dst = buf;
    std::size_t left = inLen, room = sizeof buf;
    // A unit counts as rejected when iconv fails or leaves input unconsumed, as with half a
    // character.
    if (iconv(cd_, &src, &left, &dst, &room) == static_cast<std::size_t>(-1) || left != 0) return false;
    out.append(buf, static_cast<std::size_t>(dst - buf));
    return true;
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::string ToAnsi(const Text& text) {
  static Converter conv("CP949", "UTF-16LE");
  std::string out;
  out.reserve(text.size() * 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    std::size_t units = 1;
    // A high surrogate followed by a low one is converted as one 4-byte unit; any other unit goes
    // alone.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) units = 2;
    unsigned char in[4];
    for (std::size_t k = 0; k < units; ++k) {
      // Low byte first, matching UTF-16LE.
      in[2 * k] = static_cast<unsigned char>(text[i + k] & 0xFF);
      in[2 * k + 1] = static_cast<unsigned char>(text[i + k] >> 8);
    }
    if (!conv.Convert(reinterpret_cast<const char*>(in), 2 * units, out)) out += '?';
    // Steps over the low surrogate of a pair.
    i += units - 1;
  }
  return out;
}

Text FromAnsi(const std::string& bytes) { return FromAnsi(bytes.data(), bytes.size()); }

Text FromAnsi(const char* bytes, std::size_t size) {
  // Bytes below 128 are the same characters in code page 949; a text of
  // those alone is widened as it is.
  std::size_t ascii = 0;
  while (ascii < size && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
  if (ascii == size) return Text(bytes, bytes + size);

  static Converter conv("UTF-16LE", "CP949");
  Text out(bytes, bytes + ascii);
  out.reserve(size);
  for (std::size_t i = ascii; i < size; ++i) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out += static_cast<char16_t>(b);
      continue;
    }
    std::string u16;
    bool ok = false;
    // A lead byte with its trail byte, else the byte alone.
    if (i + 1 < size && conv.Convert(&bytes[i], 2, u16)) {
      ok = true;
      ++i;
    } else if (conv.Convert(&bytes[i], 1, u16)) {
      ok = true;
    }
    if (!ok || u16.empty()) {
      out += u'?';
      continue;
    }
    // Output bytes are paired into code units, low byte first.
    for (std::size_t k = 0; k + 1 < u16.size(); k += 2)
      out += static_cast<char16_t>(static_cast<unsigned char>(u16[k]) | (static_cast<unsigned char>(u16[k + 1]) << 8));
  }
  return out;
}

}  // namespace vellix
