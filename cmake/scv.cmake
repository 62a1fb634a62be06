# scv_test(NAME SOURCES... LIBS ...): one GoogleTest program, with the testkit, registered with CTest.
function(scv_test name)
  if(NOT SCV_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} scv_testkit GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${name} PRIVATE SCV_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/testdata"
                                             SCV_BIN_DIR="${SCV_BIN_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30)
endfunction()
