# The scale room, the scale profile centre that fills scale tasks, and the
# device information the room holds.
list(APPEND BLE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BLEORScale.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BLESProfileCenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KVScaleDeviceInfo.cpp
)
