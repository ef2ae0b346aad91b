# The band control logics against the simulated band and the loopback cloud.
list(APPEND BAND_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BandBindLogicTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandConnectLogicTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandLogicBaseTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandSetupLogicTest.cpp
)
