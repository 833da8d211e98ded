/*
 * Checks PanoramaSwitches, which sets the three panorama flags of the SceneState it is built on
 * and saves and loads them under the JSON keys "360 Pano", "Zenith" and "Nadir". The fixture
 * connects a slot to each of its three signals and logs every emission, in order, as name=0 or
 * name=1. All flags are reset around each test, and the last test also reads the SceneState's
 * starting exposure range.
 */
#include "engine/SceneState.h"

#include <sigc++/connection.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace orx;
using json::Object;
using json::Value;

namespace {

class PanoramaSwitchesTest : public testing::Test {
 protected:
  // Flags are reset before the slots connect, so nothing the setters might emit here reaches the
  // log.
  void SetUp() override {
    reset();
    connections.push_back(state.pano360Changed.connect([this](bool on) { log("pano", on); }));
    connections.push_back(state.zenithChanged.connect([this](bool on) { log("zenith", on); }));
    connections.push_back(state.nadirChanged.connect([this](bool on) { log("nadir", on); }));
  }
  // Disconnecting first keeps the closing reset from logging into a fixture that is being torn
  // down.
  void TearDown() override {
    for (sigc::connection& c : connections) c.disconnect();
    reset();
  }
  void reset() {
    state.setPanorama360(false);
    state.setZenith(false);
    state.setNadir(false);
  }
  void log(const char* name, bool on) { emitted.push_back(std::string(name) + (on ? "=1" : "=0")); }

  SceneState scene;
  // Declared after scene, so scene exists when state is built on it; the tests read the flags back
  // from scene directly.
  PanoramaSwitches state{scene};
  std::vector<sigc::connection> connections;
  std::vector<std::string> emitted;
};

}  // namespace

TEST_F(PanoramaSwitchesTest, SaveAppendsTheThreeKeysInOrder) {
  state.setPanorama360(true);
  Object record{{"Other", Value(5)}};
  state.save(record);
  EXPECT_EQ(json::write(Value(record)), R"({"Other":5,"360 Pano":1,"Zenith":0,"Nadir":0})");
}

TEST_F(PanoramaSwitchesTest, LoadSetsWhatItFindsAndEmitsForEach) {
  const struct {
    const char* text;
    bool pano, zenith, nadir;
    std::vector<std::string> emitted;
  } cases[] = {
      {R"({"360 Pano":0,"Zenith":0,"Nadir":0})",
       false,
       false,
       false,
       {"pano=0", "zenith=0", "nadir=0"}},  // equal values still emit
      {R"({"Nadir":1,"360 Pano":1})", true, false, true, {"pano=1", "nadir=1"}},
      {R"({"Zenith":null})", false, false, false, {}},
      {R"({})", false, false, false, {}},
      // Hand-edited files: non-integers are ignored, any non-zero integer is on.
      {R"({"360 Pano":"yes","Zenith":1.0,"Nadir":true})", false, false, false, {}},
      {R"({"360 Pano":2,"Zenith":-1,"Nadir":[1]})", true, true, false, {"pano=1", "zenith=1"}},
  };
  // Each case starts with all flags off and an empty log, since a key missing from the text leaves
  // its flag as it was.
  for (const auto& c : cases) {
    reset();
    emitted.clear();
    Value v;
    ASSERT_TRUE(json::read(c.text, v));
    state.load(v.getObj());
    EXPECT_EQ(scene.pano360, c.pano) << c.text;
    EXPECT_EQ(scene.zenith, c.zenith) << c.text;
    EXPECT_EQ(scene.nadir, c.nadir) << c.text;
    // The log follows the order in which PanoramaSwitches checks its keys, not the text's order:
    // {"Nadir":1,"360 Pano":1} logs pano=1 before nadir=1.
    EXPECT_EQ(emitted, c.emitted) << c.text;
  }
}

TEST_F(PanoramaSwitchesTest, RoundTripAndEmptyRange) {
  state.setZenith(true);
  state.setNadir(true);
  Object record;
  state.save(record);
  reset();
  state.load(record);
  EXPECT_FALSE(scene.pano360);
  EXPECT_TRUE(scene.zenith);
  EXPECT_TRUE(scene.nadir);
  // Until the exposer writes a range, blending shifts merged values by nothing.
  EXPECT_EQ(15.99609375f - scene.evHigh2, 0.0f);
  EXPECT_EQ(scene.evLow2, -15.99609375f);
}
