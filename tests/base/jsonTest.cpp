#include "base/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace orx;
using json::Type;
using json::Value;

TEST(Json, RoundTripKeepsOrderDuplicatesAndNumberKinds) {
  const std::string text = R"({"b":1,"a":2.5,"b":"second","list":[1,2.0,true,null,{}],"s":"q\"\\\n"})";
  Value v;
  ASSERT_TRUE(json::read(text, v));
  const json::Object& o = v.getObj();
  ASSERT_EQ(o.size(), 5u);
  EXPECT_EQ(o[0].name, "b");
  EXPECT_EQ(o[1].name, "a");
  EXPECT_EQ(o[2].name, "b");
  EXPECT_EQ(o[0].value.type(), Type::Int);
  EXPECT_EQ(o[1].value.type(), Type::Real);
  const json::Array& list = o[3].value.getArray();
  EXPECT_EQ(list[0].type(), Type::Int);
  EXPECT_EQ(list[1].type(), Type::Real);  // 2.0 stays a real
  EXPECT_EQ(o[4].value.getStr(), "q\"\\\n");

  for (bool formatted : {false, true}) {
    std::ostringstream out;
    json::write(v, out, formatted);
    Value back;
    ASSERT_TRUE(json::read(out.str(), back)) << out.str();
    EXPECT_EQ(back, v) << out.str();
  }
}

TEST(Json, RealsAreWrittenSoTheyReadBackAsReals) {
  const struct { double value; const char* text; } cases[] = {
      {2.0, "2.0"}, {0.01, "0.01"}, {-1.5e300, "-1.5e+300"}, {1.0 / 3.0, "0.3333333333333333"}};
  for (const auto& c : cases) {
    EXPECT_EQ(json::write(Value(c.value)), c.text);
    Value back;
    ASSERT_TRUE(json::read(c.text, back));
    EXPECT_EQ(back.type(), Type::Real);
    EXPECT_EQ(back.getReal(), c.value);
  }
  EXPECT_EQ(json::write(Value(int64_t(2))), "2");
}

// JSON has no infinities or NaN: such reals are written as null, inside containers too, so
// that the text stays readable.
TEST(Json, NonFiniteRealsAreWrittenAsNull) {
  const double nonFinite[] = {INFINITY, -INFINITY, NAN};
  for (double v : nonFinite) {
    EXPECT_EQ(json::write(Value(v)), "null") << v;
    json::Object o;
    o.push_back({"v", Value(v)});
    o.push_back({"l", Value(json::Array{Value(v), Value(1.5)})});
    const std::string text = json::write(Value(o));
    EXPECT_EQ(text, R"({"v":null,"l":[null,1.5]})") << v;
    Value back;
    EXPECT_TRUE(json::read(text, back)) << text;
  }
}

TEST(Json, FormattedAndCompactStyles) {
  json::Object o;
  o.push_back({"a", Value(1)});
  addArray(o, "l").push_back(Value("x"));
  EXPECT_EQ(json::write(Value(o)), R"({"a":1,"l":["x"]})");
  EXPECT_EQ(json::writeFormatted(Value(o)), "{\n    \"a\" : 1,\n    \"l\" : [\n        \"x\"\n    ]\n}\n");
}

TEST(Json, LookupsTakeTheFirstMatchAndMissingNamesGiveTheSharedNull) {
  json::Object o;
  addObject(o, "x").push_back({"n", Value(1)});
  addObject(o, "x").push_back({"n", Value(2)});
  EXPECT_EQ(o.size(), 2u);
  EXPECT_EQ(findMember(findMember(o, "x").getObj(), "n").getInt(), 1);
  EXPECT_EQ(&findMember(o, "missing"), &Value::null);
  EXPECT_TRUE(findMember(o, "missing").isNull());

  json::Array a;
  EXPECT_EQ(&findString(a, "1"), &Value::null);
  a.push_back(Value(1));
  a.push_back(Value("1"));
  EXPECT_EQ(&findString(a, "1"), &a[1]);
  appendObject(a).push_back({"k", Value(true)});
  EXPECT_TRUE(findMember(a[2].getObj(), "k").getBool());
}

TEST(Json, MalformedInputIsAnErrorNotACrash) {
  const char* cases[] = {"", "{", "{\"a\":}", "[1,2", "nul", "{\"a\":1}}", "\"\xff", "[1e999999]"};
  for (const char* text : cases) {
    Value v(5);
    std::string error;
    EXPECT_FALSE(json::read(text, v, &error)) << text;
    EXPECT_TRUE(v.isNull()) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  std::istringstream in("{\"ok\":[1]}");
  Value v;
  EXPECT_TRUE(json::read(in, v));
}

TEST(Json, GettersOfAnotherTypeReturnEmptyValues) {
  const Value s("text");
  EXPECT_EQ(s.getInt(), 0);
  EXPECT_TRUE(s.getObj().empty());
  EXPECT_EQ(Value(7).getReal(), 7.0);
  EXPECT_EQ(Value(7.9).getInt(), 7);
  EXPECT_EQ(Value(int64_t(1) << 40).getInt(), 0);  // out of the int range
}

// Each level of a nested text is one stack frame for a recursive reader, writer or
// destructor; a text of brackets alone must not take the stack.
TEST(Json, NestingDeeperThanTheLimitIsRefusedAndNeverRecursesPastIt) {
  const struct {
    int levels;
    bool accepted;
  } cases[] = {{json::maxDepth, true}, {json::maxDepth + 1, false}, {100000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.levels);
    const std::string text =
        std::string(std::size_t(c.levels), '[') + std::string(std::size_t(c.levels), ']');
    Value v;
    std::string error;
    EXPECT_EQ(json::read(text, v, &error), c.accepted) << error;
    if (c.accepted) {
      EXPECT_EQ(json::write(v), text);
    } else {
      EXPECT_NE(error.find("deeper than"), std::string::npos) << error;
    }

    // The same nesting made in code, of objects: written only within the limit, and
    // destroyed at the end of the scope whatever its depth.
    Value made;
    json::Object* at = &made.getObj();
    for (int i = 1; i < c.levels; ++i) at = &addObject(*at, "a");
    std::ostringstream out;
    json::write(made, out, true);
    EXPECT_EQ(!out.fail(), c.accepted);
    EXPECT_EQ(json::write(made).empty(), !c.accepted);
  }
}

// File names are bytes: a string that is no UTF-8 is written with \udcXX for each byte that
// belongs to no well-formed sequence, and reads back byte for byte, as a name or a value.
TEST(Json, StringsOfAnyBytesAreWrittenAsTextAndReadBackByteForByte) {
  const struct {
    const char* what;
    std::string bytes;
    std::string written;  // the string as the text holds it, quotes left out
  } cases[] = {
      {"Latin-1", "f\xe9te_1.jpg", "f\\udce9te_1.jpg"},
      {"lone continuation byte", "a\x80z", "a\\udc80z"},
      {"overlong '/'", "\xc0\xaf", "\\udcc0\\udcaf"},
      {"cut sequence at the end", "\xe2\x82", "\\udce2\\udc82"},
      {"cut sequence before ASCII", "\xe2\x82x", "\\udce2\\udc82x"},
      {"encoded surrogate", "\xed\xb3\xa9", "\\udced\\udcb3\\udca9"},
      {"above U+10FFFF", "\xf4\x90\x80\x80", "\\udcf4\\udc90\\udc80\\udc80"},
      {"valid non-ASCII", "f\xc3\xaate \xe2\x82\xac \xf0\x9f\x93\xb7", "f\xc3\xaate \xe2\x82\xac \xf0\x9f\x93\xb7"},
      {"ASCII", "/photos/DSC_0001.JPG", "/photos/DSC_0001.JPG"},
      {"text that looks like the escape", "\\udce9", "\\\\udce9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const json::Object object{{c.bytes, json::Array{"before", c.bytes, "after"}}};
    const std::string text = json::write(Value(object));
    EXPECT_EQ(text, "{\"" + c.written + "\":[\"before\",\"" + c.written + "\",\"after\"]}");
    for (const std::string& stored : {text, json::writeFormatted(Value(object))}) {
      Value back;
      std::string error;
      ASSERT_TRUE(json::read(stored, back, &error)) << error;
      EXPECT_EQ(back, Value(object));
    }
  }
}

// Earlier versions wrote the bytes of such names raw; the reader takes them back whole. A
// pair of escaped surrogates is a character, and a lone surrogate that stands for no byte
// is a fault.
TEST(Json, RawBytesOfEarlierFilesAreTakenAndSurrogatePairsStayCharacters) {
  Value v;
  std::string error;
  ASSERT_TRUE(json::read("{\"f\xe9te\": [\"/p/f\xe9te_1.jpg\", \"ok\", \"\\u00e9\xff\"], "
                         "\"n\": \"\\uDCE9t\\u00e9\", \"s\": \"\\ud83d\\udcf7\"}",
                         v, &error))
      << error;
  const json::Object expected{{"f\xe9te", json::Array{"/p/f\xe9te_1.jpg", "ok", "\xc3\xa9\xff"}},
                              {"n", "\xe9t\xc3\xa9"},
                              {"s", "\xf0\x9f\x93\xb7"}};
  EXPECT_EQ(v, Value(expected));

  for (const char* text : {"[\"\\udc41\"]", "[\"\\ud83d\"]", "[\"\\ud83d\\u0041\"]",
                           "[\"\xe9\\q\"]", "[\"\xe9\x01\"]", "[\"\xe9"}) {
    EXPECT_FALSE(json::read(text, v, &error)) << text;
    EXPECT_TRUE(v.isNull());
  }
}
