# libFuzzer target for the stored event counter list. Needs clang and -DBVB_FUZZ=ON; include
# this file from the top-level CMakeLists.txt after add_subdirectory(src):
#   if(BVB_FUZZ)
#     include(tools/fuzz/analytics.cmake)
#   endif()
# Configure with -DCMAKE_CXX_COMPILER=clang++ -DBVB_SANITIZE=ON -DBVB_TESTS=OFF.
# Run: build/fuzz_event_counter tools/fuzz/corpus/event_counter -max_total_time=60
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "The fuzz targets need clang (libFuzzer)")
endif()

# Coverage for the code under test, not only for the target's own file. clang 14 cannot emit
# coroutines under coverage together with the function sanitizer, so that one check is off.
foreach(lib bvb_analytics bvb_userdata bvb_common)
  target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link -fno-sanitize=function)
endforeach()

add_executable(fuzz_event_counter ${CMAKE_SOURCE_DIR}/tools/fuzz/fuzz_event_counter.cpp)
target_link_libraries(fuzz_event_counter PRIVATE bvb_analytics)
target_compile_options(fuzz_event_counter PRIVATE -fsanitize=fuzzer,address,undefined
                                                  -fno-sanitize=function)
target_link_options(fuzz_event_counter PRIVATE -fsanitize=fuzzer,address,undefined)
bvb_warnings(fuzz_event_counter)
