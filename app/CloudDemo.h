#pragma once

#include <string>

// The cloud steps of `tarlin demo`. They wait for replies, which arrive on the
// main queue, so they run off the main thread.
namespace demo {

// Points the ID service, e-mail account and app-server clients at `baseUrl`.
void pointClientsAt(const std::string& baseUrl);
// Signs a demo user up at the e-mail account service, signs in with that
// credential through the ID service and makes the account the current user.
bool signInDemoUser();

}  // namespace demo
