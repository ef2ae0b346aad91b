# The scale room and the scale profile centre against the simulated scale:
# their own executable, since they link the simulated devices.
tarlin_test(ble_scale_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/BLEORScaleTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BLESProfileCenterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SimulatedScaleFaultsTest.cpp
  DEPS ble blesim
)
