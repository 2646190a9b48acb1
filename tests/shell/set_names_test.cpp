/*
 * Checks how the names of a picture set are worked out from its first file name and how set files
 * are picked out of a folder. Automatic naming takes the four characters before the extension,
 * reads a number from them, adds a step and writes the result back with at least four digits. The
 * listing is tried on real files in a scratch folder, with and without the filter for set names,
 * and the path helpers are checked on plain strings.
 */
#include "shell/set_names.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <fstream>

#include "tests/support/scratch_folder.h"

namespace qvx {
namespace {

// Both later names are derived from the first one, with steps 1 and 2. Four digits are a minimum
// width, so 9999 + 1 widens to 10000 instead of wrapping. In dsc00007 just the last four digits
// are replaced, and the leading dsc0 stays as prefix.
TEST(SetNames, AutomaticNamingFollowsTheFourDigitsBeforeTheExtension) {
  struct Case {
    const char* first;
    const char* second;
    const char* third;
  };
  const Case cases[] = {
      {"/shots/img_0123.jpg", "/shots/img_0124.jpg", "/shots/img_0125.jpg"},
      {"/shots/img_9999.jpg", "/shots/img_10000.jpg", "/shots/img_10001.jpg"},
      {"/shots/img_9998.tif", "/shots/img_9999.tif", "/shots/img_10000.tif"},
      {"/shots/dsc00007.jpg", "/shots/dsc00008.jpg", "/shots/dsc00009.jpg"},
      // Four characters that do not begin a number count as 0, and the prefix loses them.
      {"/shots/img_a1.jpg", "/shots/im0001.jpg", "/shots/im0002.jpg"},
      // A number shorter than four characters reads as far as it goes.
      {"/shots/ab12_x.jpg", "/shots/ab0013.jpg", "/shots/ab0014.jpg"},
      // Too short to hold a number.
      {"a.jpg", "0001.jpg", "0002.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    EXPECT_EQ(AutomaticSetName(c.first, 1), c.second);
    EXPECT_EQ(AutomaticSetName(c.first, 2), c.third);
  }
}

// A fraction is rounded with halves going to the even number, so 2.5 gives 2 but 3.5 gives 4.
// Leading blanks and a sign are accepted, and text that begins no number gives 0.
TEST(SetNames, NumberAtStartReadsWhatBeginsANumber) {
  struct Case {
    const char* text;
    int value;
  };
  const Case cases[] = {{"0123", 123}, {"9999", 9999}, {"_001", 0}, {"g_a1", 0}, {" 12x", 12},
                        {"-001", -1},  {"+7ab", 7},    {"2.5x", 2}, {"3.5x", 4}, {"nan1", 0},
                        {"0x1f", 0},   {"", 0},        {"-", 0},    {".", 0}};
  for (const Case& c : cases)
    EXPECT_EQ(NumberAtStart(c.text), c.value) << c.text;
  // The minus sign is one of the four characters read, so -001 is -1 and step 1 gives 0000. From
  // -003 the result is -2, written -0002 because the sign does not count towards the four digits.
  EXPECT_EQ(AutomaticSetName("/s/img-001.jpg", 1), "/s/img0000.jpg");
  EXPECT_EQ(AutomaticSetName("/s/img-003.jpg", 1), "/s/img-0002.jpg");
}

// The stem ends at the first dot and needs at least five characters, the last a digit. So
// shot_1.a.jpg passes on shot_1, x.1234.jpg fails on x, and abc1.jpg is one character short.
TEST(SetNames, OnlyNamesWithALongDigitEndedStemAreSetFiles) {
  for (const char* yes : {"img_0001.jpg", "abcd1.jpg", "p12345.tif", "shot_1.a.jpg"}) {
    EXPECT_TRUE(IsSetFileName(yes)) << yes;
  }
  for (const char* no :
       {"pano.jpg", "img_a.jpg", "x.1234.jpg", "1234.jpg", "abc1.jpg", "img_0001x.jpg", ".jpg"}) {
    EXPECT_FALSE(IsSetFileName(no)) << no;
  }
}

// One byte that is no picture is enough, since the listing goes by name and not by content.
void Touch(const std::string& path) {
  std::ofstream(path) << "x";
}

TEST(SetNames, ListingTakesJpgThenTifLowerCasedAndFilteredForSets) {
  test::ScratchFolder folder;
  for (const char* name : {"IMG_0002.JPG", "img_0001.jpg", "pano.jpg", "Shot_0003.Tif",
                           "img_0004.jpeg", "img_0005.png", "x.1234.jpg", "img_a.jpg"}) {
    Touch(folder.File(name));
  }
  // The name would pass the set filter, so its absence below shows that folders are left out.
  mkdir(folder.File("dir_0006.jpg").c_str(), 0755);

  std::vector<std::string> set = ListedImageNames(folder.Path() + "/", true);
  ASSERT_EQ(set.size(), 3u);
  EXPECT_EQ(set[2], "shot_0003.tif");  // the *.tif names come after the *.jpg names
  // Names within one extension come in no promised order, so the jpg part is sorted before
  // comparing; the tif name, already checked, stays last.
  std::sort(set.begin(), set.end() - 1);
  EXPECT_EQ(set, (std::vector<std::string>{"img_0001.jpg", "img_0002.jpg", "shot_0003.tif"}));

  // Without the filter pano.jpg, img_a.jpg and x.1234.jpg appear too, while .jpeg and .png stay
  // out. The folder is given here without its closing slash.
  std::vector<std::string> logo = ListedImageNames(folder.Path(), false);
  std::sort(logo.begin(), logo.end());
  EXPECT_EQ(logo, (std::vector<std::string>{"img_0001.jpg", "img_0002.jpg", "img_a.jpg", "pano.jpg",
                                            "shot_0003.tif", "x.1234.jpg"}));

  EXPECT_TRUE(ListedImageNames(folder.File("missing"), true).empty());
}

// An empty folder must give the bare name, since an added slash would point to the root.
TEST(SetNames, PathsJoinFolderAndNameWithOneSlash) {
  EXPECT_EQ(SetFilePath("/a/b", "img_0001.jpg"), "/a/b/img_0001.jpg");
  EXPECT_EQ(SetFilePath("/a/b//", "img_0001.jpg"), "/a/b/img_0001.jpg");
  EXPECT_EQ(SetFilePath("/", "img_0001.jpg"), "/img_0001.jpg");
  EXPECT_EQ(SetFilePath("", "img_0001.jpg"), "img_0001.jpg");
  EXPECT_EQ(FileNamePart("/a/b/img_0001.jpg"), "img_0001.jpg");
  EXPECT_EQ(FileNamePart("img_0001.jpg"), "img_0001.jpg");
}

}  // namespace
}  // namespace qvx
