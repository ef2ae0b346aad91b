# Tests of the Bluetooth central library against the simulated central.
list(APPEND BLE_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BLECTProfileCenterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BLECenterManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BLEHospitalTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BLEORCenterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BLEOperatingRoomTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BLEPeripheralModalTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BLEPeripheralTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BLEQueueManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BLETaskTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BLEWaitingRoomTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BLEWatchDogTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BleCoreTestWorld.cpp
)
