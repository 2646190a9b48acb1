/*
 * Checks that a resource is found by its name and type together, and that its attributes are read
 * by name. The expected count, order and sizes follow the resources present, so changing those
 * means changing the numbers here.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/resources.h"

namespace qvx::platform {
namespace {

TEST(Resources, FoundByNameAndTypeWithoutRegardToCase) {
  ASSERT_EQ(ResourceCount(), 3u);
  std::optional<Resource> sound = FindResource("mouse", "sound11");
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->name, "MOUSE");
  EXPECT_EQ(sound->type, "SOUND11");
  ASSERT_EQ(sound->bytes.size(), 364u);
  EXPECT_EQ(std::string(sound->bytes.begin(), sound->bytes.begin() + 4), "RIFF");

  std::optional<Resource> bitmap = FindResource("Arrow", "BITMAP");
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->bytes.size(), 78u);
  // A BMP file has 'M' as its second byte; 'P' fits a PNG signature, so the type name does not fix
  // the data format.
  EXPECT_EQ(bitmap->bytes[1], 'P');
  EXPECT_EQ(ResourceAt(0).name, "ARROW");

  EXPECT_FALSE(FindResource("mouse", "sound12"));
  EXPECT_FALSE(FindResource("other", "sound11"));  // listed for other programs only
  EXPECT_FALSE(FindResource("arrow", "cursor"));
  EXPECT_FALSE(FindResource("", ""));
}

TEST(Resources, AttributesFromTheManifestLine) {
  std::optional<Resource> cursor = FindResource("CROSS", "cursor");
  ASSERT_TRUE(cursor);
  EXPECT_EQ(cursor->Attribute("hotspot"), "3,2");
  // An attribute must match by its whole name, not by a prefix.
  EXPECT_FALSE(cursor->Attribute("hot"));
  EXPECT_FALSE(FindResource("arrow", "bitmap")->Attribute("hotspot"));
}

}  // namespace
}  // namespace qvx::platform
