#include "base/json.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>

#include <nlohmann/json.hpp>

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

// Builds Values from nlohmann's SAX events, keeping member order and duplicate names.
class Builder : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit Builder(Value& root) : root_(root) {}

  bool null() override { return put(Value()); }
  bool boolean(bool v) override { return put(Value(v)); }
  bool number_integer(number_integer_t v) override { return put(Value(int64_t(v))); }
  bool number_unsigned(number_unsigned_t v) override {
    return v <= number_unsigned_t(INT64_MAX) ? put(Value(int64_t(v))) : put(Value(double(v)));
  }
  bool number_float(number_float_t v, const string_t&) override { return put(Value(double(v))); }
  bool string(string_t& v) override { return put(Value(std::move(v))); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(Value(Object())); }
  bool key(string_t& v) override {
    stack_.back()->getObj().push_back(Pair{std::move(v), Value()});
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
};

template <typename Input>
bool parse(Input&& input, Value& value, std::string* error) {
  Value result;
  Builder builder(result);
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(std::forward<Input>(input), &builder);
  } catch (const std::exception& e) {
    builder.error = e.what();
  }
  if (!ok) {
    value = Value();
    if (error) *error = builder.error.empty() ? "not a JSON text" : builder.error;
    return false;
  }
  value = std::move(result);
  return true;
}

// The writers append to one string: a projects file of thousands of projects is tens of
// megabytes, which a stream takes one character at a time.
void writeString(const std::string& s, std::string& out) {
  out += '"';
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += char(c);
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
