# The synchronisation scheduler on the virtual clock.
list(APPEND BAND_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/KVMainLogicTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KVMainLogicWiringTest.cpp
)
