#pragma once

#include <string>

#include "cloud/email/KVUSCheckHandler.h"

// The account checks' notices over the root view of the key window: the
// under-13 notice and the e-mail confirmation prompt. Nothing without a
// window. Main thread.
class KVUSNoticePresenter : public cloud::AccountNoticePresenter {
 public:
  void showProhibitAgeView(bool isFromLogin, ProhibitHandler handler) override;
  void showVerifyEmailView(const std::string& email) override;
};
