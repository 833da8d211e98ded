// Module settings as plain values with their stored form: each record lists its members once,
// in the order its JSON object holds them, with key, default and range. A member is optional:
// a stored object may lack it, and a panel leaves the control of an absent member as it is.
// Reading takes a member as absent when it is missing, null or of another type than its
// writer gives (switches may also be bool, reals also integers) and refuses numbers that are
// not finite; a number outside its range is brought into it. No GUI.
#pragma once
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/json.h"

namespace orx::records {

// How a member is stored.
enum class Form {
  real,     // a JSON real
  integer,  // a JSON integer; read only from one
  choice,   // one of low .. high, written as an integer, read from one or a finite real
            // (truncated); a number outside the range names no choice and is refused
  flag,     // on/off written as the integer 0 or 1, read from an integer, a bool or a finite
            // real (non-zero is on)
  boolean,  // on/off written as a bool, read from a bool or an integer
  text,     // a string
  points,   // a curve's points as one flat array x0, y0, x1, y1, ... of finite numbers
};

template <class Record>
struct Field {
  using Member = std::variant<std::optional<double> Record::*, std::optional<int> Record::*,
                              std::optional<bool> Record::*, std::optional<std::string> Record::*,
                              std::optional<std::vector<double>> Record::*>;
  const char* key;
  Form form;
  Member member;
  double fallback = 0;  // the panel's default (numbers and switches)
  double low = -HUGE_VAL, high = HUGE_VAL;
};

// The member `key` of `object` as a finite number (a real or an integer), else nullopt.
std::optional<double> finiteNumber(const json::Object& object, const std::string& key);
// A flat array of finite numbers, else nullopt.
std::optional<std::vector<double>> storedPoints(const json::Object& object, const std::string& key);

template <class Record>
void readField(const Field<Record>& f, const json::Object& object, Record& record) {
  const json::Value& v = findMember(object, f.key);
  std::visit(
      [&](auto member) {
        using T = typename std::remove_reference_t<decltype(record.*member)>::value_type;
        auto& slot = record.*member;
        if constexpr (std::is_same_v<T, double>) {
          if (const auto n = finiteNumber(object, f.key)) slot = std::clamp(*n, f.low, f.high);
        } else if constexpr (std::is_same_v<T, int>) {
          if (f.form == Form::choice) {
            const auto n = finiteNumber(object, f.key);
            if (n && std::trunc(*n) >= f.low && std::trunc(*n) <= f.high) slot = int(std::trunc(*n));
          } else if (v.type() == json::Type::Int) {
            slot = int(std::clamp(double(v.getInt64()), f.low, f.high));
          }
        } else if constexpr (std::is_same_v<T, bool>) {
          if (v.type() == json::Type::Bool) slot = v.getBool();
          else if (const auto n = finiteNumber(object, f.key)) slot = *n != 0;
        } else if constexpr (std::is_same_v<T, std::string>) {
          if (v.type() == json::Type::String) slot = v.getStr();
        } else {
          slot = storedPoints(object, f.key);
        }
      },
      f.member);
}

template <class Record>
void writeField(const Field<Record>& f, const Record& record, json::Object& object) {
  std::visit(
      [&](auto member) {
        const auto& slot = record.*member;
        if (!slot) return;
        using T = typename std::remove_reference_t<decltype(slot)>::value_type;
        if constexpr (std::is_same_v<T, double>) {
          object.push_back({f.key, *slot});
        } else if constexpr (std::is_same_v<T, int>) {
          object.push_back({f.key, *slot});
        } else if constexpr (std::is_same_v<T, bool>) {
          if (f.form == Form::boolean) object.push_back({f.key, *slot});
          else object.push_back({f.key, *slot ? 1 : 0});
        } else if constexpr (std::is_same_v<T, std::string>) {
          object.push_back({f.key, *slot});
        } else {
          json::Array& array = addArray(object, f.key);
          for (double x : *slot) array.emplace_back(x);
        }
      },
      f.member);
}

// Every member of the table read from `object` into `record`; members the object lacks stay
// as they are.
template <class Record, std::size_t N>
void readFields(const Field<Record> (&table)[N], const json::Object& object, Record& record) {
  for (const Field<Record>& f : table) readField(f, object, record);
}

// The present members appended to `object` in the table's order.
template <class Record, std::size_t N>
void writeFields(const Field<Record> (&table)[N], const Record& record, json::Object& object) {
  for (const Field<Record>& f : table) writeField(f, record, object);
}

// A record whose numbers and switches hold the table's defaults (texts and points stay absent).
template <class Record, std::size_t N>
Record defaults(const Field<Record> (&table)[N]) {
  Record record;
  for (const Field<Record>& f : table)
    std::visit(
        [&](auto member) {
          using T = typename std::remove_reference_t<decltype(record.*member)>::value_type;
          if constexpr (std::is_same_v<T, double>) record.*member = f.fallback;
          else if constexpr (std::is_same_v<T, int>) record.*member = int(f.fallback);
          else if constexpr (std::is_same_v<T, bool>) record.*member = f.fallback != 0;
        },
        f.member);
  return record;
}

// The object member `key`, else null.
const json::Object* memberObject(const json::Object& object, const std::string& key);
const json::Array* memberArray(const json::Object& object, const std::string& key);

}  // namespace orx::records
