# pelisko_library(NAME DIR [DEPS ...])
# A static library of every .cpp in the calling folder; headers are included
# from the project root ("platform/rtl/SysUtils.h", "gif/GIFImage.h").
function(pelisko_library name)
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(_sources)
    add_library(${name} STATIC ${_sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# pelisko_test(NAME [DEPS ...])
# One GoogleTest binary of every *_test.cpp in the calling folder, registered
# with CTest test by test. Tests find the shared test data through
# PELISKO_SHARED (../shared beside the checkout), the project's own kept
# inputs through PELISKO_TEST_DATA (tests/data) and the built tools through
# PELISKO_BIN.
function(pelisko_test name)
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp
                                       ${CMAKE_CURRENT_SOURCE_DIR}/*_support.cpp)
  if(NOT _sources)
    return()
  endif()
  add_executable(${name} ${_sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  get_filename_component(_shared ${PROJECT_SOURCE_DIR}/../shared ABSOLUTE)
  target_compile_definitions(${name} PRIVATE
    PELISKO_SHARED="${_shared}"
    PELISKO_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    PELISKO_BIN="${CMAKE_BINARY_DIR}/bin")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS ${name})
endfunction()
