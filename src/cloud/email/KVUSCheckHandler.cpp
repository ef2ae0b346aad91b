/*
 * Runs the account checks that may end in a notice: the reminder to confirm the address and the
 * minimum age. Showing a notice goes through a presenter registered at run time and held in one
 * mutex-guarded slot; with none registered, the notice is skipped. The reminder starts from the
 * state KVUSLoginTool keeps, sends a request, and writes the date back through KVUSLoginTool when
 * the reply says unconfirmed.
 */
#include "cloud/email/KVUSCheckHandler.h"

#include <mutex>

#include "base/Calendar.h"
#include "base/SharedInstance.h"
#include "cloud/email/KVUSAccountRequestTasks.h"
#include "cloud/email/KVUSLoginTool.h"
#include "platform/Clock.h"

namespace {

constexpr long kProhibitedAge = 13;

struct Presenter {
  std::mutex mutex;  // guards presenter
  std::shared_ptr<cloud::AccountNoticePresenter> presenter;
};

Presenter& registered() {
  static Presenter* shared =
      base::withResetHook(new Presenter, [] { KVUSCheckHandler::registerNoticePresenter(nullptr); });
  return *shared;
}

}  // namespace

cloud::AccountNoticePresenter::~AccountNoticePresenter() = default;

void KVUSCheckHandler::registerNoticePresenter(std::shared_ptr<cloud::AccountNoticePresenter> presenter) {
  std::lock_guard<std::mutex> lock(registered().mutex);
  registered().presenter = std::move(presenter);
}

std::shared_ptr<cloud::AccountNoticePresenter> KVUSCheckHandler::noticePresenter() {
  std::lock_guard<std::mutex> lock(registered().mutex);
  // The returned copy shares ownership, so the presenter stays alive for the caller after the lock
  // is released, even if another is registered meanwhile.
  return registered().presenter;
}

void KVUSCheckHandler::checkEmailHasConfirm() {
  if (!KVUSLoginTool::shouldReCheckEmail()) return;
  std::optional<std::string> account = KVUSLoginTool::accountFromLocal();
  auto request = std::make_shared<KVUSCheckEmailRequestTask>();
  request->setEmail(account.value_or(""));
  request->loadWithComplateHandle(
      [](const std::shared_ptr<WSBaseRequest>& finished, const std::optional<cloud::WSError>& error) {
        if (!error || error->code() != kKVUSUnconfirmedStatus) return;
        // Stored before the prompt and whether or not a presenter exists, so shouldReCheckEmail
        // answers false for the rest of the day.
        KVUSLoginTool::saveLastCheckEmailDate(platform::Clock::current().now());
        if (auto presenter = noticePresenter()) {
          presenter->showVerifyEmailView(static_cast<const KVUSRequestTask&>(*finished).email());
        }
      });
}

bool KVUSCheckHandler::checkIsBelowThirteen(const std::string& birthMonth) {
  base::Result<base::Date> birth = base::Calendar::parse(birthMonth, "yyyy-MM");
  // An unreadable month proves no age; the profile form checks what it accepts.
  if (!birth.ok()) return false;
  return ageWithDateOfBirth(*birth) < kProhibitedAge;
}

void KVUSCheckHandler::showProhibitViewIsFormLoginConfirmBlock(
    bool isFromLogin, cloud::AccountNoticePresenter::ProhibitHandler confirmBlock) {
  auto presenter = noticePresenter();
  if (!presenter) return;
  presenter->showProhibitAgeView(isFromLogin, [confirmBlock](long choice) {
    if (confirmBlock) confirmBlock(choice);
  });
}

long KVUSCheckHandler::ageWithDateOfBirth(base::Date dateOfBirth) {
  base::DateComponents birth = base::Calendar::components(dateOfBirth);
  base::DateComponents now = base::Calendar::components(platform::Clock::current().now());
  long age = now.year - birth.year;
  // Born 2010-06: in 2023-05 the difference 13 drops to 12, which is below the limit; in 2023-06
  // it stays 13, which is not.
  if (now.month < birth.month) --age;
  return age;
}
