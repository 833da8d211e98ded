/*
 * Holds the process-wide 360-panorama, zenith and nadir switches, emits a signal on each set, and
 * saves and loads them as 0 or 1 integers under three fixed keys of a project record.
 */
#include "pyramid/PreviewState.h"

namespace orx {

namespace {

// A project file edited by hand may hold anything under the three keys; only integers count.
void loadSwitch(const json::Object& record, const char* key, PreviewState& state,
                void (PreviewState::*setter)(bool)) {
  const json::Value& value = findMember(record, key);
  // A value that is not an integer leaves that switch and its signal untouched; any nonzero
  // integer turns it on.
  if (value.type() != json::Type::Int) return;
  (state.*setter)(value.getInt64() != 0);
}

}  // namespace

PreviewState& PreviewState::instance() {
  // Created on the first call and never deleted, so the reference stays valid until the process
  // ends.
  static PreviewState* const state = new PreviewState;
  return *state;
}

PreviewState::PreviewState() {
  setPanorama360(false);
  setZenith(false);
  setNadir(false);
}

void PreviewState::setPanorama360(bool on) {
  pano360 = on;
  pano360Changed.emit(on);
}

void PreviewState::setZenith(bool on) {
  zenith = on;
  zenithChanged.emit(on);
}

void PreviewState::setNadir(bool on) {
  nadir = on;
  nadirChanged.emit(on);
}

void PreviewState::save(json::Object& record) const {
  record.push_back({"360 Pano", json::Value(pano360 ? 1 : 0)});
  record.push_back({"Zenith", json::Value(zenith ? 1 : 0)});
  record.push_back({"Nadir", json::Value(nadir ? 1 : 0)});
}

void PreviewState::load(const json::Object& record) {
  loadSwitch(record, "360 Pano", *this, &PreviewState::setPanorama360);
  loadSwitch(record, "Zenith", *this, &PreviewState::setZenith);
  loadSwitch(record, "Nadir", *this, &PreviewState::setNadir);
}

}  // namespace orx
