#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Date.h"

namespace cloud {

// The notices the account checks put over the root view of the application
// window. The notices are screens of the profile and account area, which
// registers its implementation at start-up; until then nothing is shown.
// Called on the main thread.
class AccountNoticePresenter {
 public:
  using ProhibitHandler = std::function<void(long choice)>;

  virtual ~AccountNoticePresenter();
  // KVUSProhibitAgeView::prohibitAgeView, then showInView:isFromLogin:withHandler:
  // with the window's root view; the notice reports the user's choice to `handler`.
  virtual void showProhibitAgeView(bool isFromLogin, ProhibitHandler handler) = 0;
  // KVUSVerifyEmailView::verifyEmailView, then showInView:withEmail: with the
  // window's root view and the address.
  virtual void showVerifyEmailView(const std::string& email) = 0;
};

}  // namespace cloud

// Class-level account checks: the once-a-day reminder to confirm the e-mail
// address and the under-13 rule. Main thread.
class KVUSCheckHandler {
 public:
  // When KVUSLoginTool::shouldReCheckEmail says so, asks the service whether
  // the remembered address is confirmed; when it is not (status 202), stores
  // today's date for it and shows the verify-e-mail prompt. Any other outcome
  // changes nothing, so the next call asks again.
  static void checkEmailHasConfirm();
  // True when the birth month ("yyyy-MM") is less than 13 years back; false
  // for a text that is not such a month.
  static bool checkIsBelowThirteen(const std::string& birthMonth);
  static void showProhibitViewIsFormLoginConfirmBlock(bool isFromLogin,
                                                      cloud::AccountNoticePresenter::ProhibitHandler confirmBlock);
  // Completed years from the birth date to now: the difference of the years,
  // less one while the current month is before the birth month (days are not
  // compared).
  static long ageWithDateOfBirth(base::Date dateOfBirth);

  static void registerNoticePresenter(std::shared_ptr<cloud::AccountNoticePresenter> presenter);
  static std::shared_ptr<cloud::AccountNoticePresenter> noticePresenter();
};
