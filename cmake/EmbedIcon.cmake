# Script mode (cmake -P): -DPNG=<png> -DOUT=<cpp>. Writes the PNG's bytes as a C array, or an
# empty array when there is no icon yet.
set(bytes "")
set(size 0)
if(EXISTS "${PNG}")
  file(READ "${PNG}" hex HEX)
  string(LENGTH "${hex}" len)
  math(EXPR size "${len} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
endif()
file(WRITE "${OUT}.tmp"
  "// Generated from startup/icon/Quenda2.png by the build.\n"
  "#include <cstddef>\n"
  "extern const unsigned char q2IconPng[];\n"
  "extern const std::size_t q2IconPngSize;\n"
  "const unsigned char q2IconPng[] = {${bytes}0};\n"
  "const std::size_t q2IconPngSize = ${size};\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
