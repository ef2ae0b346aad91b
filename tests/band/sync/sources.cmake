# The band controller, the synchronisation session and its framing.
list(APPEND BAND_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BandLogicTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandLogicPipelineTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandLogicRunRecordingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandLogicUpgradeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandSyncFramingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandSyncLogicTest.cpp
)
