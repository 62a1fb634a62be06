# scv_require(FOUND WHAT PACKAGE): stops the configure when a dependency the build cannot do without is
# missing, naming the Debian package that brings it.
function(scv_require found what package)
  if(NOT ${found})
    message(FATAL_ERROR "${what} was not found: install the Debian package ${package} (./build.sh installs it).")
  endif()
endfunction()

# scv_headers(TARGET FOLDER): the headers of src/FOLDER, reached as "FOLDER/x.h" through an include
# directory of that folder's own (build/include/FOLDER, holding only a link to the folder). A target sees
# a folder's headers only when it links the folder's library, so CMake itself refuses an include of a
# library the target does not depend on; the layer_check test (tools/layer_check.cpp) refuses an include up or across the layers.
function(scv_headers target folder)
  set(dir ${CMAKE_BINARY_DIR}/include/${folder})
  set(link ${dir}/${folder})
  set(target_dir ${PROJECT_SOURCE_DIR}/src/${folder})
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} current)
    if(NOT current STREQUAL target_dir)
      file(REMOVE ${link})  # the sources moved since the last configure
    endif()
  endif()
  if(NOT IS_SYMLINK ${link})
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${target_dir} ${link} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${dir})
  else()
    target_include_directories(${target} PUBLIC ${dir})
  endif()
endfunction()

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

# scv_sealed_program(NAME IMAGE): bin/NAME, the linked program IMAGE with both viewer images appended,
# the slots that say where the PlainViewer lies filled in and the integrity trailer added by the sealing
# tool (scv and scvc, which copy the viewers out of their own files); the target NAME makes it.
function(scv_sealed_program name image)
  add_custom_command(
    OUTPUT ${SCV_BIN_DIR}/${name}
    COMMAND scv_seal scv $<TARGET_FILE:${image}> ${SCV_BIN_DIR}/scvview-plain ${SCV_BIN_DIR}/scvview-hyper
            ${SCV_BIN_DIR}/${name}
    DEPENDS ${image} scv_seal scvview_images ${SCV_BIN_DIR}/scvview-plain ${SCV_BIN_DIR}/scvview-hyper
    COMMENT "Sealing ${name} with both viewer images"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${SCV_BIN_DIR}/${name})
endfunction()

# scv_hardened_program(TARGET): a program as Debian links its own: relocations read-only after start
# and every symbol bound at start (no lazy binding through a writable table).
function(scv_hardened_program target)
  target_link_options(${target} PRIVATE -Wl,-z,relro -Wl,-z,now)
endfunction()
