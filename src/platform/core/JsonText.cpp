/*
 * Runs the library's event parser through a wrapper that counts nesting, keeps the error details
 * and passes the document on to a builder. Both parse calls go through ParseInto, which picks the
 * message after a failed run and throws FileError. The line and column are worked out from the
 * text at that point, so a good parse does not pay for them. Excerpt goes the other way, from a
 * value to a short string.
 */
#include "platform/core/JsonText.hpp"

#include <algorithm>

#include "platform/core/FileError.hpp"

namespace qr {

using nlohmann::json;

namespace {

// A document builder (the library's, or the compact one) with a bound on nesting and the error
// kept for our message.
template <class Target> class BoundedBuilder {
 public:
  explicit BoundedBuilder(Target& out) : _out(out) {}

  bool null() { return _out.null(); }
  bool boolean(bool v) { return _out.boolean(v); }
  bool number_integer(json::number_integer_t v) { return _out.number_integer(v); }
  bool number_unsigned(json::number_unsigned_t v) { return _out.number_unsigned(v); }
  bool number_float(json::number_float_t v, const json::string_t& s) { return _out.number_float(v, s); }
  bool string(json::string_t& v) { return _out.string(v); }
  bool binary(json::binary_t& v) { return _out.binary(v); }
  // The depth test comes first, so the target is not told of a container past the bound. Returning
  // false makes the parser stop.
  bool start_object(std::size_t n) { return Deeper() && _out.start_object(n); }
  bool key(json::string_t& v) { return _out.key(v); }
  bool end_object() {
    --_depth;
    return _out.end_object();
  }
  bool start_array(std::size_t n) { return Deeper() && _out.start_array(n); }
  bool end_array() {
    --_depth;
    return _out.end_array();
  }
  // Copies what the message needs, since the exception belongs to the parser. The details are not
  // passed to the target; false ends the parse.
  template <class Exception> bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
    Failed = true;
    Position = position;
    Token = token;
    Id = e.id;
    return false;
  }

  // Set apart from parse errors: a stop for depth does not go through parse_error, so Position and
  // Id stay 0.
  bool TooDeep = false;
  bool Failed = false;
  std::size_t Position = 0;
  std::string Token;
  int Id = 0;

 private:
  // Counts open containers: level 256 is accepted and level 257 stops the parse. Siblings do not
  // add up, because the end events count down again.
  bool Deeper() {
    if (++_depth <= JsonText::MaxDepth) return true;
    TooDeep = true;
    return false;
  }
  Target& _out;
  int _depth = 0;
};

// Where nesting first goes past the bound; only looked for once a parse has failed on it.
std::size_t TooDeepAt(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Steps over the escaped character, so \" does not end the string and brackets inside
      // strings stay uncounted.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > JsonText::MaxDepth) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return text.size();
}

// A token for a message: printable ASCII, other bytes as \xNN, cut short.
std::string Printable(const std::string& token) {
  std::string out;
  for (unsigned char c : token) {
    // Tested before each byte, so an escape begun at 39 characters still fits whole: 43, or 46
    // with the dots.
    if (out.size() >= 40) {
      out += "...";
      break;
    }
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else {
      static const char* hex = "0123456789ABCDEF";
      out += "\\x";
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

// The text around a byte on its line, for a message.
std::string Near(std::string_view text, std::size_t at) {
  // At 0 there is no byte before, and at - 1 would wrap around.
  const std::size_t lineStart = at == 0 ? 0 : text.rfind('\n', at - 1) + 1;  // npos + 1 is 0
  const std::size_t lineEnd = std::min(text.find('\n', at), text.size());
  // Up to 12 bytes on either side, kept within the line: at 20 in a line of 100 bytes this takes
  // bytes 8 to 31.
  const std::size_t from = std::max(lineStart, at >= 12 ? at - 12 : 0);
  const std::size_t to = std::min(lineEnd, at + 12);
  return Printable(std::string(text.substr(from, to - from)));
}

bool Blank(std::string_view text) {
  // A text holding just a byte-order mark counts as empty too.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Depth counts down to 0, where a filled container shrinks to dots: from 3, [1,[2,[3,[4]]]]
// becomes [1,[2,[3,[...]]]]. The limit is soft, as one long string goes in whole; Excerpt trims
// the result.
void PutExcerpt(const json& v, int depth, std::size_t limit, std::string& out) {
  if (!v.is_structured()) {
    // Without the replace handler, dump throws on invalid UTF-8.
    out += v.dump(-1, ' ', false, json::error_handler_t::replace);
    return;
  }
  const bool array = v.is_array();
  if (depth == 0 && !v.empty()) {
    out += array ? "[...]" : "{...}";
    return;
  }
  out.push_back(array ? '[' : '{');
  bool first = true;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (!first) out.push_back(',');
    first = false;
    // Out is shared by all levels, so text written by outer containers counts as well.
    if (out.size() >= limit) {
      out += "...";
      break;
    }
    if (!array) out += json(it.key()).dump(-1, ' ', false, json::error_handler_t::replace) + ":";
    PutExcerpt(*it, depth - 1, limit, out);
  }
  out.push_back(array ? ']' : '}');
}

}  // namespace

std::string JsonText::PlaceOfByte(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  const std::string_view before = text.substr(0, offset);
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t lineStart = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
  return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1);
}

namespace {
// Parses text into target; a broken text throws FileError naming the place.
template <class Target> void ParseInto(std::string_view text, const std::string& fileName, Target& target) {
  BoundedBuilder<Target> builder(target);
  if (json::sax_parse(text, &builder)) return;
  // Must come before the other cases, which rely on a position that a stop for depth leaves at 0.
  if (builder.TooDeep)
    throw FileError(fileName, JsonText::PlaceOfByte(text, TooDeepAt(text)),
                    "nested deeper than " + std::to_string(JsonText::MaxDepth) + " levels");
  if (Blank(text)) throw FileError(fileName, "", "not valid JSON: the file is empty");
  // The parser counts the byte it stopped on; 0 based here.
  const std::size_t at = builder.Position == 0 ? 0 : builder.Position - 1;
  const std::string place = JsonText::PlaceOfByte(text, at);
  // The library's id for a number too large to hold. In [1e999] the parser stops at position 6, so
  // at is 5, the token has 5 characters and start is 1.
  if (builder.Id == 406) {
    // Named where the number starts; the parser stops at its end.
    const std::size_t start = at + 1 >= builder.Token.size() ? at + 1 - builder.Token.size() : 0;
    throw FileError(fileName, JsonText::PlaceOfByte(text, start),
                    "the number " + Printable(builder.Token) + " is out of range");
  }
  // The parser counts the end of input as one more byte, which puts at on text.size().
  if (at >= text.size()) throw FileError(fileName, place, "not valid JSON: the text ends too early");
  throw FileError(fileName, place, "not valid JSON near '" + Near(text, at) + "'");
}
}  // namespace

json JsonText::Parse(std::string_view text, const std::string& fileName) {
  json out;
  // The builder writes into out by reference, so out has to be declared first.
  nlohmann::detail::json_sax_dom_parser<json> dom(out, false);
  ParseInto(text, fileName, dom);
  return out;
}

CompactJson JsonText::ParseCompact(std::string_view text, const std::string& fileName,
                                   const std::atomic<bool>* stop) {
  CompactJson::Builder builder(stop);
  ParseInto(text, fileName, builder);
  return builder.Finish();
}

std::string JsonText::Excerpt(const json& value, std::size_t maxChars) {
  std::string out;
  PutExcerpt(value, 3, maxChars, out);
  // The 3 spare characters are the room the dots take: with 60, a text of 63 stays whole and one
  // of 64 is cut to 60 plus dots.
  if (out.size() > maxChars + 3) {
    std::size_t cut = maxChars;
    // Not inside a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
    out += "...";
  }
  return out;
}

}  // namespace qr
