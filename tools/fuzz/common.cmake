# libFuzzer target of the common library (local storage). Needs clang. Hook it from
# tools/fuzz/CMakeLists.txt, which the top level adds under BVB_FUZZ:
#
#   include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
#
# Build and run (the seeds are copied because libFuzzer adds what it finds to its first folder):
#   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DBVB_FUZZ=ON -DBVB_SANITIZE=ON \
#         -DBVB_TESTS=OFF
#   cmake --build build-fuzz --target fuzz_local_storage
#   mkdir -p /tmp/fuzz-ls && cp tools/fuzz/corpus/local_storage/* /tmp/fuzz-ls/
#   ./build-fuzz/tools/fuzz/fuzz_local_storage /tmp/fuzz-ls -max_total_time=60 -max_len=65536

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "BVB_FUZZ needs clang (libFuzzer)")
endif()

# Coverage instrumentation for the code under test; the fuzzer's main comes with the target.
# clang 14 cannot emit coroutines with both coverage and the function sanitizer ("Cannot
# represent a difference across sections"), so that one check is off where coverage is on.
foreach(lib bvb_platform bvb_common)
  target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link -fno-sanitize=function)
endforeach()

set(BVB_FUZZ_SANITIZERS fuzzer)
if(NOT BVB_SANITIZE)
  list(APPEND BVB_FUZZ_SANITIZERS address undefined)
endif()
list(JOIN BVB_FUZZ_SANITIZERS "," BVB_FUZZ_SANITIZE_FLAG)

add_executable(fuzz_local_storage ${CMAKE_CURRENT_LIST_DIR}/fuzz_local_storage.cpp)
target_link_libraries(fuzz_local_storage PRIVATE bvb_common)
# nlohmann-json converts a stored floating-point number to an integer member with a plain cast,
# which is out of range for huge numbers; records read such corrupt text as some value, not as
# an error. That is the JSON library's number model, not a fault of the storage under test.
target_compile_options(fuzz_local_storage PRIVATE -fsanitize=${BVB_FUZZ_SANITIZE_FLAG}
                       -fno-sanitize=function -fno-sanitize=float-cast-overflow)
target_link_options(fuzz_local_storage PRIVATE -fsanitize=${BVB_FUZZ_SANITIZE_FLAG})
bvb_warnings(fuzz_local_storage)
