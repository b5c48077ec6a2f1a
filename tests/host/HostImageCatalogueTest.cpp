// The tree's image catalogue: a name it holds comes back as its own copy of
// the text, any other name as the placeholder, at any number of names and for
// names that share their start, middle or end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VEKHostTesting.h"
#include "VEKNavigationTree.h"

namespace {

std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) names.push_back("I_Test_" + std::to_string(i * 7919 % 1000) + "_Icon");
  for (const char* text : {"a", "ab", "abcdefg", "abcdefgh", "abcdefghi", "I_Test_Icon_000_000_0001"})
    names.emplace_back(text);
  return names;
}

TEST(ImageCatalogue, EveryRegisteredNameIsFoundAsTheCataloguesOwnText) {
  const std::vector<std::string> names = Names();
  for (const std::string& name : names) VEKHostTesting::RegisterPixmapName(name.c_str());
  VEKHostTesting::RegisterPixmapName(names[0].c_str());  // again: still one entry
  for (const std::string& name : names) {
    const char* found = VEKGraphNode::isPixmapNameValid(name.c_str());
    ASSERT_NE(found, nullptr) << name;
    EXPECT_EQ(std::string(found), name);
    EXPECT_NE(found, name.c_str());  // the catalogue's copy
  }
  EXPECT_STREQ(VEKGraphNode::isPixmapNameValid("I_Color_000_191_255_000"), "I_Color_000_191_255_000");
}

TEST(ImageCatalogue, AnyOtherNameGivesThePlaceholder) {
  VEKHostTesting::RegisterPixmapName("I_Test_Known_Name_0001");
  for (const char* text : {"I_Test_Known_Name_0002", "I_Test_Known_Name_000", "i_Test_Known_Name_0001", "",
                           "I_Color_000_191_255_001", "abcdefgh_"})
    EXPECT_STREQ(VEKGraphNode::isPixmapNameValid(text), VEKHostTesting::PlaceholderPixmapName()) << text;
  EXPECT_STREQ(VEKGraphNode::isPixmapNameValid(nullptr), VEKHostTesting::PlaceholderPixmapName());
}

}  // namespace
