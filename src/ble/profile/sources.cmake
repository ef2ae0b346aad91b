# The band and scale GATT profiles, the band records and their byte codecs.
list(APPEND BLE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AlarmClockItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandBatteryInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandDeviceInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandLEParam.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandRawData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandResultCode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandStatisticsInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandUserInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScaleCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScaleFirmwareFraming.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detail/ProfileSupport.cpp
)
