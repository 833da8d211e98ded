/*
 * Keeps the three panorama switches of a SceneState and saves and loads them with a project
 * record. Each setter writes the flag into the scene it refers to, then emits that switch's
 * signal. Loading goes through the same setters, so listeners hear every value that is read back.
 * A key whose member is not an integer leaves its switch and signal untouched.
 */
#include "engine/SceneState.h"

namespace orx {

namespace {

// A project file edited by hand may hold anything under the three keys; only integers count.
void loadSwitch(const json::Object& record, const char* key, PanoramaSwitches& switches,
                void (PanoramaSwitches::*setter)(bool)) {
  const json::Value& value = findMember(record, key);
  // Only an integer member reaches the setter; any other type returns before the scene is touched
  // or a signal fires.
  if (value.type() != json::Type::Int) return;
  (switches.*setter)(value.getInt64() != 0);
}

}  // namespace

void PanoramaSwitches::setPanorama360(bool on) {
  scene.pano360 = on;
  pano360Changed.emit(on);
}

void PanoramaSwitches::setZenith(bool on) {
  scene.zenith = on;
  zenithChanged.emit(on);
}

void PanoramaSwitches::setNadir(bool on) {
  scene.nadir = on;
  nadirChanged.emit(on);
}

void PanoramaSwitches::save(json::Object& record) const {
  record.push_back({"360 Pano", json::Value(scene.pano360 ? 1 : 0)});
  record.push_back({"Zenith", json::Value(scene.zenith ? 1 : 0)});
  record.push_back({"Nadir", json::Value(scene.nadir ? 1 : 0)});
}

void PanoramaSwitches::load(const json::Object& record) {
  loadSwitch(record, "360 Pano", *this, &PanoramaSwitches::setPanorama360);
  loadSwitch(record, "Zenith", *this, &PanoramaSwitches::setZenith);
  loadSwitch(record, "Nadir", *this, &PanoramaSwitches::setNadir);
}

}  // namespace orx
