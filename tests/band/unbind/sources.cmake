# Unbinding against the simulated band and the loopback cloud.
list(APPEND BAND_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BandUnbindLogicTest.cpp
)
