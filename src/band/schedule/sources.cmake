# The synchronisation scheduler.
list(APPEND BAND_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/KVMainLogic.cpp
)
