/*
 * Checks how the delegate object follows its device and its room: it registers itself on the
 * device it is given, withdraws from the one before, and does not keep its room alive.
 */
#include "ble/core/BLEPeripheral.h"

#include "BleCoreTestWorld.h"
#include "support/TestSupport.h"

namespace tarlin::test {
namespace {

class BLEPeripheralTest : public BleCoreTest {};

TEST_F(BLEPeripheralTest, TakingADeviceMovesTheDelegateAndTheSameDeviceChangesNothing) {
  startStack();
  auto other = makeDevice("Other", "C80F10000002");
  sim_->addPeripheral(other);
  auto a = sim_->peripheralFor(*band_);
  auto b = sim_->peripheralFor(*other);
  auto delegate = std::make_shared<BLEPeripheral>();
  delegate->setDevice(a);
  EXPECT_EQ(a->delegate(), delegate);

  // Another delegate is put in place to make a repeated setDevice visible: had it registered
  // again, stranger would have been replaced.
  auto stranger = std::make_shared<BLEPeripheral>();
  a->setDelegate(stranger);
  delegate->setDevice(a);
  EXPECT_EQ(a->delegate(), stranger);

  delegate->setDevice(b);
  EXPECT_EQ(a->delegate(), nullptr);
  EXPECT_EQ(b->delegate(), delegate);
  EXPECT_EQ(delegate->device(), b);
}

TEST_F(BLEPeripheralTest, ResultsOfARoomThatIsGoneAreDropped) {
  startStack();
  auto record = connectAndDiscover(*band_);
  auto delegate = std::make_shared<BLEPeripheral>();
  {
    auto gone = TestDeviceRoom::create();
    delegate->setOproom(gone);
  }
  delegate->setDevice(record->peripheral());
  delegate->readValueForCharacteristic(record->peripheral()->services()[0]->characteristic(kInfo));
  platform::runFor(1);
  EXPECT_EQ(delegate->oproom(), nullptr);
}

}  // namespace
}  // namespace tarlin::test
