# The Windows plug-in: its import library for the script hook, its link and its export list, and
# the check that it depends on nothing but Windows and the hook.
set(VARN_HOST_DEF ${CMAKE_SOURCE_DIR}/script/host_exports.def)
set(VARN_HOST_DLL ScriptHookV.dll)

# The "plain == decorated" lines of the .def, as two lists in the same order.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VARN_HOST_DEF})
file(STRINGS ${VARN_HOST_DEF} host_export_lines REGEX "^[ \t]*[A-Za-z0-9_]+[ \t]*==")
set(VARN_HOST_PLAIN "")
set(VARN_HOST_DECORATED "")
foreach(line ${host_export_lines})
  string(REGEX MATCH "^[ \t]*([A-Za-z0-9_]+)[ \t]*==[ \t]*([^ \t;]+)" _ "${line}")
  list(APPEND VARN_HOST_PLAIN ${CMAKE_MATCH_1})
  list(APPEND VARN_HOST_DECORATED ${CMAKE_MATCH_2})
endforeach()

if(MINGW)
  # "plain == decorated" lines give plain link names that import the decorated exports.
  set(VARN_HOST_IMPLIB ${CMAKE_BINARY_DIR}/lib/libScriptHookV.a)
  add_custom_command(OUTPUT ${VARN_HOST_IMPLIB}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/lib
    COMMAND ${CMAKE_DLLTOOL} --input-def ${VARN_HOST_DEF} --dllname ${VARN_HOST_DLL}
            --output-lib ${VARN_HOST_IMPLIB}
    DEPENDS ${VARN_HOST_DEF} VERBATIM)
else()
  # MSVC decorates script/host.h's declarations to the hook's names itself: its librarian gets
  # the decorated names alone. The script hook SDK's own import library serves as well.
  set(VARN_SCRIPTHOOKV_LIB "" CACHE FILEPATH
    "The script hook SDK's ScriptHookV.lib to link against; empty: one made from script/host_exports.def")
  if(VARN_SCRIPTHOOKV_LIB)
    set(VARN_HOST_IMPLIB ${VARN_SCRIPTHOOKV_LIB})
  else()
    set(msvc_def "LIBRARY ${VARN_HOST_DLL}\nEXPORTS\n")
    foreach(decorated ${VARN_HOST_DECORATED})
      string(APPEND msvc_def "    ${decorated}\n")
    endforeach()
    file(WRITE ${CMAKE_BINARY_DIR}/host_decorated.def "${msvc_def}")
    set(VARN_HOST_IMPLIB ${CMAKE_BINARY_DIR}/lib/ScriptHookV.lib)
    add_custom_command(OUTPUT ${VARN_HOST_IMPLIB}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/lib
      COMMAND lib /nologo /machine:x64 /def:${CMAKE_BINARY_DIR}/host_decorated.def /out:${VARN_HOST_IMPLIB}
      DEPENDS ${VARN_HOST_DEF} VERBATIM)
  endif()
endif()
add_custom_target(varn_host_implib DEPENDS ${VARN_HOST_IMPLIB})
add_library(varn_host STATIC IMPORTED GLOBAL)
set_target_properties(varn_host PROPERTIES IMPORTED_LOCATION ${VARN_HOST_IMPLIB})
add_dependencies(varn_host varn_host_implib)

# The host needs no export: the list holds only the entry point, so that the check below can
# tell the plug-in's own from the runtime's default one.
target_sources(varnwright_asi PRIVATE ${CMAKE_SOURCE_DIR}/script/plugin_exports.def)
target_link_libraries(varnwright_asi PRIVATE varn_host)
if(MINGW)
  # Windows' own DLLs only: the compiler's runtime goes into the plug-in. Players get it stripped.
  target_link_options(varnwright_asi PRIVATE -static -static-libgcc -static-libstdc++ -s)
  target_link_libraries(varnwright_asi PRIVATE ws2_32 crypt32 bcrypt secur32 iphlpapi wldap32 normaliz
    advapi32 ole32 uuid shell32 psapi)
  add_custom_command(TARGET varnwright_asi POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DDLL=$<TARGET_FILE:varnwright_asi> -DOBJDUMP=${CMAKE_OBJDUMP}
            -DHOST_DLL=${VARN_HOST_DLL} -P ${CMAKE_SOURCE_DIR}/cmake/CheckPluginImports.cmake
    VERBATIM)
else()
  target_link_libraries(varnwright_asi PRIVATE psapi shell32 ole32)
endif()
