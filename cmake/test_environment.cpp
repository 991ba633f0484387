// Linked into every test binary: tells the tests where the source and build trees are,
// so that they find fixtures and sibling executables however they are started.
#include <cstdlib>

namespace {

const int kEnvironmentSet = [] {
  setenv("PHONARIA_SOURCE_DIR", PHONARIA_TEST_SOURCE_DIR, 0);
  setenv("PHONARIA_BINARY_DIR", PHONARIA_TEST_BINARY_DIR, 0);
  // Test binaries sit one folder deeper than the programs: name the build's data folder.
  setenv("PHONARIA_DATA_DIR", PHONARIA_TEST_BINARY_DIR "/share/phonaria", 0);
  return 0;
}();

}  // namespace
