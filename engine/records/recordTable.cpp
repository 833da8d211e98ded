/*
 * Pulls typed members out of a JSON object for the record tables' readers: a finite number, a flat
 * array of finite numbers, or a nested object or array. Each gives nullopt or null when the member
 * is missing or has another type.
 */
#include "engine/records/recordTable.h"

namespace orx::records {

std::optional<double> finiteNumber(const json::Object& object, const std::string& key) {
  const json::Value& v = findMember(object, key);
  if (v.type() != json::Type::Real && v.type() != json::Type::Int) return std::nullopt;
  const double n = v.getReal();
  if (!std::isfinite(n)) return std::nullopt;
  return n;
}

std::optional<std::vector<double>> storedPoints(const json::Object& object,
                                                const std::string& key) {
  const json::Array* array = memberArray(object, key);
  if (!array) return std::nullopt;
  std::vector<double> points;
  points.reserve(array->size());
  for (const json::Value& v : *array) {
    // One element that is not a finite number refuses the whole curve, so a partial curve is never
    // kept; an empty array gives an empty vector, not nullopt.
    if (v.type() != json::Type::Real && v.type() != json::Type::Int) return std::nullopt;
    if (!std::isfinite(v.getReal())) return std::nullopt;
    points.push_back(v.getReal());
  }
  return points;
}

const json::Object* memberObject(const json::Object& object, const std::string& key) {
  const json::Value& v = findMember(object, key);
  return v.type() == json::Type::Object ? &v.getObj() : nullptr;
}

const json::Array* memberArray(const json::Object& object, const std::string& key) {
  const json::Value& v = findMember(object, key);
  return v.type() == json::Type::Array ? &v.getArray() : nullptr;
}

}  // namespace orx::records
