/*
 * Checks the format lookup maps, the menu item arrays built beside them and the built-in images.
 * It covers exact key lookup, byte-order iteration, the raw and All file filters, item order and
 * label size, repeated translation, and image sizes, depths and caching. Each menu array is walked
 * up to its entry with null text. Each output and input item label must be a key of the matching
 * map, so menus and maps change together.
 */
#include "base/formatTables.h"
#include "toolkit/choiceTables.h"

#include <FL/Fl_Menu_Item.H>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/builtinImages.h"

using namespace orx;

// Lookups match case and spacing exactly, so lowercase "jpeg" and "tiff 8" find nothing even
// though "TIFF 8" is an output key.
TEST(ChoiceTables, FormatLookupsAreExact) {
  EXPECT_EQ(inputFormats.size(), 6u);
  EXPECT_EQ(outputFormats.size(), 12u);
  EXPECT_EQ(inputFormats.count("jpeg"), 0u);
  EXPECT_EQ(outputFormats.count("tiff 8"), 0u);
  EXPECT_STREQ(outputFormats.at("OpenEXR").pixelType, "HALF");
  EXPECT_STREQ(outputFormats.at("TIFF 32").channelText, "32 bits unsigned integer");
  EXPECT_STREQ(outputFormats.at("RGBE").fileType, "HDR");
  EXPECT_STREQ(outputFormats.at("JPEG").extension, ".jpg");
}

// Keys come out in byte order: "OpenEXR" before "PNG 16" since 'O' sorts below 'P', and "PNG 16"
// before "PNG 8" since '1' sorts below '8'.
TEST(ChoiceTables, OutputFormatsIterateInByteOrder) {
  std::vector<std::string> keys;
  for (const auto& f : outputFormats) keys.push_back(f.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"BMP", "JPEG", "OpenEXR", "PNG 16", "PNG 8", "PPM 16",
                                            "PPM 8", "RGBE", "TIFF 16", "TIFF 32", "TIFF 8",
                                            "TIFF FP"}));
}

// The raw filter is one parenthesised list of "*.ext" patterns ending in tif. The All filter opens
// with the JPEG and TIFF patterns and closes with tif, hdr, rgbe and exr.
TEST(ChoiceTables, RawFilterHoldsEveryExtension) {
  const std::string raw = inputFormats.at("DCRAW").filter;
  const char* exts[] = {"3fr", "arw", "crw", "cr2", "cs1", "dcr", "dng", "erf", "iiq",
                        "k25", "kdc", "mef", "mrw", "nef", "nrw", "orf", "pef", "raf",
                        "raw", "rw2", "rwl", "srf", "sr2", "srw", "tif"};
  for (const char* e : exts) EXPECT_NE(raw.find(std::string("*.") + e), std::string::npos) << e;
  EXPECT_EQ(raw.front(), '(');
  EXPECT_EQ(raw.substr(raw.size() - 6), "*.tif)");
  const std::string all = inputFormats.at("All").filter;
  EXPECT_EQ(all.substr(0, 28), "(*.jpg;*.jpeg;*.tif;*.tiff;*");
  EXPECT_EQ(all.substr(all.size() - 25), "*.tif;*.hdr;*.rgbe;*.exr)");
}

// The menu order differs from the maps' byte order, so the arrays are checked on their own.
TEST(ChoiceTables, ChoiceItemsInOrder) {
  auto labels = [](const Fl_Menu_Item* items) {
    std::vector<std::string> out;
    for (; items->text; ++items) out.push_back(items->text);
    return out;
  };
  EXPECT_EQ(labels(outputFormatItems),
            (std::vector<std::string>{"RGBE", "OpenEXR", "TIFF FP", "TIFF 32", "TIFF 16", "PNG 16",
                                      "PPM 16", "TIFF 8", "PNG 8", "PPM 8", "BMP", "JPEG"}));
  for (const std::string& key : labels(outputFormatItems)) EXPECT_EQ(outputFormats.count(key), 1u);
  // A file-format page label only has to equal the group of at least one output format.
  for (const std::string& page : labels(fileFormatPageItems)) {
    bool found = false;
    for (const auto& f : outputFormats) found |= page == f.second.group;
    EXPECT_TRUE(found) << page;
  }
  for (const std::string& key : labels(inputFormatItems)) EXPECT_EQ(inputFormats.count(key), 1u);
  EXPECT_EQ(labels(trcListItems), (std::vector<std::string>{"none", "(i) linear"}));
  // The chosen index is dcraw's interpolation quality (-q 0 to 3).
  EXPECT_EQ(labels(interpolationQualityItems),
            (std::vector<std::string>{"Bilinear", "VNG", "PPG", "AHD"}));
  // A list draws its items in one size.
  for (const Fl_Menu_Item* table : {inputFormatItems, outputFormatItems, interpolationQualityItems,
                                    languageItems, whiteBalanceModeItems, exposureIntervalItems})
    for (const Fl_Menu_Item* item = table; item->text; ++item)
      EXPECT_EQ(item->labelsize_, table->labelsize_) << item->text;
  // Translating an already translated table must leave the third label as "English".
  translateItems(languageItems);
  translateItems(languageItems);  // a second call changes nothing
  EXPECT_STREQ(languageItems[2].text, "English");
}

TEST(BuiltinImages, SizesAndDepths) {
  const struct { BuiltinImageKind kind; int w, h, d; } cases[] = {
      {BuiltinImageKind::ProjectSettings, 36, 30, 4}, {BuiltinImageKind::ManyProjects, 50, 30, 4},
      {BuiltinImageKind::Alignment, 30, 22, 4},       {BuiltinImageKind::HdriCreation, 44, 22, 3},
      {BuiltinImageKind::ToneMappingInactive, 44, 22, 3}, {BuiltinImageKind::Open, 22, 22, 4},
      {BuiltinImageKind::About, 96, 96, 3},           {BuiltinImageKind::WhiteBalance, 32, 32, 3},
      {BuiltinImageKind::StateSave, 16, 16, 4},       {BuiltinImageKind::SliderLeft, 21, 20, 4},
      {BuiltinImageKind::SliderRight, 20, 20, 4},     {BuiltinImageKind::SlowWave, 20, 20, 4},
      {BuiltinImageKind::FastWave, 20, 20, 4},
  };
  for (const auto& c : cases) {
    const BuiltinImage& img = builtinImage(c.kind);
    EXPECT_EQ(img.width, c.w);
    EXPECT_EQ(img.height, c.h);
    EXPECT_EQ(img.depth, c.d);
    ASSERT_NE(img.pixels, nullptr);
    // Each image is built on its first request and kept, so a second call returns the same object.
    EXPECT_EQ(&builtinImage(c.kind), &img);  // drawn once
  }
  // An inactive picture differs from its active one.
  const BuiltinImage& a = builtinImage(BuiltinImageKind::Save);
  const BuiltinImage& b = builtinImage(BuiltinImageKind::SaveInactive);
  // Both pictures are compared over 22 x 22 pixels of four bytes, 1936 bytes each.
  EXPECT_NE(std::vector<unsigned char>(a.pixels, a.pixels + 22 * 22 * 4),
            std::vector<unsigned char>(b.pixels, b.pixels + 22 * 22 * 4));
}
