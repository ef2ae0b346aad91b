#include <stdlib.h>

#include <filesystem>

#include "TestSupport.h"
#include "platform/Files.h"
#include "platform/Keychain.h"
#include "platform/Preferences.h"
#include "platform/Reachability.h"

namespace tarlin::test {

void TempHome::SetUp() {
  // Inside the process's root, which the test main removes at the end: a
  // death-test child ends without TearDown, and late work of a test (a store
  // saving on its queue) may make folders again after it.
  previousRoot_ = platform::Files::root();
  std::string pattern = previousRoot_ + "/tarlin-test-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << "cannot create a temporary home from " << pattern;
  home_ = pattern;
  platform::Files::setRoot(home_);
  platform::Files::install(nullptr);
  platform::Preferences::resetAll();
  platform::Keychain::install(nullptr);
  platform::Reachability::reset();
}

void TempHome::TearDown() {
  platform::Files::install(nullptr);
  platform::Preferences::resetAll();
  platform::Reachability::reset();
  // The reset hooks run after this (a cache clearing its folder, say) and
  // would make the home's folders again; they work in the process's root.
  platform::Files::setRoot(previousRoot_);
  std::error_code ec;
  std::filesystem::remove_all(home_, ec);
}

}  // namespace tarlin::test
