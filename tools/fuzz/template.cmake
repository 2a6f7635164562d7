# libFuzzer target for templates (compile, instantiate, run two frames). Included from
# tools/fuzz/CMakeLists.txt, which sets up clang, the sanitizers and the coverage flags of the
# libraries under test.
add_executable(fuzz_template ${CMAKE_CURRENT_LIST_DIR}/fuzz_template.cpp)
target_compile_options(fuzz_template PRIVATE -fsanitize=fuzzer -fno-sanitize=function)
target_link_options(fuzz_template PRIVATE -fsanitize=fuzzer)
target_link_libraries(fuzz_template PRIVATE bvb_platform)
bvb_warnings(fuzz_template)
