# The band room against the simulated band: its own executable, since it
# links the simulated devices.
tarlin_test(ble_band_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/BLEORBandTest.cpp
  DEPS ble blesim
)
