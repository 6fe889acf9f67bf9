# The fuzz targets, listed once. fuzz/ builds them as libFuzzer executables;
# tests/stress/ builds each again with the normal toolchain to replay its seed
# corpus and its saved crash inputs. A target joins when every library it needs
# exists in this build.
#   LUMO_FUZZ_<name>_SOURCES  sources under fuzz/
#   LUMO_FUZZ_<name>_LIBS     targets linked
#   LUMO_FUZZ_<name>_DEPS     targets built first (bundles loaded at run time)
#   LUMO_FUZZ_<name>_INCLUDES extra include folders
set(LUMO_FUZZ_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(LUMO_FUZZ_TARGETS plist nib classinfo temperaments audiofile)

set(LUMO_FUZZ_plist_SOURCES PropertyListTarget.cpp)
set(LUMO_FUZZ_plist_LIBS lumo_foundation)

set(LUMO_FUZZ_nib_SOURCES NibTarget.cpp)
set(LUMO_FUZZ_nib_LIBS lumo_appkit)

set(LUMO_FUZZ_classinfo_SOURCES ClassInfoTarget.cpp)
set(LUMO_FUZZ_classinfo_LIBS lumo_audiounit lumo_tuner_interface lumo_foundation)
set(LUMO_FUZZ_classinfo_DEPS lumo_component)

# The panel's own reading of the resource, compiled in from its source.
set(LUMO_FUZZ_temperaments_SOURCES TemperamentsTarget.cpp ../CocoaUI/PanelTemperaments.cpp)
set(LUMO_FUZZ_temperaments_LIBS lumo_core lumo_foundation lumo_tuner_interface)
set(LUMO_FUZZ_temperaments_INCLUDES ${CMAKE_CURRENT_LIST_DIR}/../CocoaUI)

set(LUMO_FUZZ_audiofile_SOURCES AudioFileTarget.cpp)
set(LUMO_FUZZ_audiofile_LIBS lumo_host)

function(lumo_fuzz_target_ready name out)
  set(ready TRUE)
  foreach(t IN LISTS LUMO_FUZZ_${name}_LIBS LUMO_FUZZ_${name}_DEPS)
    if(NOT TARGET ${t})
      set(ready FALSE)
    endif()
  endforeach()
  set(${out} ${ready} PARENT_SCOPE)
endfunction()

# Sources, libraries, dependencies and the bundle locations for one target.
function(lumo_fuzz_configure exe name)
  list(TRANSFORM LUMO_FUZZ_${name}_SOURCES PREPEND ${LUMO_FUZZ_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
  target_sources(${exe} PRIVATE ${sources})
  target_include_directories(${exe} PRIVATE ${LUMO_FUZZ_SOURCE_DIR} ${LUMO_FUZZ_${name}_INCLUDES})
  target_link_libraries(${exe} PRIVATE ${LUMO_FUZZ_${name}_LIBS})
  foreach(d IN LISTS LUMO_FUZZ_${name}_DEPS)
    add_dependencies(${exe} ${d})
  endforeach()
  target_compile_definitions(${exe} PRIVATE
    LUMO_COMPONENT_DIR="${LUMO_COMPONENT_DIR}" LUMO_PANEL_DIR="${LUMO_PANEL_DIR}")
endfunction()
