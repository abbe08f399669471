# The browser build's libraries: built for WebAssembly by tools/web.sh from Debian's source
# packages into BINQUAKE_WEB_PREFIX. They get the same target names the desktop build finds, so
# the game's CMake files link them unchanged.
set(BINQUAKE_WEB_PREFIX "${CMAKE_SOURCE_DIR}/build-web/prefix" CACHE PATH "Where tools/web.sh installs the web libraries")
set(web_lib "${BINQUAKE_WEB_PREFIX}/lib")
foreach(library SDL2 SDL2_ttf SDL2_image SDL2_mixer harfbuzz freetype png16 z box2d fmt spdlog)
  if(NOT EXISTS "${web_lib}/lib${library}.a")
    message(FATAL_ERROR "lib${library}.a is not in ${web_lib}: build the web libraries with tools/web.sh")
  endif()
endforeach()

# Everything linked into one program with threads is compiled for shared memory; C++ exceptions
# are caught as on the desktop (broken game data ends in a message, not an abort).
add_compile_options(-pthread -fexceptions)
# Standard headers the toolchain's library lacks (see each file).
include_directories(BEFORE SYSTEM "${CMAKE_CURRENT_LIST_DIR}/web-include")
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-pthread -fexceptions)

# SDL2 and its satellites, in link order (each before what it uses).
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 INTERFACE "${BINQUAKE_WEB_PREFIX}/include/SDL2" "${BINQUAKE_WEB_PREFIX}/include")
target_link_libraries(PkgConfig::SDL2 INTERFACE
  "${web_lib}/libSDL2_ttf.a" "${web_lib}/libSDL2_image.a" "${web_lib}/libSDL2_mixer.a" "${web_lib}/libSDL2.a"
  "${web_lib}/libharfbuzz.a" "${web_lib}/libfreetype.a" "${web_lib}/libpng16.a" "${web_lib}/libz.a")

add_library(box2d::box2d INTERFACE IMPORTED)
target_include_directories(box2d::box2d INTERFACE "${BINQUAKE_WEB_PREFIX}/include")
target_link_libraries(box2d::box2d INTERFACE "${web_lib}/libbox2d.a")

add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt INTERFACE "${BINQUAKE_WEB_PREFIX}/include")
target_link_libraries(fmt::fmt INTERFACE "${web_lib}/libfmt.a")

add_library(spdlog::spdlog INTERFACE IMPORTED)
target_include_directories(spdlog::spdlog INTERFACE "${BINQUAKE_WEB_PREFIX}/include")
target_compile_definitions(spdlog::spdlog INTERFACE SPDLOG_COMPILED_LIB SPDLOG_FMT_EXTERNAL)
target_link_libraries(spdlog::spdlog INTERFACE "${web_lib}/libspdlog.a" fmt::fmt)

# Headers only.
foreach(target nlohmann_json::nlohmann_json CLI11::CLI11 msgpackc-cxx)
  add_library(${target} INTERFACE IMPORTED)
  target_include_directories(${target} INTERFACE "${BINQUAKE_WEB_PREFIX}/include")
endforeach()
target_compile_definitions(msgpackc-cxx INTERFACE MSGPACK_DEFAULT_API_VERSION=3)

add_library(Threads::Threads INTERFACE IMPORTED)

# The page: the program as index.html/.js/.wasm, its data as index.data, the page's own files.
set(BINQUAKE_WEB_OUTPUT_DIR "${CMAKE_BINARY_DIR}/site" CACHE PATH "Where the web page is written")
set(BINQUAKE_WEB_FONTS_DIR "/usr/share/fonts/truetype/dejavu" CACHE PATH "The DejaVu Sans files packaged with the page")

function(binquake_make_web_page target)
  set(page "${CMAKE_SOURCE_DIR}/web")
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME index SUFFIX ".html" RUNTIME_OUTPUT_DIRECTORY "${BINQUAKE_WEB_OUTPUT_DIR}")
  # The fonts go where FontLibrary looks when there is no font service.
  target_link_options(${target} PRIVATE
    "SHELL:-s ALLOW_MEMORY_GROWTH=1"
    "SHELL:-s INITIAL_MEMORY=134217728"
    "SHELL:-s PTHREAD_POOL_SIZE=8"
    "SHELL:-s EXIT_RUNTIME=0"
    # The page reads the game's state through ccall (web/shell.html's Module.dumpState).
    "SHELL:-s EXPORTED_RUNTIME_METHODS=['ccall','UTF8ToString']"
    # SDL's browser audio calls these functions of emscripten's runtime (its own port adds them too).
    # (autoResumeAudioContext waits for a touchstart, which a phone's browser does not count as a
    # gesture that may start sound; web/shell.html resumes the sound on touchend itself.)
    # (Their names start with "$", so they come from a file rather than through the shell.)
    "SHELL:-s DEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${page}/runtime-functions.txt"
    # Debian's emscripten calls its HTML minifier with a malformed command line.
    "SHELL:-s MINIFY_HTML=0"
    "SHELL:-s MIN_WEBGL_VERSION=2"
    "SHELL:-s MAX_WEBGL_VERSION=2"
    -lidbfs.js
    "SHELL:--pre-js ${page}/pre.js"
    "SHELL:--shell-file ${page}/shell.html"
    "SHELL:--preload-file ${BINQUAKE_DATA_DIR}@/share/binquake"
    "SHELL:--preload-file ${BINQUAKE_WEB_FONTS_DIR}/DejaVuSans.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
    "SHELL:--preload-file ${BINQUAKE_WEB_FONTS_DIR}/DejaVuSans-Bold.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${page}/pre.js" "${page}/shell.html")
  # The files the page loads beside the program.
  set(icons "${BINQUAKE_DATA_DIR}/icons/hicolor")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${page}/manifest.webmanifest" "${page}/service-worker.js"
            "${BINQUAKE_WEB_OUTPUT_DIR}/"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${BINQUAKE_WEB_OUTPUT_DIR}/icons"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${icons}/256x256/apps/org.binquake.Binquake.png"
            "${BINQUAKE_WEB_OUTPUT_DIR}/icons/256.png"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${icons}/512x512/apps/org.binquake.Binquake.png"
            "${BINQUAKE_WEB_OUTPUT_DIR}/icons/512.png"
    VERBATIM)
endfunction()
