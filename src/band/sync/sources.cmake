# The band controller, the synchronisation session and its stream framing.
list(APPEND BAND_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BandLogic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandSyncFraming.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandSyncLogic.cpp
)
