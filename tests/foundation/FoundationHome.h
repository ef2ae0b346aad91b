#pragma once

#include <string>

#include "support/TestSupport.h"

namespace tarlin::test {

// A temp home with every shared object of the foundation back at its start:
// the logger stopped, the stores, profile, product record, database handle
// and language chooser forgotten, English string tables, the web image cache
// empty with only its built-in loaders.
class FoundationHome : public TempHome {
 protected:
  void SetUp() override;
  void TearDown() override;

  // What sign-in leaves behind: the current-user key, the user's
  // configuration folder and the profile's user id.
  void signIn(const std::string& userId);
  // What sign-out leaves: the key empty and the profile cleared.
  void signOut();

  std::string documents() const;
  static std::string readFile(const std::string& path);
  static void writeFile(const std::string& path, const std::string& contents);
};

}  // namespace tarlin::test
