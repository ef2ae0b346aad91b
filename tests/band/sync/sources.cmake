# The band controller, the synchronisation session and its framing; the
# controller's tests run in the band control world of control/.
list(APPEND BAND_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BandLogicWorld.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandLogicTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandLogicPipelineTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandLogicRunRecordingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandLogicUpgradeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandSyncFramingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandSyncLogicTest.cpp
)
