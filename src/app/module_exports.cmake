# Writes the linker's dynamic list of the executable: the symbols the device module takes from it
# or defines as well, and no others. The module finds its few symbols of the program's code there,
# and a symbol both have stays one; exporting the whole executable instead would make the dynamic
# loader search its table of every function first for each symbol of each library at start.
# Run as: cmake -DNM=<nm> -DMODULE=<module file> -DOUTPUT=<list file> -P module_exports.cmake
execute_process(COMMAND "${NM}" -D --format=posix "${MODULE}" OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "module_exports: ${NM} could not read ${MODULE}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(names)
foreach(line IN LISTS lines)
  # "name type [value size]"; a versioned name ("name@Qt_6") is another library's symbol.
  if(line MATCHES "^([^ @]+)(@[^ ]*)? ")
    list(APPEND names "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
set(text "{\n")
foreach(name IN LISTS names)
  string(APPEND text "  ${name};\n")
endforeach()
string(APPEND text "};\n")
# Left alone when unchanged, so that the executable is linked again only when the module's needs change.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  if(previous STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
