# Warnings for the project's own code, and the sanitizer build.
set(Q2_WARNINGS -Wall -Wextra -Wno-unused-parameter)

if(Q2_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
