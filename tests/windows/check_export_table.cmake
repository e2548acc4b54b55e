# Holds a Windows binary against the script hook's published export table
# (tests/windows/scripthookv_exports.txt), one of three ways:
#
#   WHAT=imports     every name DLL imports from ScriptHookV.dll is in the table
#   WHAT=exports     DLL exports exactly the table's names (the stand-in made from the table)
#   WHAT=decoration  the __imp_ references of the object OBJ, compiled by a compiler decorating
#                    as MSVC does, are exactly the table's names
#
#   cmake -DWHAT=imports -DDLL=... -DOBJDUMP=... -DTABLE=... -P check_export_table.cmake
#   cmake -DWHAT=decoration -DOBJ=... -DNM=... -DTABLE=... -P check_export_table.cmake
# Each prints the names it read, so that its output shows what was compared.
cmake_minimum_required(VERSION 3.25)

file(STRINGS ${TABLE} table REGEX "^[?]")
list(LENGTH table table_count)
if(table_count EQUAL 0)
  message(FATAL_ERROR "export table: ${TABLE} lists no name")
endif()

# Names of `names` that are not in the table, and names of the table missing from `names`.
function(compare names)
  set(foreign "")
  foreach(name ${names})
    if(NOT name IN_LIST table)
      list(APPEND foreign ${name})
    endif()
  endforeach()
  set(missing "")
  foreach(name ${table})
    if(NOT name IN_LIST names)
      list(APPEND missing ${name})
    endif()
  endforeach()
  set(foreign "${foreign}" PARENT_SCOPE)
  set(missing "${missing}" PARENT_SCOPE)
endfunction()

function(print title names)
  list(LENGTH names count)
  message("${title} (${count}):")
  foreach(name ${names})
    message("    ${name}")
  endforeach()
endfunction()

if(WHAT STREQUAL "imports" OR WHAT STREQUAL "exports")
  execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "export table: ${OBJDUMP} could not read ${DLL}")
  endif()
  get_filename_component(file ${DLL} NAME)
endif()

if(WHAT STREQUAL "imports")
  # objdump lists each DLL's imports under its "DLL Name:" line, one "vma hint name" line each,
  # up to a blank line.
  string(REGEX MATCH "DLL Name: ScriptHookV\\.dll\n[^\n]*\n(([ \t]+[0-9a-fA-F]+[ \t]+[0-9]+[ \t]+[^\n]*\n)*)" _ "${dump}")
  string(REGEX REPLACE "[ \t]+[0-9a-fA-F]+[ \t]+[0-9]+[ \t]+([^\n]*)\n" "\\1;" imports "${CMAKE_MATCH_1}")
  list(FILTER imports EXCLUDE REGEX "^$")
  print("${file} imports from ScriptHookV.dll" "${imports}")
  if(NOT imports)
    message(FATAL_ERROR "export table: ${file} imports nothing from ScriptHookV.dll")
  endif()
  compare("${imports}")
  if(foreign)
    message(FATAL_ERROR "export table: ${file} imports from ScriptHookV.dll what the hook does not export: ${foreign}")
  endif()
  message("export table: every import of ${file} from ScriptHookV.dll is in the hook's table")
elseif(WHAT STREQUAL "exports")
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([ \t]+\\[[^\n]*\n)*)" _ "${dump}")
  string(REGEX REPLACE "[ \t]*\\[[ 0-9]+\\][ \t]+([^\n]*)\n" "\\1;" exports "${CMAKE_MATCH_1}")
  list(FILTER exports EXCLUDE REGEX "^$")
  print("${file} exports" "${exports}")
  compare("${exports}")
  if(foreign OR missing)
    message(FATAL_ERROR "export table: ${file} must export exactly the hook's table; "
                        "beyond it: [${foreign}], missing: [${missing}]")
  endif()
  message("export table: ${file} exports exactly the hook's table")
elseif(WHAT STREQUAL "decoration")
  execute_process(COMMAND ${NM} ${OBJ} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "export table: ${NM} could not read ${OBJ}")
  endif()
  string(REGEX MATCHALL "U __imp_[^\n]+" references "${symbols}")
  list(TRANSFORM references REPLACE "^U __imp_" "")
  print("MSVC decorates script/host.h's declarations as" "${references}")
  compare("${references}")
  if(foreign OR missing)
    message(FATAL_ERROR "export table: script/host.h decorates to names the hook does not export: [${foreign}]; "
                        "hook names it does not produce: [${missing}]")
  endif()
  message("export table: MSVC's decoration of script/host.h gives exactly the hook's table")
else()
  message(FATAL_ERROR "export table: WHAT must be imports, exports or decoration")
endif()
