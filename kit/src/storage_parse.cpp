/*
 * Turns storage text into ParsedStorage and stops at the first error, which it reports as
 * "file:line: what". The Lexer splits the text into words, numbers, quoted texts and braces, skips
 * whitespace and '#' comments, and counts lines; quoted texts are converted from UTF-8 to CP1252.
 * The Parser reads top-level "strings NAME { number text ... }" and "window NAME [CLASS] { ... }"
 * blocks, checking each attribute's values against kAttrs and treating any other word followed by
 * '{' as a child object. ParseStorageText fills its output only when the whole text parsed.
 */
#include "storage_parse.h"

#include <cctype>
#include <cstdint>
#include <set>

#include "kit/encoding.h"

namespace kit {
namespace {

// The window body has depth 0, so 33 levels of bodies are accepted in all.
constexpr int kMaxDepth = 32;
// Limit of 65536 bytes on a quoted text while it is being read.
constexpr size_t kMaxText = 1 << 16;

// number is set only for NUMBER tokens; line is the line on which the token starts.
struct Token {
  enum Kind { END, WORD, NUMBER, TEXT, OPEN, CLOSE } kind = END;
  std::string text;
  long long number = 0;
  int line = 0;
};

class Lexer {
 public:
  Lexer(const std::string& s, const std::string& file) : s_(s), file_(file) {}

  // Returns true with an END token at the end of input. A '#' comment runs to the end of its line,
  // while a '#' inside a quoted text is left alone because Text reads those.
  bool Next(Token& t, std::string& error) {
    for (;;) {
      while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r' || s_[pos_] == '\n')) {
        if (s_[pos_] == '\n') ++line_;
        ++pos_;
      }
      if (pos_ < s_.size() && s_[pos_] == '#') {
        while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
        continue;
      }
      break;
    }
    t = Token();
    t.line = line_;
    if (pos_ >= s_.size()) return true;
    char c = s_[pos_];
    if (c == '{') { ++pos_; t.kind = Token::OPEN; return true; }
    if (c == '}') { ++pos_; t.kind = Token::CLOSE; return true; }
    if (c == '"') return Text(t, error);
    // A '-' always starts a number, so words may contain '-' but cannot begin with it.
    if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) return Number(t, error);
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t b = pos_;
      // After the first letter or '_', words may also hold '.' and '-', as in "main-win.v2".
      while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_' ||
                                  s_[pos_] == '.' || s_[pos_] == '-'))
        ++pos_;
      t.kind = Token::WORD;
      t.text = s_.substr(b, pos_ - b);
      return true;
    }
    return Fail(error, std::string("unexpected character '") + Printable(c) + "'");
  }

  // Uses the lexer's current line, which is the line of the last token read.
  bool Fail(std::string& error, const std::string& what) const {
    error = file_ + ":" + std::to_string(line_) + ": " + what;
    return false;
  }

 private:
  // Printable ASCII is shown as itself and other bytes as \xHH, for example byte 0x07 as "\x07".
  static std::string Printable(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) return std::string(1, c);
    char buf[8];
    static const char* hex = "0123456789ABCDEF";
    buf[0] = '\\'; buf[1] = 'x'; buf[2] = hex[u >> 4]; buf[3] = hex[u & 15]; buf[4] = 0;
    return buf;
  }

  // Reads decimal or 0x hex with an optional leading '-', with a magnitude of at most 32 bits
  // unsigned and negatives down to -2147483648. For example, "0xFFFFFFFF" gives 4294967295,
  // "-0x80000000" gives -2147483648 and "-0x80000001" fails.
  bool Number(Token& t, std::string& error) {
    size_t b = pos_;
    bool neg = false;
    if (s_[pos_] == '-') { neg = true; ++pos_; }
    unsigned long long v = 0;
    int digits = 0;
    if (pos_ + 1 < s_.size() && s_[pos_] == '0' && (s_[pos_ + 1] == 'x' || s_[pos_ + 1] == 'X')) {
      pos_ += 2;
      while (pos_ < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[pos_]))) {
        char c = s_[pos_++];
        v = v * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10));
        // Checked after each digit, so v never grows past 36 bits and cannot overflow.
        if (v > 0xFFFFFFFFull) return Fail(error, "number too large");
        ++digits;
      }
    } else {
      while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
        v = v * 10 + static_cast<unsigned>(s_[pos_++] - '0');
        if (v > 0xFFFFFFFFull) return Fail(error, "number too large");
        ++digits;
      }
    }
    // Covers a lone "-" and "0x" with no hex digits; the message shows the consumed text plus one
    // more character.
    if (!digits) return Fail(error, "bad number '" + s_.substr(b, pos_ - b + 1) + "'");
    // Letters right after the digits, as in "12ab", are rejected instead of being split into two
    // tokens.
    if (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_'))
      return Fail(error, "bad number");
    if (neg && v > 0x80000000ull) return Fail(error, "number too small");
    t.kind = Token::NUMBER;
    t.number = neg ? -static_cast<long long>(v) : static_cast<long long>(v);
    return true;
  }

  // Plain characters collect in raw as UTF-8 and are converted in one piece at each escape and at
  // the closing quote. Escapes append their bytes directly to out, so "\x80" stores that exact
  // byte with no conversion.
  bool Text(Token& t, std::string& error) {
    ++pos_;
    std::string raw;  // UTF-8 pieces; escapes give CP1252 bytes directly
    std::string out;
    auto flush = [&]() -> bool {
      std::string conv;
      if (!Utf8ToCp1252(raw, conv)) return false;
      out += conv;
      raw.clear();
      return true;
    };
    for (;;) {
      if (pos_ >= s_.size()) return Fail(error, "text without closing quote");
      char c = s_[pos_++];
      if (c == '"') break;
      // A raw line break is refused so that texts stay on one line and line numbers remain
      // correct.
      if (c == '\n') return Fail(error, "line break inside a text (write \\n)");
      if (c == '\\') {
        if (pos_ >= s_.size()) return Fail(error, "text without closing quote");
        char e = s_[pos_++];
        // Converting the pending piece before appending the escape keeps the bytes in their
        // written order.
        if (!flush()) return Fail(error, "text is not UTF-8 or holds a character outside CP1252");
        switch (e) {
          case 'n': out += '\n'; break;
          case 't': out += '\t'; break;
          case 'r': out += '\r'; break;
          case '"': out += '"'; break;
          case '\\': out += '\\'; break;
          case 'x': {
            if (pos_ + 2 > s_.size() || !std::isxdigit(static_cast<unsigned char>(s_[pos_])) ||
                !std::isxdigit(static_cast<unsigned char>(s_[pos_ + 1])))
              return Fail(error, "\\x needs two hex digits");
            int v = std::stoi(s_.substr(pos_, 2), nullptr, 16);
            // Refused because stored texts end at a NUL byte, as in StringTable::Set.
            if (v == 0) return Fail(error, "\\x00 is not allowed in a text");
            out += static_cast<char>(v);
            pos_ += 2;
            break;
          }
          default:
            return Fail(error, std::string("unknown escape \\") + Printable(e));
        }
        continue;
      }
      if (c == '\0') return Fail(error, "NUL byte inside a text");
      raw += c;
      // Counts the raw bytes not yet converted plus the output so far.
      if (raw.size() + out.size() > kMaxText) return Fail(error, "text too long");
    }
    if (!flush()) return Fail(error, "text is not UTF-8 or holds a character outside CP1252");
    t.kind = Token::TEXT;
    t.text = out;
    return true;
  }

  // Both are references, so the text and the file name must outlive the Lexer; ParseStorageText's
  // arguments do.
  const std::string& s_;
  const std::string& file_;
  size_t pos_ = 0;
  int line_ = 1;
};

// Attribute keys and the values they take: n number, t text, w word.
struct AttrShape {
  const char* key;
  const char* shape;
};
// An empty shape marks a flag that takes no values.
const AttrShape kAttrs[] = {
    {"id", "n"},       {"name", "t"},     {"at", "nnnn"},     {"flags", "n"},      {"bflags", "n"},
    {"sflags", "n"},   {"lflags", "n"},   {"text", "t"},      {"value", "n"},      {"function", "w"},
    {"max", "n"},      {"list", "n"},     {"selected", ""},   {"horizontal", ""},  {"picture", "t"},
    {"default", ""},
};

// Null means the word is not an attribute; Body then treats it as a child class when a '{'
// follows, so attribute names can never be class names.
const AttrShape* FindAttr(const std::string& key) {
  for (const AttrShape& a : kAttrs)
    if (key == a.key) return &a;
  return nullptr;
}

// Keeps one token of lookahead in tok_. Each method starts with tok_ on its first token and leaves
// it on the first token after what it read.
class Parser {
 public:
  Parser(const std::string& text, const std::string& file) : lex_(text, file) {}

  bool Run(ParsedStorage& out, std::string& error) {
    if (!Advance(error)) return false;
    while (tok_.kind != Token::END) {
      if (tok_.kind != Token::WORD) return lex_.Fail(error, "expected 'strings' or 'window'");
      if (tok_.text == "strings") {
        if (!Table(out, error)) return false;
      } else if (tok_.text == "window") {
        if (!WindowDef(out, error)) return false;
      } else {
        return lex_.Fail(error, "expected 'strings' or 'window', found '" + tok_.text + "'");
      }
    }
    return true;
  }

 private:
  bool Advance(std::string& error) { return lex_.Next(tok_, error); }

  // Accepts a word or a quoted text, but not an empty one.
  bool Name(std::string& name, std::string& error) {
    if (tok_.kind != Token::WORD && tok_.kind != Token::TEXT) return lex_.Fail(error, "expected a name");
    name = tok_.text;
    if (name.empty()) return lex_.Fail(error, "empty name");
    return Advance(error);
  }

  bool Table(ParsedStorage& out, std::string& error) {
    // An empty table "strings X { }" is valid and is stored with no items.
    if (!Advance(error)) return false;
    std::string name;
    if (!Name(name, error)) return false;
    // Duplicate table names, duplicate item numbers and numbers outside 0..65535 are all errors.
    if (out.tables.count(name)) return lex_.Fail(error, "string table \"" + name + "\" defined twice");
    if (tok_.kind != Token::OPEN) return lex_.Fail(error, "expected '{' after the table name");
    if (!Advance(error)) return false;
    auto& table = out.tables[name];
    while (tok_.kind != Token::CLOSE) {
      if (tok_.kind != Token::NUMBER) return lex_.Fail(error, "expected an item number or '}'");
      if (tok_.number < 0 || tok_.number > 0xFFFF) return lex_.Fail(error, "item number out of range 0..65535");
      int n = static_cast<int>(tok_.number);
      if (table.count(n)) return lex_.Fail(error, "item " + std::to_string(n) + " defined twice");
      if (!Advance(error)) return false;
      if (tok_.kind != Token::TEXT) return lex_.Fail(error, "expected the text of item " + std::to_string(n));
      table[n] = tok_.text;
      if (!Advance(error)) return false;
    }
    // Moves past the closing '}'.
    return Advance(error);
  }

  // The class defaults to UIW_WINDOW unless a word comes before the '{'. The stored line is that
  // of the "window" keyword.
  bool WindowDef(ParsedStorage& out, std::string& error) {
    int line = tok_.line;
    if (!Advance(error)) return false;
    std::string name;
    if (!Name(name, error)) return false;
    if (out.windows.count(name)) return lex_.Fail(error, "window \"" + name + "\" defined twice");
    auto obj = std::make_unique<StoredObject>();
    obj->cls = "UIW_WINDOW";
    obj->line = line;
    if (tok_.kind == Token::WORD) {
      obj->cls = tok_.text;
      if (!Advance(error)) return false;
    }
    if (!Body(*obj, 0, error)) return false;
    out.windows[name] = std::move(obj);
    return true;
  }

  // Reads attributes and child objects until '}', then moves past it. Each letter of an
  // attribute's shape takes exactly one token of the matching kind.
  bool Body(StoredObject& obj, int depth, std::string& error) {
    if (depth > kMaxDepth) return lex_.Fail(error, "objects nested too deeply");
    if (tok_.kind != Token::OPEN) return lex_.Fail(error, "expected '{'");
    if (!Advance(error)) return false;
    while (tok_.kind != Token::CLOSE) {
      if (tok_.kind != Token::WORD) return lex_.Fail(error, "expected an attribute, an object or '}'");
      std::string word = tok_.text;
      int line = tok_.line;
      if (!Advance(error)) return false;
      if (const AttrShape* shape = FindAttr(word)) {
        StoredAttr a;
        a.key = word;
        a.line = line;
        for (const char* s = shape->shape; *s; ++s) {
          StoredValue v;
          if (*s == 'n' && tok_.kind == Token::NUMBER) {
            v.kind = StoredValue::NUMBER;
            v.number = tok_.number;
          } else if (*s == 't' && tok_.kind == Token::TEXT) {
            v.kind = StoredValue::TEXT;
            v.text = tok_.text;
          } else if (*s == 'w' && tok_.kind == Token::WORD) {
            v.kind = StoredValue::WORD;
            v.text = tok_.text;
          } else {
            const char* want = *s == 'n' ? "a number" : *s == 't' ? "a quoted text" : "a name";
            return lex_.Fail(error, "'" + word + "' needs " + want);
          }
          a.values.push_back(v);
          if (!Advance(error)) return false;
        }
        obj.attrs.push_back(std::move(a));
      } else if (tok_.kind == Token::OPEN) {
        auto child = std::make_unique<StoredObject>();
        child->cls = word;
        child->line = line;
        if (!Body(*child, depth + 1, error)) return false;
        obj.children.push_back(std::move(child));
      } else {
        return lex_.Fail(error, "unknown attribute '" + word + "'");
      }
    }
    return Advance(error);
  }

  Lexer lex_;
  Token tok_;
};

}  // namespace

// Parses into a local result, so out is left unchanged when parsing fails.
bool ParseStorageText(const std::string& text, const std::string& fileName, ParsedStorage& out,
                      std::string& error) {
  Parser p(text, fileName);
  ParsedStorage result;
  if (!p.Run(result, error)) return false;
  out = std::move(result);
  return true;
}

}  // namespace kit
