# moc without the compiler's own include folders (the C and C++ standard library). AUTOMOC
# hands moc every include folder of a target, the compiler's own ones too, and moc reads every
# header it can find that a header includes: for each header with Q_OBJECT it read the whole
# standard library again (about 60 % of its time). Qt's and our headers, the ones that carry
# what moc looks for (Q_DECLARE_METATYPE, Q_MOC_INCLUDE, the macros around Q_OBJECT), it still
# reads; the standard headers hold none of that, and moc skips an include it does not find.
# The generated files are the same byte for byte.

set(LINTEL_MOC ${CMAKE_BINARY_DIR}/moc_without_compiler_headers)
set(skipped)
foreach(dir ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
  list(APPEND skipped "\"-I${dir}\"")
endforeach()
list(JOIN skipped "|" skipped)
file(GENERATE OUTPUT ${LINTEL_MOC}
  CONTENT "#!/bin/sh
# Made by cmake/LintelMoc.cmake: moc without the compiler's own include folders.
for arg do
  shift
  case $arg in
    ${skipped}) ;;
    *) set -- \"$@\" \"$arg\" ;;
  esac
done
exec \"$<TARGET_FILE:Qt6::moc>\" \"$@\"
"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Every target of the folder named and of the folders below it that runs AUTOMOC uses it.
function(lintel_moc_without_compiler_headers dir)
  lintel_targets_under(${dir} targets)
  foreach(target ${targets})
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${LINTEL_MOC})
    endif()
  endforeach()
endfunction()
