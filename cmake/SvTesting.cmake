# Test registration shared by every folder.
#
# sv_add_test(<name> LABEL <label> SOURCES <files...> [LIBS <targets...>])
#   builds one QtTest (or plain) executable and registers it with CTest. Each test
#   runs through run-test.sh with a HOME, TMPDIR and XDG_CONFIG_HOME of its own and
#   QT_QPA_PLATFORM=offscreen, so `ctest -j` is safe.
#
# sv_add_tests_in(<folder> LABEL <label> [LIBS <targets...>] [SUPPORT <files...>])
#   one test per <folder>/tst_*.cpp, each also built with the SUPPORT files.

set(SV_TEST_DIR ${CMAKE_BINARY_DIR}/tests)
set(SV_TEST_RUNNER ${CMAKE_CURRENT_LIST_DIR}/run-test.sh)

function(sv_add_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  # Tests reach the headers of the folder they test by bare name.
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  if(TARGET Qt5::Test)
    target_link_libraries(${name} PRIVATE Qt5::Test)
  endif()
  target_compile_definitions(${name} PRIVATE
    SV_BIN_DIR="${SV_BIN_DIR}"
    SV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    SV_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SV_TEST_DIR})
  add_test(NAME ${name}
           COMMAND ${SV_TEST_RUNNER} ${SV_TEST_DIR}/homes/${name} $<TARGET_FILE:${name}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABEL}" TIMEOUT ${T_TIMEOUT})
endfunction()

function(sv_add_tests_in folder)
  if(SV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(T "" "LABEL" "LIBS;SUPPORT" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/tst_*.cpp)
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    sv_add_test(${name} LABEL ${T_LABEL} SOURCES ${src} ${T_SUPPORT} LIBS ${T_LIBS})
  endforeach()
endfunction()

# sv_add_fuzzers(<folder> LIBS <targets...> INSTRUMENT <targets...> [SEEDS <folder>])
#   in a fuzz build (SV_FUZZ), one libFuzzer program per <folder>/fuzz_*.cpp, linked
#   with LIBS, under AddressSanitizer and UBSan; the INSTRUMENT libraries are built
#   with the same checks and coverage. The files of SEEDS start its corpus.
function(sv_add_fuzzers folder)
  if(NOT SV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "SEEDS" "LIBS;INSTRUMENT" ${ARGN})
  foreach(lib ${F_INSTRUMENT})
    target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
  endforeach()
  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/fuzz_*.cpp)
  foreach(src ${fuzzers})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    if(F_SEEDS)
      file(GLOB seeds ${CMAKE_CURRENT_SOURCE_DIR}/${F_SEEDS}/*)
      file(COPY ${seeds} DESTINATION ${CMAKE_BINARY_DIR}/corpus/${name})
    endif()
  endforeach()
endfunction()
