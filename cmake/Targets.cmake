# The folder that holds each room's sources for the system built for: a job that talks to the
# system has one header in the room and one source in <room>/posix/ and one in
# <room>/windows/.
if(WIN32)
  set(Q2_SYSTEM windows)
else()
  set(Q2_SYSTEM posix)
endif()

# q2_library(<name> DIR <folder> DEPS <targets...>)
# Every .cpp of the folder, and of its folder for the system built for, goes into the library;
# headers sit beside their sources and are included from the repository root
# ("platform/core/String.h").
function(q2_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${ARG_DIR}/*.cpp
       ${CMAKE_SOURCE_DIR}/${ARG_DIR}/${Q2_SYSTEM}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${Q2_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# q2_tests(<library>): tests/<library folder with / as _>/*.cpp (and its folder for the system
# built for) -> test_<library>, run by CTest.
# Every test is labelled "unit" (the sanitizer build runs `ctest -L unit`).
# Nothing without Q2_TESTS.
function(q2_tests lib)
  if(NOT Q2_TESTS)
    return()
  endif()
  string(REPLACE "_" "/" folder ${lib})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp
       ${CMAKE_SOURCE_DIR}/tests/${folder}/${Q2_SYSTEM}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${lib} ${sources})
  target_compile_options(test_${lib} PRIVATE ${Q2_WARNINGS})
  target_link_libraries(test_${lib} PRIVATE ${lib} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(test_${lib} PRIVATE
    Q2_SOURCE_DIR="${CMAKE_SOURCE_DIR}" Q2_BINARY_DIR="${CMAKE_BINARY_DIR}" ${Q2_FONT_DEFINITIONS})
  gtest_discover_tests(test_${lib} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR} PROPERTIES LABELS unit)
endfunction()

# Every bench/<name>.cpp becomes bench_<name>; the libraries it needs are named in a first
# line comment "// deps: a b c".
function(q2_benchmarks)
  if(NOT benchmark_FOUND)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
  foreach(src ${sources})
    get_filename_component(stem ${src} NAME_WE)
    file(STRINGS ${src} first LIMIT_COUNT 1)
    string(REGEX REPLACE "^// deps: *" "" deps "${first}")
    separate_arguments(deps)
    add_executable(bench_${stem} ${src})
    target_link_libraries(bench_${stem} PRIVATE ${deps} benchmark::benchmark benchmark::benchmark_main)
    target_compile_definitions(bench_${stem} PRIVATE
      Q2_SOURCE_DIR="${CMAKE_SOURCE_DIR}" Q2_BINARY_DIR="${CMAKE_BINARY_DIR}" ${Q2_FONT_DEFINITIONS})
  endforeach()
endfunction()
