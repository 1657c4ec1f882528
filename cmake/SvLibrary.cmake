# sv_add_library(<name> [LIBS <targets...>])
#   one static library of the main program from the *.cpp and *.h of the calling folder.
#   Its own files include each other by bare name; every other library reaches its
#   headers as "<folder>/<header>.h" through an include root that holds only this
#   folder, so a library sees the headers of the libraries it links and no others.
function(sv_add_library name)
  cmake_parse_arguments(L "" "" "LIBS" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${sources})
  sv_export_folder(${name} ${folder})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
endfunction()

# sv_export_folder(<target> <name> [<source folder>])
#   makes the source folder (default: the calling folder) reachable from the target's
#   users as "<name>/…"; the name may have a parent ("pages/site").
function(sv_export_folder target name)
  set(source ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARGC GREATER 2)
    set(source ${ARGV2})
  endif()
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${name} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${source} ${root}/${name} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root} PRIVATE ${source})
endfunction()

# sv_add_test_support(<name> [LIBS <targets...>])
#   a folder of test fixtures (tests/support) as a library; tests that link it include
#   its headers by bare name. A fuzz build has no tests and makes none.
function(sv_add_test_support name)
  if(SV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(L "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.h)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tests/support)
  target_compile_definitions(${name} PRIVATE SV_BIN_DIR="${SV_BIN_DIR}")
  target_link_libraries(${name} PUBLIC ${L_LIBS} Qt5::Test)
endfunction()
