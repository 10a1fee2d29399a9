# Warnings for the project's own code, and the sanitizer build.
set(Q2_WARNINGS -Wall -Wextra -Wno-unused-parameter)

if(Q2_SANITIZE OR Q2_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The fuzz build: every library instrumented for libFuzzer's coverage; only the harnesses
# link its driver (fuzz/CMakeLists.txt).
if(Q2_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "Q2_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
