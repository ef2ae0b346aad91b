# The carried firmware image and the firmware upgrade.
list(APPEND BAND_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BandFwUpgradeLogic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PeripheralFirmware.cpp
)
