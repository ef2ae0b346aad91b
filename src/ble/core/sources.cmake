# The Bluetooth central library: queues, central manager and registry, tasks,
# operating rooms, waiting room and watchdog.
list(APPEND BLE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BLEBandTask.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BLECTProfileCenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BLECenterManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BLECenterTask.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BLEHospital.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BLEManifest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BLEORCenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BLEOperatingRoom.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BLEOperatingRoomSlots.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BLEPeripheral.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BLEPeripheralModal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BLEProfileCenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BLEQueueManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BLEReceiveData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BLEScaleTask.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BLESendData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BLETask.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BLEWaitingRoom.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BLEWatchDog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detail/BLEFormat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detail/BLETaskKind.cpp
)
