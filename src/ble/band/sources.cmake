# The band room and the band profile centre that fill and run band tasks.
list(APPEND BLE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BLEBProfileCenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BLEORBand.cpp
)
