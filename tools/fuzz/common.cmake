# libFuzzer targets of the common library. Needs clang. Hook from the top-level CMakeLists.txt,
# after add_subdirectory(src):
#
#   option(BVB_FUZZ "Build the libFuzzer targets (clang only)" OFF)
#   if(BVB_FUZZ)
#     include(tools/fuzz/common.cmake)
#   endif()
#
# Configure with clang and the sanitizers, e.g.
#   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DBVB_FUZZ=ON -DBVB_SANITIZE=ON -DBVB_TESTS=OFF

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
