# Reconnection and authentication of the bound band, set-up after
# connection and binding a new band.
list(APPEND BAND_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BandBindLogic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandConnectLogic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandLogicBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandSetupLogic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detail/BandSteps.cpp
)
