/*
 * Builds a board the size of the screen in loadView and hands it to the shared logger in
 * viewDidLoad, which runs afterwards, so the board exists when it is passed on.
 */
#include "screens/debug/KVRealTimeLoggerViewController.h"

#include "foundation/KVLoggerBoard.h"
#include "foundation/KVRealTimeLogger.h"
#include "platform/ui/Screen.h"

void KVRealTimeLoggerViewController::loadView() {
  const platform::ui::Rect screen = platform::ui::Screen::main().bounds();
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(platform::ui::Color::white());
  logerBoard = KVLoggerBoard::initWithFrame(screen);
  root->addSubview(logerBoard);
  setView(root);
}

void KVRealTimeLoggerViewController::viewDidLoad() { KVRealTimeLogger::logger().setLogerBoard(logerBoard); }
