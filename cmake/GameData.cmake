# Script mode (cmake -P): places the game's data beside the executable and writes its asset
# manifest.
#   -DSOURCE_DATA=<repo>/data  -DOUT_DIR=<build dir>  -DFONT_MINCHO=<ttf>  -DFONT_PEN=<ttf>
# Copies every file of SOURCE_DATA to OUT_DIR/data (only when changed), removes copies whose
# source is gone, copies the two fonts to OUT_DIR/data/font under the names the game uses, and
# writes OUT_DIR/manifest/default.json with one entry per file, marking what the start needs
# for preloading.
cmake_minimum_required(VERSION 3.25)

# The fonts' files below data/ and the classes the manifest names for them are the start-up's
# (startup/FontAssets.h); this is a copy, as CMake cannot read C++, which the test
# BuiltManifest.NamesTheFontFilesAndClassesOfTheStartUp checks against it.
set(fonts "font/BIZUDPMincho-Regular.ttf" "font/tarvikPen.ttf")
set(font_sources "${FONT_MINCHO}" "${FONT_PEN}")
set(font_classes "__ASSET__data_font_bizudpmincho_regular_ttf" "__ASSET__data_font_tarvikpen_ttf")

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${SOURCE_DATA}" "${SOURCE_DATA}/*")
# Fonts copied into a source tree by hand are replaced by the packaged ones below.
list(REMOVE_ITEM files ${fonts})
list(FILTER files EXCLUDE REGEX "(^|/)\\.[^/]*$")   # editor and VCS droppings
list(SORT files)

foreach(f IN LISTS files ITEMS ${fonts})
  get_filename_component(dir "${OUT_DIR}/data/${f}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
endforeach()
file(MAKE_DIRECTORY "${OUT_DIR}/manifest")
foreach(f IN LISTS files)
  file(COPY_FILE "${SOURCE_DATA}/${f}" "${OUT_DIR}/data/${f}" ONLY_IF_DIFFERENT)
endforeach()
foreach(i RANGE 1)
  list(GET fonts ${i} f)
  list(GET font_sources ${i} src)
  if(NOT EXISTS "${src}")
    message(FATAL_ERROR "font ${src} is missing")
  endif()
  file(COPY_FILE "${src}" "${OUT_DIR}/data/${f}" ONLY_IF_DIFFERENT)
endforeach()

file(GLOB_RECURSE placed LIST_DIRECTORIES false RELATIVE "${OUT_DIR}/data" "${OUT_DIR}/data/*")
foreach(f IN LISTS placed)
  if(NOT f IN_LIST files AND NOT f IN_LIST fonts)
    file(REMOVE "${OUT_DIR}/data/${f}")
  endif()
endforeach()

# Preloaded: what the first screen needs (the fonts, both layouts, the opening script, the
# text box, the rain and the opening's first background). Every other picture is decoded on
# its first use. The background's tag and picture name are read as the screen reads them
# (screen/EventScript.h): "" and "none" name no picture, and ".jpg" is appended unless the
# name holds ".png". The test GameDataPreload checks that this copy agrees with the screen's.
set(preload ${fonts} "stage_yoko.xml" "stage_tate.xml" "event/opn.dat" "img/text_back.png"
    "img/ame.png")
if(EXISTS "${SOURCE_DATA}/event/opn.dat")
  file(STRINGS "${SOURCE_DATA}/event/opn.dat" first_back REGEX "^>img_back>" LIMIT_COUNT 1)
  if(first_back)
    string(REGEX REPLACE "^>img_back>" "" first_back "${first_back}")
    string(STRIP "${first_back}" first_back)
    if(NOT first_back STREQUAL "" AND NOT first_back STREQUAL "none")
      if(NOT first_back MATCHES "\\.png")
        string(APPEND first_back ".jpg")
      endif()
      list(APPEND preload "img/${first_back}")
    endif()
  endif()
endif()

set(all ${files} ${fonts})
list(SORT all)
set(json "{\"name\":\"default\",\"rootPath\":\"../\",\"assets\":[]}")
set(index 0)
foreach(f IN LISTS all)
  string(TOLOWER "${f}" lower)
  if(lower MATCHES "\\.(png|jpg|jpeg)$")
    set(type IMAGE)
  elseif(lower MATCHES "\\.(ttf|otf)$")
    set(type FONT)
  elseif(lower MATCHES "\\.(dat|txt|xml|json|csv|css|html?)$")
    set(type TEXT)
  else()
    set(type BINARY)
  endif()
  set(entry "{}")
  # string(JSON SET) takes JSON text: escape the path as a JSON string.
  string(REPLACE "\\" "\\\\" esc "data/${f}")
  string(REPLACE "\"" "\\\"" esc "${esc}")
  string(JSON entry SET "${entry}" id "\"${esc}\"")
  string(JSON entry SET "${entry}" path "\"${esc}\"")
  string(JSON entry SET "${entry}" type "\"${type}\"")
  list(FIND fonts "${f}" font_index)
  if(font_index GREATER -1)
    list(GET font_classes ${font_index} cls)
    string(JSON entry SET "${entry}" className "\"${cls}\"")
  endif()
  if(f IN_LIST preload)
    string(JSON entry SET "${entry}" preload "true")
  endif()
  string(JSON json SET "${json}" assets ${index} "${entry}")
  math(EXPR index "${index} + 1")
endforeach()

# Rewrite only on change, so that a build with unchanged data touches nothing.
set(out "${OUT_DIR}/manifest/default.json")
set(old "")
if(EXISTS "${out}")
  file(READ "${out}" old)
endif()
if(NOT old STREQUAL "${json}\n")
  file(WRITE "${out}" "${json}\n")
endif()
file(TOUCH "${OUT_DIR}/manifest/.stamp")
