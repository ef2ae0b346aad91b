# The carried firmware image and the firmware upgrade.
list(APPEND BAND_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BandFwUpgradeLogicTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PeripheralFirmwareTest.cpp
)
