# The floors of the house: which room (a folder of src/ and its library) may use
# which. The build writes each library's folder and the libraries it links into
# one file; the floor check reads it with the sources, so a new include of a
# room above, or a link back that makes a cycle, fails the suite at once.

# The order of rooms, bottom first, by folder under src/: a room's library may
# link only rooms before it. The platform's parts come first, then the engine
# and what stands on it without widgets, the widgets, what every page shares,
# what the analysis pages share, the pages, and the program. A new room gets
# its place here before it is used; a room named here that the build does not
# make yet is passed over.
set(POMU_FLOOR_ORDER
  platform/system platform/db platform/settings platform/prompt platform/ui platform
  engine session pattern figures
  controls dialogs shelf pagekit printing analysis
  chooser imexport books journal reserve diary budget annual extraction passbook chart
  app)

# The wall around the session: of the rooms above it, only those that open,
# close, back up and restore books may reach it (by a link of their own or
# through a room they link): the dialogs that choose and make books, the first
# version's conversion, the book management and the start-up. Every other
# page is handed the open book alone.
set(POMU_WALLED_ROOM session)
set(POMU_WALL_PASSES shelf imexport books app)

function(pomu_write_floors out)
  get_property(libs GLOBAL PROPERTY POMU_FLOOR_LIBS)
  set(text "set(POMU_LIBS \"${libs}\")\nset(POMU_ORDER \"${POMU_FLOOR_ORDER}\")\n")
  string(APPEND text "set(POMU_WALLED \"${POMU_WALLED_ROOM}\")\nset(POMU_WALL_PASSES \"${POMU_WALL_PASSES}\")\n")
  foreach(lib IN LISTS libs)
    get_property(dir GLOBAL PROPERTY POMU_FLOOR_DIR_${lib})
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${lib} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${lib} LINK_LIBRARIES)
    endif()
    set(deps "")
    foreach(l IN LISTS links)
      if(l IN_LIST libs)
        list(APPEND deps ${l})
      endif()
    endforeach()
    get_property(refused GLOBAL PROPERTY POMU_FLOOR_REFUSED_${lib})
    string(APPEND text "set(POMU_DIR_${lib} \"${dir}\")\nset(POMU_DEPS_${lib} \"${deps}\")\n")
    string(APPEND text "set(POMU_REFUSED_${lib} \"${refused}\")\n")
  endforeach()
  file(WRITE ${out} "${text}")
endfunction()
