# The band control logics against the simulated band and the loopback cloud
# (signed in through the cloud tests' fixtures).
list(APPEND BAND_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BandBindLogicTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandControlWorld.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandConnectLogicTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandLogicBaseTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandSetupLogicTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/cloud/IdServiceFixture.cpp
  ${PROJECT_SOURCE_DIR}/tests/cloud/MakersCloudFixture.cpp
)
