/*
 * Turns the day's activity energy into credit on the cloud and checks that the sums agree. Cloud
 * requests are started on the main queue through await, while the calling thread blocks for the
 * reply. Local figures are read and changed in synchronous blocks on that same queue. The credit
 * and energy are noted before the exchange, then compared with the values found after its reply
 * has been applied.
 */
#include "DemoSteps.h"

#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "energy/TLEnergyActivitySource.h"
#include "energy/TLEnergyBar.h"
#include "energy/TLEnergyCenter.h"
#include "energy/TLEnergyEvent.h"
#include "platform/Dispatch.h"
#include "platform/Sync.h"

namespace demo {
namespace {

// For each request; an exchange makes two, so it may wait up to 60 seconds.
constexpr double kLimitSeconds = 30;

// A reply handed from the main queue, where the energy centre lives, to the steps' queue.
struct Reply {
  // Set after reply and error are written; they are to be read only once the wait has ended.
  platform::Event done;
  base::json reply;
  std::optional<base::Error> error;
};

// Starts `request` on the main queue and waits for its completion.
std::shared_ptr<Reply> await(std::function<void(TLEnergyCenter::Completion)> request) {
  // Shared with the completion, so an answer that comes after the limit still has somewhere to go.
  auto answer = std::make_shared<Reply>();
  // The caller must not be on the main queue itself: its wait would hold up the very queue that
  // has to start the request.
  platform::mainQueue().async([answer, request = std::move(request)] {
    request([answer](const base::json& reply, const std::optional<base::Error>& error) {
      answer->reply = reply;
      answer->error = error;
      answer->done.set();
    });
  });
  // A timeout becomes an ordinary error, so callers need no separate test for it.
  if (!answer->done.waitFor(kLimitSeconds)) answer->error = base::Error{"app.demo", 1, "no answer from the cloud"};
  return answer;
}

}  // namespace

// As the home screen exchanges: the credit first, then the bar's energy as the
// energy slot, the reply applied so that nothing is left to convert.
bool exchangeEnergy(Stage& stage) {
  int64_t steps = 0, metres = 0;
  uint64_t energy = 0, before = 0;
  auto credit = await([](auto done) { TLEnergyCenter::getUserCredit(done); });
  platform::mainQueue().sync([&] {
    // Without an installed source, steps and metres are told as 0.
    if (auto source = TLEnergyActivitySource::installed()) {
      steps = source->stepsToday();
      metres = source->rundistenceToday();
    }
    // The bar is recomputed before it is read, so that energy matches the current activity.
    TLEnergyBar::updateEnergyBarValue();
    energy = TLEnergyBar::currentValue();
    before = TLEnergyCenter::shareInstance()->totalCredic();
  });
  const std::string made = base::stringWithFormat("Energy: today's %lld steps and %lld m of running make %llu energy",
                                                  static_cast<long long>(steps), static_cast<long long>(metres),
                                                  static_cast<unsigned long long>(energy));
  // Checked only now, so that the failure line can still name the local figures.
  if (credit->error) {
    stage.story.say(made + "; reading the credit failed: " + credit->error->message);
    return false;
  }
  auto exchanged = await(
      [](auto done) { TLEnergyCenter::transferCreditFromServerBy(TLEnergyEvent::initWithEventId("1300000"), done); });
  if (exchanged->error || !exchanged->reply.is_object()) {
    stage.story.say(made +
                    "; the exchange failed: " + (exchanged->error ? exchanged->error->message : "no credit info"));
    return false;
  }
  uint64_t total = 0, left = 0;
  platform::mainQueue().sync([&] {
    auto center = TLEnergyCenter::shareInstance();
    // The centre takes the reply before the bar is recomputed; in the other order, left would not
    // reflect the exchange.
    center->setCredicInfo(exchanged->reply);
    center->saveCreditInfoToLocal(exchanged->reply);
    TLEnergyBar::updateEnergyBarValue();
    total = center->totalCredic();
    left = TLEnergyBar::currentValue();
  });
  stage.story.say(made + base::stringWithFormat("; exchanged on the cloud: credit %llu -> %llu, %llu energy left",
                                                static_cast<unsigned long long>(before),
                                                static_cast<unsigned long long>(total),
                                                static_cast<unsigned long long>(left)));
  // With a credit of 100 and 40 energy before, this needs a credit of 140 and 0 energy after.
  return total == before + energy && left == 0;
}

}  // namespace demo
