# Fails when the plug-in DLL imports from anything but Windows' own DLLs and the script hook, or
# when it does not export its entry point (and nothing else).
#   cmake -DDLL=... -DOBJDUMP=... -DHOST_DLL=ScriptHookV.dll -P CheckPluginImports.cmake
cmake_minimum_required(VERSION 3.25)
set(system_dlls
  kernel32.dll user32.dll gdi32.dll advapi32.dll shell32.dll ole32.dll oleaut32.dll uuid.dll
  ws2_32.dll crypt32.dll bcrypt.dll secur32.dll iphlpapi.dll wldap32.dll normaliz.dll psapi.dll
  msvcrt.dll ucrtbase.dll)

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "plug-in check: ${OBJDUMP} could not read ${DLL}")
endif()

string(TOLOWER "${HOST_DLL}" host)
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
set(found_host FALSE)
set(bad "")
foreach(entry ${imports})
  string(REGEX REPLACE "DLL Name: " "" name "${entry}")
  string(STRIP "${name}" name)
  string(TOLOWER "${name}" lower)
  if(lower STREQUAL host)
    set(found_host TRUE)
  elseif(NOT lower IN_LIST system_dlls AND NOT lower MATCHES "^api-ms-win-")
    list(APPEND bad ${name})
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "plug-in check: ${DLL} imports from ${bad}; only Windows' DLLs and ${HOST_DLL} may be")
endif()
if(NOT found_host)
  message(FATAL_ERROR "plug-in check: ${DLL} does not import from ${HOST_DLL}")
endif()

# objdump lists exports as "[ordinal] name" lines under the name pointer table.
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([ \t]+\\[[^\n]*\n)*)" _ "${dump}")
# The "[n]" prefixes go before the text becomes a list: CMake lists do not split inside brackets.
string(REGEX REPLACE "[ \t]*\\[[ 0-9]+\\][ \t]+" "" exports "${CMAKE_MATCH_1}")
string(STRIP "${exports}" exports)
string(REPLACE "\n" ";" exports "${exports}")
if(NOT exports STREQUAL "DllMain")
  message(FATAL_ERROR "plug-in check: ${DLL} exports [${exports}]; it must export its entry point DllMain alone")
endif()
string(REGEX MATCH "AddressOfEntryPoint[ \t]+([0-9a-fA-F]+)" _ "${dump}")
if("${CMAKE_MATCH_1}" MATCHES "^0*$")
  message(FATAL_ERROR "plug-in check: ${DLL} has no entry point")
endif()
list(LENGTH imports import_count)
message(STATUS "plug-in check: ${DLL} imports from ${import_count} DLLs, all Windows' own or ${HOST_DLL}; exports DllMain")
