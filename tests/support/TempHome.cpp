#include <stdlib.h>

#include <filesystem>

#include "TestSupport.h"
#include "platform/Files.h"
#include "platform/Keychain.h"
#include "platform/Preferences.h"
#include "platform/Reachability.h"

namespace tarlin::test {

void TempHome::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarlin-test-XXXXXX").string();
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
  std::error_code ec;
  std::filesystem::remove_all(home_, ec);
}

}  // namespace tarlin::test
