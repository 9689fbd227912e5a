# moc reads every header that a class's header includes, the compiler's own
# too (the standard library alone costs it two seconds a header), yet nothing
# it writes depends on them. AUTOMOC runs it through qv-moc, which leaves the
# compiler's implicit include folders off its command line; Qt's own folders
# stay, for the macros a class declaration may use.
set(QV_MOC_DROPPED "")
foreach(dir ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
  string(APPEND QV_MOC_DROPPED "|-I${dir}")
endforeach()
string(SUBSTRING "${QV_MOC_DROPPED}" 1 -1 QV_MOC_DROPPED)
string(CONFIGURE [[#!/bin/sh
# Written by cmake/QvMoc.cmake: moc without the compiler's include folders.
for arg do
  shift
  case "$arg" in
    @QV_MOC_DROPPED@) ;;
    *) set -- "$@" "$arg" ;;
  esac
done
exec "$<TARGET_FILE:Qt6::moc>" "$@"
]] QV_MOC_SCRIPT @ONLY)
set(QV_MOC ${CMAKE_BINARY_DIR}/generated/qv-moc)
file(GENERATE OUTPUT ${QV_MOC} CONTENT "${QV_MOC_SCRIPT}"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Every target of the folder dir and below, into out.
function(qv_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    qv_targets_below(${subdir} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

qv_targets_below(${CMAKE_SOURCE_DIR} QV_ALL_TARGETS)
foreach(target ${QV_ALL_TARGETS})
  get_target_property(automoc ${target} AUTOMOC)
  if(automoc)
    set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${QV_MOC})
  endif()
endforeach()
