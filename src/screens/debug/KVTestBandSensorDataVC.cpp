/*
 * Starts and stops the sensor feed from three buttons and shows its lines in a read-only text
 * view. Sensor commands run on waiting-room queues, while lines from the subscription are moved to
 * the main queue before they touch the cache or the view. A line enters mStrCahce_ first; from
 * there it is appended to mStr_, which holds the whole text shown, either when the cache is full
 * or after a stop.
 */
#include "screens/debug/KVTestBandSensorDataVC.h"

#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextView.h"
#include "screens/debug/GsensorOperating.h"
#include "screens/debug/GsensorWaitingRoom.h"

using platform::ui::Rect;

namespace {
constexpr double kButtonHeight = 44;
}

void KVTestBandSensorDataVC::loadView() {
  const Rect screen = platform::ui::Screen::main().bounds();
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(platform::ui::Color::white());
  // Three columns share the width inside 16-point margins. At a width of 320, third is 96, so the
  // buttons are 88 wide and start at 16, 112 and 208.
  const double third = (screen.size.width - 32) / 3;
  auto makeButton = [&](const std::string& title, double x, void (KVTestBandSensorDataVC::*action)()) {
    auto button = platform::ui::Button::create(Rect::make(x, 28, third - 8, kButtonHeight));
    button->setTitle(title, platform::ui::ControlState::normal);
    button->setBackgroundColor(platform::ui::Color{0, 0.478, 1, 1});
    button->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
    auto weak = weakSelfAs<KVTestBandSensorDataVC>();
    button->addAction([weak, action] {
      if (auto self = weak.lock()) ((*self).*action)();
    });
    root->addSubview(button);
    return button;
  };
  startButton = makeButton("Start", 16, &KVTestBandSensorDataVC::start);
  stopButton = makeButton("Stop", 16 + third, &KVTestBandSensorDataVC::stop);
  closeButton = makeButton("Close", 16 + 2 * third, &KVTestBandSensorDataVC::dismiss);
  const double top = 28 + kButtonHeight + 8;
  textView = platform::ui::TextView::create(Rect::make(8, top, screen.size.width - 16, screen.size.height - top - 8));
  textView->setEditable(false);
  textView->setBackgroundColor(platform::ui::Color{0.96, 0.96, 0.96, 1});
  textView->setFont(platform::ui::Font::systemFontOfSize(12));
  root->addSubview(textView);
  setView(root);
}

void KVTestBandSensorDataVC::viewDidLoad() {
  auto weak = weakSelfAs<KVTestBandSensorDataVC>();
  // The subject belongs to a shared instance and can outlive this screen, hence the weak capture.
  // The console line is written where the sample is delivered; the text is copied into the
  // main-queue block because the reference ends with the callback.
  samples_ = GsensorOperating::defaultInstance()->sensorSubject().subscribeNext([weak](const std::string& text) {
    platform::Console::write("x = " + text);
    platform::mainQueue().async([weak, text] {
      if (auto self = weak.lock()) self->addTextStr(text);
    });
  });
}

void KVTestBandSensorDataVC::start() {
  GsensorWaitingRoom::getWaitingQueue("band")->async(
      [] { (void)GsensorOperating::defaultInstance()->startSensorData(); });
}

void KVTestBandSensorDataVC::stop() {
  auto weak = weakSelfAs<KVTestBandSensorDataVC>();
  GsensorWaitingRoom::getWaitingQueue("band1")->async([weak] {
    (void)GsensorOperating::defaultInstance()->stopSensorData();
    // The flush is queued only after stopSensorData returns, so lines already waiting on the main
    // queue reach the cache first and are shown too.
    platform::mainQueue().async([weak] {
      if (auto self = weak.lock()) self->flushCache();
    });
  });
}

void KVTestBandSensorDataVC::dismiss() {
  // The block captures nothing of the controller, so the stop still runs if the screen is gone by
  // then.
  GsensorWaitingRoom::getWaitingQueue("band")->async(
      [] { (void)GsensorOperating::defaultInstance()->stopSensorData(); });
  dismissViewControllerAnimated(true);
}

void KVTestBandSensorDataVC::flushCache() {
  if (mStrCahce_.empty()) return;
  mStr_ += mStrCahce_;
  mStrCahce_.clear();
  textView->setText(mStr_);
}

void KVTestBandSensorDataVC::addTextStr(const std::string& line) {
  // The size is checked before the new line is added, so that line opens the next cache instead of
  // being shown. With lines of 20 bytes including the break, 25 fill the cache to 500; the 26th
  // shows those 25 and leaves a cache of 20.
  if (mStrCahce_.size() >= kFlushLength) {
    mStr_ += mStrCahce_;
    textView->setText(mStr_);
    mStrCahce_ = line + "\n";
    return;
  }
  mStrCahce_ += line + "\n";
}
