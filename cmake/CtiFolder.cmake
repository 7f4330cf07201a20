# cti_folder_library(<target> [DEPS libs...] [TEST_DEPS libs...] [TEST_LABELS label])
#
# One library per folder: sources are src/**/*.cpp, public headers live in include/.
# Tests are tests/*.cpp, linked into one program <target>_tests and registered with CTest under
# the label (for example "threads": tests with threads of their own; "manual": not run by CI).
# Fuzz targets are fuzz/*.cpp, each one a program of its own, built too with CTI_FUZZ; a
# folder fuzz/<target>.corpus/ beside one holds its seed inputs.

# What nearly every test file includes, for CTI_PCH.
set(CTI_TEST_PCH <gtest/gtest.h> <algorithm> <chrono> <cstring> <filesystem> <fstream> <functional>
                 <map> <memory> <sstream> <string> <thread> <vector>)

function(cti_folder_library target)
  cmake_parse_arguments(A "" "" "DEPS;TEST_DEPS;TEST_LABELS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                         PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${A_DEPS} Threads::Threads)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${target} INTERFACE ${A_DEPS} Threads::Threads)
  endif()

  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(tests)
    add_executable(${target}_tests ${tests})
    set_target_properties(${target}_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_include_directories(${target}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src
                                                       ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    target_link_libraries(${target}_tests PRIVATE ${target} ${A_TEST_DEPS} GTest::gtest GTest::gtest_main)
    # A queued message-box answer that the box does not offer fails the test (kit/testing).
    cti_links_kit(uses_kit ${target} ${A_TEST_DEPS})
    if(uses_kit)
      target_link_libraries(${target}_tests PRIVATE kit_message_box_check)
    endif()
    target_compile_definitions(${target}_tests PRIVATE
      CTI_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
      CTI_PROGRAM_DIR="${CTI_PROGRAM_DIR}")
    if(CTI_PCH)
      target_precompile_headers(${target}_tests PRIVATE ${CTI_TEST_PCH})
    endif()
    # gtest_discover_tests splits a label list into separate properties: give one label.
    set(labels ${target})
    if(A_TEST_LABELS)
      list(GET A_TEST_LABELS 0 labels)
    endif()
    gtest_discover_tests(${target}_tests DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      PROPERTIES LABELS "${labels}" TIMEOUT 300)
  endif()

  if(CTI_FUZZ)
    file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp)
    foreach(f ${fuzzers})
      get_filename_component(name ${f} NAME_WE)
      add_executable(${name} ${f})
      set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
      target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
      target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
      target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
      target_link_libraries(${name} PRIVATE ${target})
      target_compile_definitions(${name} PRIVATE CTI_PROGRAM_DIR="${CTI_PROGRAM_DIR}")
      # A seed corpus fuzz/<name>.corpus/ in the tree is read; what the run finds goes to the build.
      set(corpus)
      if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name}.corpus)
        set(found ${CMAKE_BINARY_DIR}/fuzz/${name}.corpus)
        file(MAKE_DIRECTORY ${found})
        set(corpus ${found} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name}.corpus)
      endif()
      add_test(NAME fuzz.${name}
               COMMAND ${name} ${corpus} -max_total_time=${CTI_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048)
      set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 600)
    endforeach()
  endif()
endfunction()

# Sets out to TRUE when one of the targets is the kit or links it, directly or through the
# targets it links.
function(cti_links_kit out)
  set(todo ${ARGN})
  set(seen)
  set(found FALSE)
  while(todo)
    list(POP_FRONT todo t)
    if(t STREQUAL "kit")
      set(found TRUE)
      break()
    endif()
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(libs ${t} INTERFACE_LINK_LIBRARIES)
    if(libs)
      list(APPEND todo ${libs})
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
