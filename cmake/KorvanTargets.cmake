# Shared target helpers: one static library per source folder, one gtest binary per module.

set(KORVAN_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers)
# g++ 12 reports std::string concatenation as overlapping memcpy at -O3 (GCC bug 105329).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    list(APPEND KORVAN_WARNINGS -Wno-restrict)
endif()

if(KORVAN_SANITIZE)
    add_compile_options(-fsanitize=${KORVAN_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${KORVAN_SANITIZE})
endif()
# Every library of the fuzz build reports coverage to libFuzzer, not only the harness.
if(KORVAN_BUILD_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# korvan_library(<name> SOURCES ... [DEPS ...] [PUBLIC_DEPS ...])
# Creates static library korvan_<name> with src/ as its public include root.
function(korvan_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
    add_library(korvan_${name} STATIC ${ARG_SOURCES})
    target_include_directories(korvan_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(korvan_${name} PRIVATE ${KORVAN_WARNINGS})
    target_link_libraries(korvan_${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
endfunction()

# korvan_gtest(<name> SOURCES ... DEPS ...)
# A GoogleTest binary registered with CTest; tests find shared data through KORVAN_SOURCE_DIR.
function(korvan_gtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${KORVAN_WARNINGS})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
        KORVAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        KORVAN_BINARY_DIR="${PROJECT_BINARY_DIR}"
        KORVAN_DATA_DIR="${KORVAN_DATA_DIR}")
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# korvan_fuzzer(<name> SOURCES ... DEPS ... [DICT file] [SEEDS folder...]) — libFuzzer target,
# built only with KORVAN_BUILD_FUZZ. DICT and SEEDS go into fuzz/<name>.args, which
# scripts/fuzz.sh passes to the target.
function(korvan_fuzzer name)
    cmake_parse_arguments(ARG "" "DICT" "SOURCES;DEPS;SEEDS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${KORVAN_WARNINGS} -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
    set(args "")
    if(ARG_DICT)
        string(APPEND args "-dict=${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DICT}\n")
    endif()
    foreach(seeds ${ARG_SEEDS})
        string(APPEND args "${PROJECT_SOURCE_DIR}/${seeds}\n")
    endforeach()
    file(WRITE ${PROJECT_BINARY_DIR}/fuzz/${name}.args "${args}")
    # The fuzz build compiles only what the fuzzers need (target korvan_fuzzers).
    if(NOT TARGET korvan_fuzzers)
        add_custom_target(korvan_fuzzers)
    endif()
    add_dependencies(korvan_fuzzers ${name})
endfunction()

# korvan_benchmark(<name> SOURCES ... DEPS ...) — Google Benchmark binary under bench/.
function(korvan_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${KORVAN_WARNINGS})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
    target_compile_definitions(${name} PRIVATE KORVAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        KORVAN_DATA_DIR="${KORVAN_DATA_DIR}")
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endfunction()
