#include "base/json.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "base/utf8.h"

namespace orx {
namespace json {

const Value Value::null;

namespace {
const Object emptyObject;
const Array emptyArray;
const std::string emptyString;

bool isNonEmptyContainer(const Value& v) {
  return (v.type() == Type::Array && !v.getArray().empty()) ||
         (v.type() == Type::Object && !v.getObj().empty());
}

// Moves the non-empty containers that `v` holds directly to the end of `pending`.
void detachNested(Value& v, std::vector<Value>& pending) {
  if (v.type() == Type::Array) {
    for (Value& child : v.getArray())
      if (isNonEmptyContainer(child)) pending.push_back(std::move(child));
  } else if (v.type() == Type::Object) {
    for (Pair& member : v.getObj())
      if (isNonEmptyContainer(member.value)) pending.push_back(std::move(member.value));
  }
}

}  // namespace

// A detached container is destroyed once its own nested containers are detached too, so
// each destructor sees at most one level below it.
Value::~Value() {
  std::vector<Value> pending;
  detachNested(*this, pending);
  while (!pending.empty()) {
    Value last = std::move(pending.back());
    pending.pop_back();
    detachNested(last, pending);
  }
}

const Object& Value::getObj() const {
  const Object* o = std::get_if<Object>(&data_);
  return o ? *o : emptyObject;
}

Object& Value::getObj() {
  if (!std::holds_alternative<Object>(data_)) data_ = Object();
  return std::get<Object>(data_);
}

const Array& Value::getArray() const {
  const Array* a = std::get_if<Array>(&data_);
  return a ? *a : emptyArray;
}

Array& Value::getArray() {
  if (!std::holds_alternative<Array>(data_)) data_ = Array();
  return std::get<Array>(data_);
}

const std::string& Value::getStr() const {
  const std::string* s = std::get_if<std::string>(&data_);
  return s ? *s : emptyString;
}

bool Value::getBool() const {
  const bool* b = std::get_if<bool>(&data_);
  return b && *b;
}

int64_t Value::getInt64() const {
  if (const int64_t* i = std::get_if<int64_t>(&data_)) return *i;
  if (const double* d = std::get_if<double>(&data_)) {
    if (!(std::fabs(*d) < 9.2e18)) return 0;
    return int64_t(*d);
  }
  return 0;
}

int Value::getInt() const {
  const int64_t v = getInt64();
  if (v > INT32_MAX || v < INT32_MIN) return 0;
  return int(v);
}

double Value::getReal() const {
  if (const double* d = std::get_if<double>(&data_)) return *d;
  if (const int64_t* i = std::get_if<int64_t>(&data_)) return double(*i);
  return 0.0;
}

namespace {

// The byte escape \udcXX (json.h) is a lone low surrogate, which stands for no character,
// so no text reads back as such a byte. The library takes neither that escape nor the raw
// bytes that earlier files hold, so the reader decodes the strings that have either itself,
// and the library gets the text with their contents blanked.

// A string that the reader decodes itself: its place among the text's strings (names and
// values in the order they stand) and its bytes.
struct ByteString {
  std::size_t index;
  std::string bytes;
};

// The value of the four hexadecimal digits at text[at], -1 when there are none.
long hexUnit(const std::string& text, std::size_t at) {
  if (at > text.size() || text.size() - at < 4) return -1;
  long unit = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

// The escape character after a backslash, as the byte it stands for; 0 for 'u' and for a
// character that is no escape.
char simpleEscape(char e) {
  switch (e) {
    case '"': case '\\': case '/': return e;
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return 0;
  }
}

// Reads the string whose opening quote is text[at]: `own` tells whether it holds a byte
// escape or a raw byte that is no UTF-8, and `bytes` (when given) gets its bytes. Returns
// the place after the closing quote; 0 when it is no string even with those bytes, which
// the library then reports.
std::size_t readString(const std::string& text, std::size_t at, bool& own, std::string* bytes) {
  const auto put = [bytes](char c) { if (bytes) *bytes += c; };
  own = false;
  for (std::size_t i = at + 1; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"') return i + 1;
    if (c < 0x20) return 0;
    if (c >= 0x80) {
      std::size_t length = utf8SequenceLength(std::string_view(text).substr(i));
      if (length == 0) {  // a raw byte, as earlier versions wrote it
        own = true;
        length = 1;
      }
      if (bytes) bytes->append(text, i, length);
      i += length;
      continue;
    }
    if (c != '\\') {
      put(char(c));
      ++i;
      continue;
    }
    if (i + 1 == text.size()) return 0;
    const char e = text[i + 1];
    i += 2;
    if (e != 'u') {
      if (!simpleEscape(e)) return 0;
      put(simpleEscape(e));
      continue;
    }
    const long unit = hexUnit(text, i);
    i += 4;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const long low = text.compare(i, 2, "\\u") == 0 ? hexUnit(text, i + 2) : -1;
      if (low < 0xDC00 || low > 0xDFFF) return 0;
      const long code = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      if (bytes) appendUtf8(*bytes, std::uint32_t(code));
      i += 6;
    } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
      own = true;
      put(char(unit & 0xFF));
    } else if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) {
      return 0;
    } else if (bytes) {
      appendUtf8(*bytes, std::uint32_t(unit));
    }
  }
  return 0;
}

// The strings of `text` that the reader decodes itself, in order; when there are any,
// `masked` is the text with their contents blanked, each byte an 'x', so that the
// library reads the rest and reports any fault at its place in `text`.
std::vector<ByteString> byteStrings(const std::string& text, std::string& masked) {
  std::vector<ByteString> strings;
  std::string bytes;
  std::size_t index = 0;
  for (std::size_t at = text.find('"'); at != std::string::npos; ++index) {
    bool own = false;
    bytes.clear();
    const std::size_t end = readString(text, at, own, &bytes);
    if (end == 0) break;
    if (own) {
      if (strings.empty()) masked = text;
      strings.push_back({index, bytes});
      std::fill(masked.begin() + std::ptrdiff_t(at + 1), masked.begin() + std::ptrdiff_t(end - 1),
                'x');
    }
    at = text.find('"', end);
  }
  return strings;
}

// Builds Values from nlohmann's SAX events, keeping member order and duplicate names, and
// taking the strings decoded beforehand (byteStrings) at their places.
class Builder : public nlohmann::json_sax<nlohmann::json> {
 public:
  Builder(Value& root, std::vector<ByteString>& byteStrings)
      : root_(root), byteStrings_(byteStrings) {}

  bool null() override { return put(Value()); }
  bool boolean(bool v) override { return put(Value(v)); }
  bool number_integer(number_integer_t v) override { return put(Value(int64_t(v))); }
  bool number_unsigned(number_unsigned_t v) override {
    return v <= number_unsigned_t(INT64_MAX) ? put(Value(int64_t(v))) : put(Value(double(v)));
  }
  bool number_float(number_float_t v, const string_t&) override { return put(Value(double(v))); }
  bool string(string_t& v) override { return put(Value(taken(v))); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(Value(Object())); }
  bool key(string_t& v) override {
    stack_.back()->getObj().push_back(Pair{taken(v), Value()});
    return true;
  }
  bool end_object() override { stack_.pop_back(); return true; }
  bool start_array(std::size_t) override { return open(Value(Array())); }
  bool end_array() override { stack_.pop_back(); return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    error = e.what();
    return false;
  }

  std::string error;

 private:
  // Where the next value goes: the root, the end of the open array, or the open key.
  Value* slot() {
    if (stack_.empty()) return &root_;
    Value* top = stack_.back();
    if (top->type() == Type::Array) {
      top->getArray().emplace_back();
      return &top->getArray().back();
    }
    return &top->getObj().back().value;
  }
  bool put(Value v) { *slot() = std::move(v); return true; }
  // The next string of the text: the library's, or the one decoded beforehand.
  std::string taken(string_t& v) {
    const std::size_t index = strings_++;
    if (next_ < byteStrings_.size() && byteStrings_[next_].index == index)
      return std::move(byteStrings_[next_++].bytes);
    return std::move(v);
  }
  bool open(Value v) {
    if (stack_.size() >= std::size_t(maxDepth)) {
      error = "the text nests objects and arrays deeper than " + std::to_string(maxDepth) +
              " levels";
      return false;
    }
    Value* s = slot();
    *s = std::move(v);
    stack_.push_back(s);
    return true;
  }

  Value& root_;
  std::vector<Value*> stack_;  // open containers; children live in their parents' vectors
  std::vector<ByteString>& byteStrings_;
  std::size_t strings_ = 0;  // strings seen so far
  std::size_t next_ = 0;     // the first of byteStrings_ not taken yet
};

// Reads `text` through the library, taking `strings` at their places; false with the
// library's reason in `error`.
bool readThroughLibrary(const std::string& text, std::vector<ByteString>& strings, Value& result,
                        std::string& error) {
  Builder builder(result, strings);
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(text, &builder);
  } catch (const std::exception& e) {
    builder.error = e.what();
  }
  if (!ok) error = builder.error.empty() ? "not a JSON text" : builder.error;
  return ok;
}

bool parse(const std::string& text, Value& value, std::string* error) {
  // The library refuses every string that the reader decodes itself (a raw byte that is no
  // UTF-8, a lone \udcXX), so a text it takes has none: they are looked for only in a text
  // it refused, and nearly every text is read in one pass.
  std::vector<ByteString> strings;
  Value result;
  std::string reason;
  bool ok = readThroughLibrary(text, strings, result, reason);
  if (!ok) {
    std::string masked;
    strings = byteStrings(text, masked);
    if (!strings.empty()) {
      result = Value();
      ok = readThroughLibrary(masked, strings, result, reason);
    }
  }
  if (!ok) {
    value = Value();
    if (error) *error = reason;
    return false;
  }
  value = std::move(result);
  return true;
}

// The writers append to one string: a projects file of thousands of projects is tens of
// megabytes, which a stream takes one character at a time.
void writeString(const std::string& s, std::string& out) {
  out += '"';
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        const std::size_t length = c < 0x80 ? 1 : utf8SequenceLength(std::string_view(s).substr(i));
        if (c < 0x20 || length == 0) {
          char buf[8];
          std::snprintf(buf, sizeof buf, c < 0x20 ? "\\u%04x" : "\\udc%02x", c);
          out += buf;
        } else {
          out.append(s, i, length);
          i += length - 1;
        }
      }
    }
  }
  out += '"';
}

void writeReal(double d, std::string& out) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.16g", d);
  out += buf;
  if (std::strpbrk(buf, ".eE") == nullptr) out += ".0";
}

// True when `v` is at most `levels` objects and arrays deep; a scalar is 0 deep.
bool nestsWithin(const Value& v, int levels) {
  if (v.type() != Type::Array && v.type() != Type::Object) return true;
  if (levels == 0) return false;
  for (const Value& child : v.getArray())
    if (!nestsWithin(child, levels - 1)) return false;
  for (const Pair& member : v.getObj())
    if (!nestsWithin(member.value, levels - 1)) return false;
  return true;
}

// Four blanks a level in the indented form, nothing in the compact one.
void writeIndent(std::string& out, bool formatted, int depth) {
  if (formatted) out.append(std::size_t(4 * depth), ' ');
}

void writeValue(const Value& v, std::string& out, bool formatted, int depth) {
  const char* newline = formatted ? "\n" : "";
  switch (v.type()) {
    case Type::Null: out += "null"; break;
    case Type::Bool: out += v.getBool() ? "true" : "false"; break;
    case Type::Int: out += std::to_string(v.getInt64()); break;
    case Type::Real: writeReal(v.getReal(), out); break;
    case Type::String: writeString(v.getStr(), out); break;
    case Type::Object: {
      const Object& o = v.getObj();
      if (o.empty()) { out += "{}"; break; }
      out += '{';
      out += newline;
      for (std::size_t i = 0; i < o.size(); ++i) {
        writeIndent(out, formatted, depth + 1);
        writeString(o[i].name, out);
        out += formatted ? " : " : ":";
        writeValue(o[i].value, out, formatted, depth + 1);
        if (i + 1 < o.size()) out += ',';
        out += newline;
      }
      writeIndent(out, formatted, depth);
      out += '}';
      break;
    }
    case Type::Array: {
      const Array& a = v.getArray();
      if (a.empty()) { out += "[]"; break; }
      out += '[';
      out += newline;
      for (std::size_t i = 0; i < a.size(); ++i) {
        writeIndent(out, formatted, depth + 1);
        writeValue(a[i], out, formatted, depth + 1);
        if (i + 1 < a.size()) out += ',';
        out += newline;
      }
      writeIndent(out, formatted, depth);
      out += ']';
      break;
    }
  }
}

// The text of `value`, or nothing when it nests deeper than maxDepth.
bool writeText(const Value& value, bool formatted, std::string& text) {
  if (!nestsWithin(value, maxDepth)) return false;
  writeValue(value, text, formatted, 0);
  if (formatted) text += '\n';
  return true;
}

}  // namespace

bool read(const std::string& text, Value& value, std::string* error) {
  return parse(text, value, error);
}

bool read(std::istream& in, Value& value, std::string* error) {
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    value = Value();
    if (error) *error = "the stream could not be read";
    return false;
  }
  return parse(text, value, error);
}

void write(const Value& value, std::ostream& out, bool formatted) {
  std::string text;
  if (!writeText(value, formatted, text)) {
    out.setstate(std::ios::failbit);
    return;
  }
  out << text;
}

std::string write(const Value& value) {
  std::string text;
  return writeText(value, false, text) ? text : std::string();
}

std::string writeFormatted(const Value& value) {
  std::string text;
  return writeText(value, true, text) ? text : std::string();
}

}  // namespace json

const json::Value& findMember(const json::Object& object, const std::string& name) {
  for (const json::Pair& p : object)
    if (p.name == name) return p.value;
  return json::Value::null;
}

json::Object& addObject(json::Object& object, const std::string& name) {
  object.push_back(json::Pair{name, json::Value(json::Object())});
  return object.back().value.getObj();
}

json::Array& addArray(json::Object& object, const std::string& name) {
  object.push_back(json::Pair{name, json::Value(json::Array())});
  return object.back().value.getArray();
}

json::Object& appendObject(json::Array& array) {
  array.emplace_back(json::Object());
  return array.back().getObj();
}

const json::Value& findString(const json::Array& array, const std::string& text) {
  for (const json::Value& v : array)
    if (v.type() == json::Type::String && v.getStr() == text) return v;
  return json::Value::null;
}

}  // namespace orx
