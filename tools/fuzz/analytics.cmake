# libFuzzer target of the analytics library (the stored event counter list). Needs clang. Hook
# it from tools/fuzz/CMakeLists.txt, which the top level adds under BVB_FUZZ:
#
#   include(${CMAKE_CURRENT_LIST_DIR}/analytics.cmake)
#
# Build and run (the seeds are copied because libFuzzer adds what it finds to its first folder):
#   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DBVB_FUZZ=ON -DBVB_SANITIZE=ON \
#         -DBVB_TESTS=OFF
#   cmake --build build-fuzz --target fuzz_event_counter
#   mkdir -p /tmp/fuzz-ec && cp tools/fuzz/corpus/event_counter/* /tmp/fuzz-ec/
#   ./build-fuzz/tools/fuzz/fuzz_event_counter /tmp/fuzz-ec -max_total_time=60 -max_len=8192

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "BVB_FUZZ needs clang (libFuzzer)")
endif()

# Coverage instrumentation for the code under test. clang 14 cannot emit coroutines with both
# coverage and the function sanitizer ("Cannot represent a difference across sections"), so that
# one check is off where coverage is on.
foreach(lib bvb_userdata bvb_analytics)
  target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link -fno-sanitize=function)
endforeach()

set(BVB_FUZZ_ANALYTICS_SANITIZERS fuzzer)
if(NOT BVB_SANITIZE)
  list(APPEND BVB_FUZZ_ANALYTICS_SANITIZERS address undefined)
endif()
list(JOIN BVB_FUZZ_ANALYTICS_SANITIZERS "," BVB_FUZZ_ANALYTICS_FLAG)

add_executable(fuzz_event_counter ${CMAKE_CURRENT_LIST_DIR}/fuzz_event_counter.cpp)
target_link_libraries(fuzz_event_counter PRIVATE bvb_analytics)
target_compile_options(fuzz_event_counter PRIVATE -fsanitize=${BVB_FUZZ_ANALYTICS_FLAG}
                       -fno-sanitize=function)
target_link_options(fuzz_event_counter PRIVATE -fsanitize=${BVB_FUZZ_ANALYTICS_FLAG})
bvb_warnings(fuzz_event_counter)
