/*
 * Checks the names of pixel types: their fixed ranking from BILEVEL up to DOUBLE, and how
 * negotiation settles a requested type against a source type. Negotiation reports whether the
 * settled type narrows the source, and refuses a name outside the ranking by throwing a vigra
 * precondition error whose message names the file type and the request.
 */
#include "image/codecs/pixelTypes.h"

#include <gtest/gtest.h>
#include <vigra/error.hxx>

TEST(PixelTypes, HalfStandsBetweenUint32AndFloat) {
  EXPECT_STREQ(orx::halfPixelType(), "HALF");
  EXPECT_STREQ(orx::floatPixelType(), "FLOAT");
  const char* ranking[] = {"BILEVEL", "INT8",   "UINT8", "INT16", "UINT16",
                           "INT32",   "UINT32", "HALF",  "FLOAT", "DOUBLE"};
  // The rank is the position in this list, so HALF at 7 sits between UINT32 at 6 and FLOAT at 8.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(orx::pixelTypeRank(ranking[i]), i) << ranking[i];
  // Names match case by case, so lowercase and empty names both get -1.
  EXPECT_EQ(orx::pixelTypeRank("half"), -1);
  EXPECT_EQ(orx::pixelTypeRank(""), -1);
}

TEST(PixelTypes, NegotiationNarrowsTypesRankedBeforeTheSource) {
  struct Case {
    const char* source;
    const char* requested;
    const char* settled;
    bool narrowing;
  };
  // An empty request settles to the source type. A request ranked below the source is narrowing,
  // and one ranked at or above it is not: HALF to UINT32 narrows, while HALF to FLOAT does not.
  const Case cases[] = {
      {"HALF", "", "HALF", false},        {"HALF", "UINT8", "UINT8", true},
      {"HALF", "INT16", "INT16", true},   {"HALF", "UINT32", "UINT32", true},
      {"HALF", "BILEVEL", "BILEVEL", true}, {"HALF", "HALF", "HALF", false},
      {"HALF", "FLOAT", "FLOAT", false},  {"HALF", "DOUBLE", "DOUBLE", false},
      {"FLOAT", "", "FLOAT", false},      {"FLOAT", "HALF", "HALF", true},
      {"FLOAT", "FLOAT", "FLOAT", false},
  };
  for (const Case& c : cases) {
    std::string type = c.requested;
    EXPECT_EQ(orx::negotiatePixelType("TIFF", c.source, type), c.narrowing)
        << c.source << " to " << c.requested;
    EXPECT_EQ(type, c.settled);
  }
}

TEST(PixelTypes, NegotiationRefusesANameOutsideTheRanking) {
  std::string type = "UINT12";
  try {
    orx::negotiatePixelType("PNG", "HALF", type);
    FAIL() << "UINT12 was accepted";
  } catch (const vigra::PreconditionViolation& e) {
    EXPECT_NE(std::string(e.what()).find(
                  "exportImage(): file type PNG does not support requested pixel type UINT12."),
              std::string::npos)
        << e.what();
  }
}
