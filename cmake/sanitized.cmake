# Sanitized twins of the suites that read damaged files: the fuzz replays and the table and
# CDX suites are built a second time, with the libraries they use, under AddressSanitizer and
# UndefinedBehaviorSanitizer (halting on the first report), and run as tests of their own. So
# the ordinary build and test command also checks that no damaged table, memo file or bag
# found by fuzzing reaches undefined behaviour again.
include(CheckCXXSourceCompiles)

# GCC leaves float-to-integer overflow out of "undefined": it is named on its own, as it is
# what a damaged key or field decodes into.
set(XB_SANITIZER_FLAGS -fsanitize=address,undefined,float-cast-overflow
    -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer)

if(XB_SANITIZE OR XB_FUZZ)
  set(_xb_san_default OFF)  # the whole build is sanitized already
else()
  set(CMAKE_REQUIRED_FLAGS "${XB_SANITIZER_FLAGS}")
  string(REPLACE ";" " " CMAKE_REQUIRED_FLAGS "${CMAKE_REQUIRED_FLAGS}")
  set(CMAKE_REQUIRED_LINK_OPTIONS ${XB_SANITIZER_FLAGS})
  check_cxx_source_compiles("int main() { return 0; }" XB_HAVE_SANITIZERS)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  set(_xb_san_default ${XB_HAVE_SANITIZERS})
endif()
option(XB_SANITIZED_SUITES "Also build and run the fuzz replays and the table and CDX suites under ASan and UBSan"
       ${_xb_san_default})

# Makes TARGET's sanitized twin (TARGET_sanitized) and, first, the twins of the project's own
# libraries it links; imported libraries are linked as they are. OUT receives the twin's name.
function(_xb_sanitized_twin target out)
  set(twin ${target}_sanitized)
  set(${out} ${twin} PARENT_SCOPE)
  if(TARGET ${twin})
    return()
  endif()
  get_target_property(type ${target} TYPE)
  get_target_property(srcdir ${target} SOURCE_DIR)
  get_target_property(srcs ${target} SOURCES)
  set(files)
  foreach(s IN LISTS srcs)
    cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${srcdir})
    list(APPEND files ${s})
  endforeach()
  if(type STREQUAL "EXECUTABLE")
    add_executable(${twin} ${files})
  else()
    add_library(${twin} STATIC ${files})
  endif()
  # Options given to single files where the library is defined (numeric.cpp: no fused
  # floating-point operations) hold for the twin too.
  foreach(f IN LISTS files)
    get_source_file_property(opts ${f} DIRECTORY ${srcdir} COMPILE_OPTIONS)
    if(opts)
      set_source_files_properties(${f} TARGET_DIRECTORY ${twin} PROPERTIES COMPILE_OPTIONS "${opts}")
    endif()
  endforeach()
  foreach(prop INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
    get_target_property(v ${target} ${prop})
    if(v)
      set_property(TARGET ${twin} PROPERTY ${prop} "${v}")
    endif()
  endforeach()
  get_target_property(libs ${target} LINK_LIBRARIES)
  if(NOT libs)
    set(libs)  # a library that links nothing
  endif()
  set(linked)
  foreach(lib IN LISTS libs)
    if(TARGET ${lib})
      get_target_property(imported ${lib} IMPORTED)
      get_target_property(libtype ${lib} TYPE)
      if(NOT imported AND libtype STREQUAL "STATIC_LIBRARY")
        _xb_sanitized_twin(${lib} libtwin)
        list(APPEND linked ${libtwin})
        continue()
      endif()
    endif()
    list(APPEND linked ${lib})
  endforeach()
  target_link_libraries(${twin} PUBLIC ${linked})
  target_compile_options(${twin} PRIVATE ${XB_SANITIZER_FLAGS})
  target_link_options(${twin} PUBLIC ${XB_SANITIZER_FLAGS})
endfunction()

# xb_sanitized_test(NAME TARGET LOCK [ARGS...]): the test NAME runs TARGET's twin with ARGS,
# from the folder the ordinary TARGET runs in. LOCK names the files both suites open (ctest
# runs them one after the other; "-" when they share none): the golden tables and bags are
# opened exclusively, and the other suite would find them held.
function(xb_sanitized_test name target lock)
  if(NOT XB_SANITIZED_SUITES OR NOT TARGET ${target})
    return()
  endif()
  _xb_sanitized_twin(${target} twin)
  get_target_property(bindir ${target} BINARY_DIR)
  add_test(NAME ${name} COMMAND ${twin} ${ARGN} WORKING_DIRECTORY ${bindir})
  set_tests_properties(${name} PROPERTIES LABELS sanitized ENVIRONMENT
    "ASAN_OPTIONS=abort_on_error=0:detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  if(NOT lock STREQUAL "-")
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${lock})
  endif()
endfunction()

xb_sanitized_test(fuzz_tables_replay_sanitized fuzz_tables_replay - ${PROJECT_SOURCE_DIR}/tests/data/fuzz/tables)
xb_sanitized_test(fuzz_desdo_tz_replay_sanitized fuzz_desdo_tz_replay - ${PROJECT_SOURCE_DIR}/tests/data/fuzz/desdo_tz)
xb_sanitized_test(table_sanitized table_tests table_data)
xb_sanitized_test(cdx_sanitized cdx_tests cdx_data)
xb_sanitized_test(expr_sanitized expr_tests -)
