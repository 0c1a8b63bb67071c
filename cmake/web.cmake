# The browser build (emcmake): the libraries scripts/web builds into PF_WEB_PREFIX (SDL2, Bullet,
# SQLite) and the header-only ones it links there from Debian's -dev packages, as the targets the
# desktop build finds with find_package. Everything is single-threaded and built with WebAssembly
# exceptions (the default mode aborts at the first throw).
set(PF_WEB_PREFIX "" CACHE PATH "Folder of the libraries built for the browser (scripts/web makes it)")
if(NOT EXISTS "${PF_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "PF_WEB_PREFIX (${PF_WEB_PREFIX}) holds no libSDL2.a: build with scripts/web")
endif()

# Compressed debug sections mean debug sections to emcc, kept in the shipped .wasm: none here.
foreach(property COMPILE_OPTIONS LINK_OPTIONS)
  get_directory_property(options ${property})
  list(REMOVE_ITEM options -gz)
  set_directory_properties(PROPERTIES ${property} "${options}")
endforeach()
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
add_compile_definitions(FMT_HEADER_ONLY)

function(pf_web_target name)
  cmake_parse_arguments(T "" "" "LIBS;INCLUDES;DEFINES" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(includes "${PF_WEB_PREFIX}/include" ${T_INCLUDES})
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${includes}"
                                           INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${includes}")
  if(T_LIBS)
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${T_LIBS}")
  endif()
  if(T_DEFINES)
    set_target_properties(${name} PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${T_DEFINES}")
  endif()
endfunction()

pf_web_target(SDL2::SDL2 LIBS "${PF_WEB_PREFIX}/lib/libSDL2.a" INCLUDES "${PF_WEB_PREFIX}/include/SDL2")
pf_web_target(SDL2_mixer::SDL2_mixer)
pf_web_target(SQLite::SQLite3 LIBS "${PF_WEB_PREFIX}/lib/libsqlite3.a")
pf_web_target(nlohmann_json::nlohmann_json)
pf_web_target(spdlog::spdlog)
pf_web_target(glm::glm)
pf_web_target(CLI11::CLI11)
pf_web_target(Threads::Threads)
foreach(lib BulletDynamics BulletCollision LinearMath)
  pf_web_target(${lib} LIBS "${PF_WEB_PREFIX}/lib/lib${lib}.a")
endforeach()
set(BULLET_INCLUDE_DIRS "${PF_WEB_PREFIX}/include/bullet")
# WebGL 2 comes with the link flags below; there is no library of that name to link.
add_library(GLESv2 INTERFACE)

# The packages above are provided here; every other find_package goes to CMake's own.
set(PF_WEB_PROVIDED PkgConfig SQLite3 nlohmann_json spdlog glm CLI11 Threads SDL2 SDL2_mixer Bullet)
macro(find_package name)
  if(NOT "${name}" IN_LIST PF_WEB_PROVIDED)
    _find_package(${ARGV})
  endif()
endmacro()

set(PF_WEB_LINK_OPTIONS -O2
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sFULL_ES3=1
  -lidbfs.js -sFORCE_FILESYSTEM=1
  # Without these two the page throws at start; their names begin with a $ that no shell may see.
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/app/web/library_funcs.json"
  "-sEXPORTED_RUNTIME_METHODS=['FS','ccall']"
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB)

# The desktop's warnings, less the one only GCC knows (clang's -Wshadow family names it otherwise).
list(REMOVE_ITEM PF_WARNINGS -Wshadow=local)
# typeid(*component) reads through a smart pointer's operator*, which clang counts as a side effect.
list(APPEND PF_WARNINGS -Wno-potentially-evaluated-expression)
# The browser's C++ library has its coroutines under std::experimental only (engine/core/coroutine.h),
# which this compiler still takes with a warning.
list(APPEND PF_WARNINGS -Wno-deprecated-experimental-coroutine)
