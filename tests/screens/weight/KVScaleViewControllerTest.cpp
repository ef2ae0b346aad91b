/*
 * Opens the bound scale's page in a simulated world and checks what it shows and where it leads.
 * The tests feed it connection states, battery signals, taps and scroll offsets, then read back
 * its labels, row models and cells. The scale's details and the merge choice live in shared
 * objects that outlast a page, so several tests open a second page to see what was kept. Opening a
 * page starts a connection attempt by itself; tests that need a known state therefore switch
 * Bluetooth before they open it.
 */
#include "screens/weight/KVScaleViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ScaleScreensWorld.h"
#include "platform/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "scalecontrol/KVScaleInfo.h"
#include "scalecontrol/KVScaleWeightLogic.h"
#include "scalecontrol/ScaleLogic.h"
#include "scalecontrol/ScaleLogicDelegate.h"
#include "screens/weight/KVDeleteScaleViewController.h"
#include "screens/weight/KVScaleCell.h"
#include "screens/weight/KVScaleModelFactory.h"
#include "screens/weight/KVWeightViewController.h"
#include "ui/dialogs/KVActionSheet.h"
#include "ui/lists/KVLimitTableView.h"
#include "ui/style/KVAppColor.h"

namespace weighttest {
namespace {

using Page = KVScaleViewController;
using platform::ui::IndexPath;

class KVScaleViewControllerTest : public ScaleScreensWorld {
 protected:
  // Makes a new page and replaces the held one, so a second call stands for leaving the screen and
  // entering it again. The helpers below read the held page and need this call first.
  std::shared_ptr<Page> open() {
    page = std::make_shared<Page>();
    show(page);
    return page;
  }
  std::string state() const { return page->connectedStateLabel()->text(); }
  std::string naviState() const { return page->naviConnectedStateLabel()->text(); }
  // Null when the table has no cell at that path or one of another class.
  std::shared_ptr<KVScaleCell> cell(size_t section, size_t row) const {
    return std::dynamic_pointer_cast<KVScaleCell>(page->scaleTableView()->cellForRowAtIndexPath({section, row}));
  }
  // Each row as "title: detail".
  static std::vector<std::string> rows(const KVScaleModelFactory::Sections& sections) {
    // The sections are flattened in order. With one row in section 0 and three in section 1, index
    // 1 of the result is the first row of section 1, the firmware version.
    std::vector<std::string> made;
    for (const auto& section : sections) {
      for (const auto& row : section) made.push_back(row->itemName + ": " + row->itemDetailName);
    }
    return made;
  }
  // Choice 0 switches merging on and 1 switches it off, in the order of the sheet's titles. The
  // clock moves on after each selection, so the sheet is up before it is looked for and the choice
  // has taken effect before the caller reads the cell. A failed ASSERT leaves this helper alone;
  // the calling test continues.
  void chooseMerge(size_t choice) {
    ASSERT_TRUE(world.driver().selectRow(page->scaleTableView(), IndexPath{0, 0}));
    world.advance(0.5);
    auto sheet = world.query().kindOf("KVActionSheet").one<KVActionSheet>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->otherButtonTitles(),
              (std::vector<std::string>{"scale_merge_switch_on", "scale_merge_switch_off"}));
    ASSERT_TRUE(world.driver().selectRow(sheet->tableView(), IndexPath{0, choice}));
    world.advance(0.5);
  }

  std::shared_ptr<Page> page;
};

TEST_F(KVScaleViewControllerTest, TheRowsShowTheScaleBoundWhenThePageOpens) {
  open();
  const std::vector<std::string> first = {
      "scale_Merge_frequent_measurements: scale_Merge_frequent_measurements_content", "band_bandVersion: V1.0.7",
      "band_ID: F011220000334455", "band_macAddress: F01122334455"};
  EXPECT_EQ(rows(page->dataSource()), first);
  EXPECT_EQ(page->scaleTableView()->numberOfRowsInSection(0), 1u);
  EXPECT_EQ(page->scaleTableView()->numberOfRowsInSection(1), 3u);
  EXPECT_EQ(cell(1, 2)->labelItemDetailName->font().pointSize, 15) << "the address in a smaller font";
  EXPECT_EQ(cell(1, 1)->labelItemDetailName->font().pointSize, 16);

  // Another scale bound later shows on the next opening.
  KVScaleInfo::defaultScaleInfo()->updateScaleFirmwareV("V2.0.1");
  KVScaleInfo::defaultScaleInfo()->updateScaleDeviceId("A0B1C2D3E4F50617");
  open();
  EXPECT_EQ(rows(page->dataSource())[1], "band_bandVersion: V2.0.1");
  EXPECT_EQ(rows(page->dataSource())[2], "band_ID: A0B1C2D3E4F50617");
}

TEST_F(KVScaleViewControllerTest, EachStateSetsTheTextsAndTheConnectionOfThePage) {
  // With Bluetooth off the page's own attempt is over before the table below starts, so the states
  // sent by hand do not compete with those of a real connection.
  setBluetooth(false);
  open();
  EXPECT_EQ(state(), "scale_disconnected") << "the connection it asked for fails at once (state 5)";
  EXPECT_FALSE(page->connected());
  struct Case {
    int64_t state;
    const char* text;
    const char* navi;
    bool connected;
  };
  // The rows run on one page and their order is part of the test. SyncDone reads as connected in
  // the fourth row, after a connection, but as disconnected in the last, after Disconnected.
  // Unbound changes the texts and leaves connected() true. SyncFailed, BluetoothOff and
  // Disconnected each follow a row that left it true, so each is seen clearing it.
  const Case cases[] = {
      {ScaleStateConnected, "scale_connected", "band_connect_state", true},
      {ScaleStateSyncStarted, "scale_connecting", "band_connecting_state", true},
      {ScaleStateBluetoothOn, "scale_connecting", "band_connecting_state", true},
      {ScaleStateSyncDone, "scale_connected", "band_connect_state", true},
      {ScaleStateConnecting, "scale_connecting", "band_connecting_state", true},
      {ScaleStateUnbound, "scale_disconnected", "band_disConnect_state", true},
      {ScaleStateSyncFailed, "scale_disconnected", "band_disConnect_state", false},
      {ScaleStateConnected, "scale_connected", "band_connect_state", true},
      {ScaleStateBluetoothOff, "scale_disconnected", "band_disConnect_state", false},
      {ScaleStateConnected, "scale_connected", "band_connect_state", true},
      {ScaleStateDisconnected, "scale_disconnected", "band_disConnect_state", false},
      {ScaleStateSyncDone, "scale_disconnected", "band_disConnect_state", false},
  };
  for (const Case& c : cases) {
    sendState(c.state);
    EXPECT_EQ(state(), c.text) << c.state;
    EXPECT_EQ(naviState(), c.navi) << c.state;
    EXPECT_EQ(page->connected(), c.connected) << c.state;
  }
  // Read when connected() is already false again: the row model is still enabled after the
  // connection is lost.
  EXPECT_TRUE(page->dataSource()[0][0]->enabled) << "rebuilt for the connected state";
}

TEST_F(KVScaleViewControllerTest, ALowBatteryShowsOnlyWhileConnected) {
  setBluetooth(false);
  open();
  auto& scale = *ScaleLogic::defaultControl();
  // Sets a known unconnected state first, so the signal that follows is certain to meet one.
  sendState(ScaleStateSyncFailed);
  scale.scaleConnectLogicSendLowBatterySignal("1");
  world.settle();
  EXPECT_EQ(state(), "scale_disconnected") << "not connected: ignored";
  sendState(ScaleStateConnected);
  scale.scaleConnectLogicSendLowBatterySignal("1");
  world.settle();
  EXPECT_EQ(state(), "scale_lowpower");
  EXPECT_FALSE(page->connectedStateLabel()->isHidden());
  // A "0" hides the label.
  scale.scaleConnectLogicSendLowBatterySignal("0");
  world.settle();
  EXPECT_TRUE(page->connectedStateLabel()->isHidden());
}

TEST_F(KVScaleViewControllerTest, TheMergeChoiceIsStoredAndShownAgainWhateverTheConnection) {
  open();
  EXPECT_EQ(cell(0, 0)->labelMergeState->text(), "scale_merge_switch_off") << "a fresh installation";
  chooseMerge(0);
  EXPECT_EQ(cell(0, 0)->labelMergeState->text(), "scale_merge_switch_on");
  EXPECT_TRUE(platform::Preferences::standard().boolForKey(KVScaleCell::kMergeKey));
  // This page is a new object, so the text it shows can come only from the stored preference, not
  // from the tap on the earlier page.
  open();
  EXPECT_EQ(cell(0, 0)->labelMergeState->text(), "scale_merge_switch_on");
  chooseMerge(1);
  EXPECT_FALSE(platform::Preferences::standard().boolForKey(KVScaleCell::kMergeKey));
  open();
  EXPECT_EQ(cell(0, 0)->labelMergeState->text(), "scale_merge_switch_off");
}

TEST_F(KVScaleViewControllerTest, AConnectedScaleLooksEnabledAndItsPictureFadesAsTheListScrolls) {
  setBluetooth(true);
  open();
  ASSERT_TRUE(runUntil([&] { return page->connected(); }, 30)) << "the page's connection reaches the scale";
  EXPECT_TRUE(KVScaleWeightLogic::shareLogic()->isConnectedScale());
  EXPECT_EQ(state(), "scale_connected");
  EXPECT_EQ(cell(1, 0)->labelItemName->textColor(), KVAppColor::kvDarkTextColor());
  // Even with the scale connected, just the merge row reacts to selection; the version row has
  // nothing to open and keeps the style none.
  EXPECT_EQ(cell(0, 0)->selectionStyle(), platform::ui::TableViewCellSelectionStyle::standard);
  EXPECT_EQ(cell(1, 0)->selectionStyle(), platform::ui::TableViewCellSelectionStyle::none);
  // Being connected comes before the end of the exchange with the scale. The test waits for that
  // end and two seconds more, so a late state that dropped the connection would show in the label.
  ASSERT_TRUE(runUntil([&] { return !KVScaleWeightLogic::shareLogic()->isConnecting(); }, 30));
  world.advance(2);
  EXPECT_EQ(state(), "scale_connected") << "the history read, the scale stays connected";
  page->scaleTableView()->setContentOffset({0, 50});
  world.settle();
  EXPECT_DOUBLE_EQ(page->imageViewConnected()->alpha(), 0.5);

  sendState(ScaleStateDisconnected);
  // If the picture still followed the list, an offset of 20 would give another alpha than 50 did.
  // The unchanged 0.5 shows that scrolling is ignored.
  page->scaleTableView()->setContentOffset({0, 20});
  world.settle();
  EXPECT_DOUBLE_EQ(page->imageViewConnected()->alpha(), 0.5) << "not connected: the picture stays";
}

TEST_F(KVScaleViewControllerTest, ADisconnectedScaleLooksGreyed) {
  setBluetooth(false);
  open();
  // One row from each section, so the greyed look is checked on the merge row as well as on a
  // plain information row.
  for (auto row : {cell(0, 0), cell(1, 1)}) {
    EXPECT_EQ(row->labelItemName->textColor(), KVAppColor::kvDisabledLightGrayTextColor());
    EXPECT_EQ(row->selectionStyle(), platform::ui::TableViewCellSelectionStyle::none);
    EXPECT_DOUBLE_EQ(row->imageViewArrow->alpha(), 0.54);
  }
}

TEST_F(KVScaleViewControllerTest, TheListIsLimitedAndItsHeaderAndButtonOpenTheirScreens) {
  open();
  auto table = page->scaleTableView();
  EXPECT_EQ(table->maxDraggingOffsetY(), 0);
  // The factor enters twice: 300 becomes 351.5625, half of that is 175.78125, and the second
  // factor makes it about 205.99.
  EXPECT_DOUBLE_EQ(table->minDraggingOffsetY(), 300 * 1.171875 * 0.5 * 1.171875);
  ASSERT_TRUE(world.driver().tap(table->tableHeaderView()));
  world.advance(1);
  EXPECT_TRUE(std::dynamic_pointer_cast<KVWeightViewController>(navigation->topViewController()));
  // Back to the page without an animation, so that its delete button can be tapped next.
  navigation->popViewControllerAnimated(false);
  world.settle();
  ASSERT_TRUE(world.driver().tap(world.one<platform::ui::Button>(Page::kDeleteId)));
  world.advance(1);
  EXPECT_TRUE(std::dynamic_pointer_cast<KVDeleteScaleViewController>(navigation->topViewController()));
}

}  // namespace
}  // namespace weighttest
