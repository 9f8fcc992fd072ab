# Writes a C++ source that holds text files as byte arrays, so that word lists
# are part of the program and nothing is read at run time. For each
# NAME=PATH in TEXTS (pairs separated by |) it defines
#   std::string_view NAME()
# in namespace pivra, returning the file's bytes, as declared in HEADER.
# Run at build time: cmake -DOUTPUT=out.cpp -DHEADER=dir/header.h
#                          -DTEXTS=Name=path|Name=path -P EmbedTextLists.cmake
string(REPLACE "|" ";" _texts "${TEXTS}")
set(_out "// Made at build time by cmake/EmbedTextLists.cmake; not to be edited.\n")
string(APPEND _out "#include \"${HEADER}\"\n\nnamespace pivra {\nnamespace {\n\n")
set(_functions "")
foreach(_text IN LISTS _texts)
  string(FIND "${_text}" "=" _at)
  string(SUBSTRING "${_text}" 0 ${_at} _name)
  math(EXPR _at "${_at} + 1")
  string(SUBSTRING "${_text}" ${_at} -1 _path)
  file(READ "${_path}" _hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  # A trailing 0 keeps an empty file's array legal; it is not part of the text.
  string(APPEND _out "const unsigned char k${_name}[] = {${_bytes}0};\n\n")
  string(APPEND _functions "std::string_view ${_name}() {\n"
         "  return {reinterpret_cast<const char*>(k${_name}), sizeof k${_name} - 1};\n}\n\n")
endforeach()
string(APPEND _out "}  // namespace\n\n${_functions}}  // namespace pivra\n")
file(WRITE "${OUTPUT}.tmp" "${_out}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
