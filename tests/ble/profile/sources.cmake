# Tests of the band and scale profiles and the band records.
list(APPEND BLE_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AlarmClockItemTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandBatteryInfoTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandCommandTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandDeviceInfoTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandLEParamTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandRawDataTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandResultCodeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandStatisticsInfoTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandUserInfoTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScaleCommandTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScaleFirmwareFramingTest.cpp
)
