// vigra's preconditions become this program's failures: the entry point and the broken
// precondition named, vigra's banner and source position gone.
#include "engine/callerFaults.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(callerFaults, APreconditionIsSaidWithoutVigrasBannerOrPosition) {
  const struct {
    const char* name;
    vigra::PreconditionViolation violation;
  } cases[] = {
      {"with the source position",
       vigra::PreconditionViolation("f(): the level holds no pixels.", "levels.h", 12)},
      {"without it", vigra::PreconditionViolation("f(): the level holds no pixels.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(orx::preconditionSentence(c.violation), "f(): the level holds no pixels.");
    EXPECT_EQ(orx::callerFault("render()", c.violation),
              "render() failed: f(): the level holds no pixels.");
  }
}

}  // namespace
