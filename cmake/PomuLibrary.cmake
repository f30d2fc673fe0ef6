# Every folder of src/ is one static library made of all the sources found in it,
# so adding a file pair needs no edit here. A folder with no sources yet becomes an
# interface library, which lets the others name it before it has code.
# WIDGET_FREE: a library that must not use Qt's widgets shares the precompiled
# header of pz_db (pch_core.h); every other one that of pz_ui (pch.h).
# pz_system, which pz_db links, makes its own of pch_core.h: sharing pz_db's
# would make each wait for the other.
function(pomu_library name dir)
  cmake_parse_arguments(ARG "WIDGET_FREE" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${dir}/*.cpp ${dir}/*.h ${dir}/*.c)
  # Remembered for the floor check (PomuFloors.cmake).
  set_property(GLOBAL APPEND PROPERTY POMU_FLOOR_LIBS ${name})
  file(RELATIVE_PATH room ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  if(IS_ABSOLUTE "${dir}")
    file(RELATIVE_PATH room ${PROJECT_SOURCE_DIR}/src ${dir})
  endif()
  set_property(GLOBAL PROPERTY POMU_FLOOR_DIR_${name} ${room})
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  set(have_cpp FALSE)
  foreach(s IN LISTS srcs)
    if(s MATCHES "\\.(cpp|c)$")
      set(have_cpp TRUE)
    endif()
  endforeach()
  if(have_cpp)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
    if(POMU_UNITY)
      set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${POMU_UNITY_BATCH})
    endif()
    if(ARG_WIDGET_FREE)
      if("${name}" STREQUAL "pz_system")
        target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src/pch_core.h)
      elseif(NOT "${name}" STREQUAL "pz_db")
        target_precompile_headers(${name} REUSE_FROM pz_db)
      endif()
    elseif(NOT "${name}" STREQUAL "pz_ui")
      target_precompile_headers(${name} REUSE_FROM pz_ui)
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# Test programs are linked by lld when the compiler can use it: it links them
# several times faster than the default linker, and with --gdb-index it puts
# one name index in each program in place of the name tables that split debug
# information leaves in every object, which more than halves each program; the
# debug sections are compressed as well, which costs the link next to nothing
# and takes a further third off (the debugger reads them as they are).
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld POMU_HAVE_LLD)

# One test program per tests/<folder>/tst_<name>.cpp, linked against the given
# libraries, the shared test support and the test defaults (tests/CMakeLists.txt);
# run offscreen so no display is needed.
function(pomu_tests folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/tst_*.cpp)
  foreach(t IN LISTS tests)
    get_filename_component(base ${t} NAME_WE)
    set(target ${folder}_${base})
    # Each test includes its own moc output (tst_name.moc). It is made by moc
    # without include paths: its test classes need nothing from the headers,
    # and moc following them (several hundred Qt headers) cost more than the
    # test's own compile; AUTOMOC, which always follows them, stays off.
    set(moc_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_moc)
    add_custom_command(OUTPUT ${moc_dir}/${base}.moc
      COMMAND ${CMAKE_COMMAND} -E make_directory ${moc_dir}
      COMMAND Qt6::moc ${t} -o ${moc_dir}/${base}.moc
      DEPENDS ${t} Qt6::moc
      COMMENT "moc ${folder}/${base}.cpp"
      VERBATIM)
    add_executable(${target} ${t} ${moc_dir}/${base}.moc)
    set_source_files_properties(${moc_dir}/${base}.moc PROPERTIES HEADER_FILE_ONLY ON)
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    target_include_directories(${target} PRIVATE ${moc_dir})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} pz_testdefaults pz_testsupport Qt6::Test)
    target_compile_options(${target} PRIVATE -Wall -Wno-unused-parameter)
    if(POMU_HAVE_LLD)
      target_link_options(${target} PRIVATE -fuse-ld=lld -Wl,--gdb-index -Wl,--compress-debug-sections=zlib)
    endif()
    target_precompile_headers(${target} REUSE_FROM pz_ui)
    # QFINDTESTDATA resolves a test's own source path against the folder the
    # compiler ran in (the top of the build tree with Ninja), so the test finds
    # its data from any folder, not only under CTest.
    set_target_properties(${target} PROPERTIES QT_TESTCASE_BUILDDIR ${CMAKE_BINARY_DIR})
    # Tests restore their books from the template the build writes.
    if(TARGET pomu_template)
      add_dependencies(${target} pomu_template)
    endif()
    add_test(NAME ${target} COMMAND ${target})
    set_property(GLOBAL APPEND PROPERTY POMU_TEST_TARGETS ${target})
    set_tests_properties(${target} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;POMU_TEMPLATE=${CMAKE_BINARY_DIR}/src/NewPomuZenit.pbk;POMU_SOURCE_DIR=${PROJECT_SOURCE_DIR};POMU_VER1TABLE_READER=$<TARGET_FILE:pomu-ver1table>"
      TIMEOUT 300)
  endforeach()
endfunction()
