// JSON values for project, state and tool files: an object is an ordered list of
// name/value pairs (duplicate names kept, lookups take the first), integers and reals
// stay apart, and a lookup that finds nothing returns one shared null value.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>
#include <variant>
#include <vector>

namespace orx {
namespace json {

class Value;
struct Pair;
using Object = std::vector<Pair>;
using Array = std::vector<Value>;

enum class Type { Null, Object, Array, String, Bool, Int, Real };

// The deepest nesting of objects and arrays that is read or written: far beyond any file of
// ours, and shallow enough that the recursive writer and comparison keep to a small stack.
inline constexpr int maxDepth = 256;

// One JSON value. The getters never throw: a getter of another type returns an empty
// result (0, false, "", an empty container), except that getReal converts an integer and
// getInt truncates a real, as readers of older files expect.
class Value {
 public:
  Value() = default;
  Value(const char* s) : data_(std::string(s)) {}
  Value(std::string s) : data_(std::move(s)) {}
  Value(bool b) : data_(b) {}
  Value(int i) : data_(int64_t(i)) {}
  Value(int64_t i) : data_(i) {}
  Value(double d) : data_(d) {}
  Value(Object o) : data_(std::move(o)) {}
  Value(Array a) : data_(std::move(a)) {}
  Value(const Value&) = default;
  Value(Value&&) = default;
  Value& operator=(const Value&) = default;
  Value& operator=(Value&&) = default;
  // Takes nested containers apart level by level, so that no depth of nesting recurses.
  ~Value();

  Type type() const { return Type(data_.index()); }
  bool isNull() const { return type() == Type::Null; }

  const Object& getObj() const;
  Object& getObj();  // turns a value of another type into an empty object first
  const Array& getArray() const;
  Array& getArray();  // turns a value of another type into an empty array first
  const std::string& getStr() const;
  bool getBool() const;
  int getInt() const;
  int64_t getInt64() const;
  double getReal() const;

  bool operator==(const Value& other) const { return data_ == other.data_; }
  bool operator!=(const Value& other) const { return !(*this == other); }

  static const Value null;  // the shared null value that failed lookups return

 private:
  std::variant<std::monostate, Object, Array, std::string, bool, int64_t, double> data_;
};

struct Pair {
  std::string name;
  Value value;
  bool operator==(const Pair& o) const { return name == o.name && value == o.value; }
};

// Strings are bytes, as file names are: a byte that belongs to no well-formed UTF-8
// sequence (a Latin-1 name's) is written as the escape \udcXX, XX being the byte, so that
// every text written is UTF-8. The readers take that escape back as the byte, and take raw
// bytes that are no UTF-8, as earlier versions wrote them, as they stand.

// Parses one JSON text. Returns false and leaves `value` null when the text is not JSON or
// nests deeper than maxDepth; `error` (when given) then says where and why.
bool read(const std::string& text, Value& value, std::string* error = nullptr);
bool read(std::istream& in, Value& value, std::string* error = nullptr);

// Compact text on one line (undo snapshots) or the indented form (files). Reals always
// carry a decimal point or exponent and 16 significant digits, so they read back as
// reals; non-finite reals, which JSON cannot hold, are written as null. A value nested
// deeper than maxDepth is not written: the stream gets its failbit, the strings are empty.
std::string write(const Value& value);
std::string writeFormatted(const Value& value);
void write(const Value& value, std::ostream& out, bool formatted);

}  // namespace json

// The first member of `object` named `name`, or json::Value::null.
const json::Value& findMember(const json::Object& object, const std::string& name);
// Appends (name, {}) and returns the new object; an existing member of that name stays.
json::Object& addObject(json::Object& object, const std::string& name);
// Appends (name, []) and returns the new array.
json::Array& addArray(json::Object& object, const std::string& name);
// Appends an empty object to `array` and returns it.
json::Object& appendObject(json::Array& array);
// The first element of `array` that is the string `text`, or json::Value::null.
const json::Value& findString(const json::Array& array, const std::string& text);

}  // namespace orx
