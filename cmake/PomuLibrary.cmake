# Every folder of src/ is one static library made of all the sources found in it,
# so adding a file pair needs no edit here. A folder with no sources yet becomes an
# interface library, which lets the others name it before it has code.
# Each library has a shared twin, <name>_shared, made of the same objects (they are
# compiled once, position-independent as Qt wants them anyway) and linking the
# twins of the libraries it links. The program links the static libraries and
# stays one file; the test programs link the twins, so that each room's code is
# linked once into its own library instead of into each of the test programs.
# WIDGET_FREE: a library that must not use Qt's widgets shares the precompiled
# header of pz_system (pch_core.h), the bottom room, which every one of them
# links; every other one that of pz_ui (pch.h). Each header is compiled once: a
# second copy would cost a compile of its own and its room in the build folder.
# REFUSES: headers of the rooms it links that its files must not include (the
# floor check holds them to it).
function(pomu_library name dir)
  cmake_parse_arguments(ARG "WIDGET_FREE" "" "DEPS;EXCLUDE;REFUSES" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${dir}/*.cpp ${dir}/*.h ${dir}/*.c)
  # Remembered for the floor check (PomuFloors.cmake).
  set_property(GLOBAL APPEND PROPERTY POMU_FLOOR_LIBS ${name})
  set_property(GLOBAL PROPERTY POMU_FLOOR_REFUSED_${name} "${ARG_REFUSES}")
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
    pomu_shared_twin(${name} SHARED ${ARG_DEPS})
    target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
    if(POMU_UNITY)
      set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${POMU_UNITY_BATCH})
    endif()
    if(ARG_WIDGET_FREE)
      if("${name}" STREQUAL "pz_system")
        target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src/pch_core.h)
      else()
        target_precompile_headers(${name} REUSE_FROM pz_system)
      endif()
    elseif("${name}" STREQUAL "pz_ui")
      target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src/pch.h)
    else()
      target_precompile_headers(${name} REUSE_FROM pz_ui)
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    pomu_shared_twin(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# A library that only names others (a room made of parts, such as platform):
# an interface library and its shared twin, placed among the rooms for the
# floor check.
function(pomu_library_group name room)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  pomu_shared_twin(${name} INTERFACE ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY POMU_FLOOR_LIBS ${name})
  set_property(GLOBAL PROPERTY POMU_FLOOR_DIR_${name} ${room})
endfunction()

# The names to link for the given libraries in a test program: each one's
# shared twin where it has one, anything else (Qt, system libraries) as it is.
# Decided when the build is generated, so a library may name one defined after it.
function(pomu_shared_names out)
  set(names "")
  foreach(l IN LISTS ARGN)
    list(APPEND names "$<IF:$<TARGET_EXISTS:${l}_shared>,${l}_shared,${l}>")
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# The shared twin of a library: its objects (built once, by the static library),
# linking the twins of its dependencies. A test program must never get a room
# both ways, or it would hold two copies of the room's state.
function(pomu_shared_twin name type)
  pomu_shared_names(deps ${ARGN})
  set(twin ${name}_shared)
  if(type STREQUAL "INTERFACE")
    add_library(${twin} INTERFACE)
    target_link_libraries(${twin} INTERFACE ${deps})
  else()
    add_library(${twin} SHARED $<TARGET_OBJECTS:${name}>)
    target_link_libraries(${twin} PUBLIC ${deps})
    set_target_properties(${twin} PROPERTIES LINKER_LANGUAGE CXX AUTOMOC OFF)
  endif()
  # What the library asks of the code that uses it (its include folders and
  # definitions) is copied once the whole build is described, so that what a
  # folder adds after making the library (tests/support's own folder) holds for
  # the twin as well.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL pomu_copy_usage [[${name}]] [[${twin}]])")
endfunction()

function(pomu_copy_usage from to)
  foreach(prop IN ITEMS INTERFACE_INCLUDE_DIRECTORIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES
                        INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS)
    get_target_property(value ${from} ${prop})
    if(value)
      set_property(TARGET ${to} APPEND PROPERTY ${prop} "${value}")
    endif()
  endforeach()
endfunction()

# One test program per tests/<folder>/tst_<name>.cpp, linked against the shared
# twins of the given libraries and of the test support, and the test defaults
# (tests/CMakeLists.txt); run offscreen so no display is needed.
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
    pomu_shared_names(libs ${ARG_LIBS} pz_testsupport)
    target_link_libraries(${target} PRIVATE ${libs} pz_testdefaults Qt6::Test)
    target_compile_options(${target} PRIVATE -Wall -Wno-unused-parameter)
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
