// Stored project objects made comparable: what a load does not keep taken out, and the
// blending layers in an order that carries nothing.
#pragma once
#include <algorithm>

#include "base/json.h"

namespace orxtest {

// The include states that the tripod and xDOF rows do not keep over a load.
inline void dropVisibility(orx::json::Object& project) {
  for (auto& section : project) {
    if (section.name != "ORXAligner" && section.name != "ORXExposer") continue;
    for (auto& mode : section.value.getObj()) {
      if (mode.name != "Tripod" && mode.name != "xDOF") continue;
      for (auto& pair : mode.value.getObj()) {
        if (pair.name != "Layers") continue;
        for (orx::json::Value& layer : pair.value.getArray()) {
          orx::json::Object& o = layer.getObj();
          o.erase(std::remove_if(o.begin(), o.end(),
                                 [](const auto& p) { return p.name == "Visibility"; }),
                  o.end());
        }
      }
    }
  }
}

// Blending layers in path order: they pair with their rows by "Path", so their order in the
// array carries nothing once every layer has one.
inline void sortLayersByPath(orx::json::Object& project) {
  for (auto& section : project) {
    if (section.name != "ORXExposer") continue;
    for (auto& mode : section.value.getObj()) {
      if (mode.value.type() != orx::json::Type::Object) continue;
      for (auto& pair : mode.value.getObj()) {
        if (pair.name != "Layers") continue;
        orx::json::Array& layers = pair.value.getArray();
        std::stable_sort(layers.begin(), layers.end(),
                         [](const orx::json::Value& a, const orx::json::Value& b) {
                           return orx::findMember(a.getObj(), "Path").getStr() <
                                  orx::findMember(b.getObj(), "Path").getStr();
                         });
      }
    }
  }
}

}  // namespace orxtest
