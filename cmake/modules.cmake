# Every engine module and every game subsystem is its own static library whose headers are reached
# only through a private include root of the build tree. That root holds one link, named after the
# module's folder, to the module's sources; a target therefore sees the headers of the modules it
# links and of nothing else, so an include that crosses the layers the wrong way fails to compile.
#
#   pf_module(NAME pf_engine_core DIR engine/core SOURCES a.cpp b.cpp DEPS ... PRIVATE_DEPS ...)

set(PF_WARNINGS -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Wno-missing-field-initializers)
if(PINFLICK_WERROR)
  list(APPEND PF_WARNINGS -Werror)
endif()

function(pf_warnings target)
  target_compile_options(${target} PRIVATE ${PF_WARNINGS})
endfunction()

function(pf_module)
  cmake_parse_arguments(M "" "NAME;DIR" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  set(root "${CMAKE_BINARY_DIR}/include/${M_NAME}")
  get_filename_component(parent "${root}/${M_DIR}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  if(NOT EXISTS "${root}/${M_DIR}")
    file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${M_DIR}" "${root}/${M_DIR}" SYMBOLIC)
  endif()
  add_library(${M_NAME} STATIC ${M_SOURCES})
  target_include_directories(${M_NAME} PUBLIC "${root}")
  target_link_libraries(${M_NAME} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
  pf_warnings(${M_NAME})
endfunction()

# pf_test(NAME name SOURCES ... DEPS ... [UNIT])
# One GoogleTest executable, registered with CTest. UNIT tests need no content or devices and are
# also run in the sanitizer build.
function(pf_test)
  cmake_parse_arguments(T "UNIT" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${T_NAME} PRIVATE "${CMAKE_SOURCE_DIR}/tests/support")
  target_compile_definitions(${T_NAME} PRIVATE
    PF_TEST_CONTENT_DIR="${CMAKE_SOURCE_DIR}/content"
    PF_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}")
  pf_warnings(${T_NAME})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(T_UNIT)
    set_tests_properties(${T_NAME} PROPERTIES LABELS unit)
  else()
    set_tests_properties(${T_NAME} PROPERTIES LABELS integration)
  endif()
endfunction()

# Adds each listed folder that has a CMakeLists.txt.
macro(pf_add_existing)
  foreach(d ${ARGN})
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${d}/CMakeLists.txt")
      add_subdirectory(${d})
    endif()
  endforeach()
endmacro()
