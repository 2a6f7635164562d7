# Project code is built with warnings as errors; third-party headers come in as system headers.
# g++ 12 reports bogus bounds and overflow errors inside libstdc++'s std::string at -O2
# (GCC bugs 105329, 105651); those three checks are off, every other warning is an error.
function(bvb_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-restrict)
  endif()
endfunction()

# One static library per layer: bvb_layer(NAME SOURCES... DEPS ...)
function(bvb_layer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    # A layer without code yet still exists, so the layers above can name it.
    add_library(bvb_${name} INTERFACE)
    target_include_directories(bvb_${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(bvb_${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(bvb_${name} STATIC ${ARG_SOURCES})
  target_include_directories(bvb_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(bvb_${name} PUBLIC ${ARG_DEPS})
  bvb_warnings(bvb_${name})
endfunction()

# A test executable registered with ctest; one or a few per layer.
function(bvb_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  bvb_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT
    "BVB_ASSETS_DIR=${BVB_ASSETS_DIR};BVB_GENERATED_ASSETS_DIR=${CMAKE_BINARY_DIR}/assets-generated;BVB_AUDIO=silent")
endfunction()
