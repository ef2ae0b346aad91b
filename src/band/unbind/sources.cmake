# Unbinding the band.
list(APPEND BAND_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BandUnbindLogic.cpp
)
