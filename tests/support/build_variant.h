// The build a test runs as: the fisheye count for the life of the object, then three
// again (the count every other test expects), also when an assertion ends the test early.
#pragma once

#include "engine/state.h"

namespace qvx::test {

class BuildForTest {
 public:
  explicit BuildForTest(int fisheyes) { Variant.FisheyeCount = fisheyes; }
  ~BuildForTest() { Variant.FisheyeCount = 3; }
  BuildForTest(const BuildForTest&) = delete;
  BuildForTest& operator=(const BuildForTest&) = delete;
};

}  // namespace qvx::test
