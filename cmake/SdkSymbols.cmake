# The symbols libvorlanekit.so exports: the SDK and nothing else.
#
# Run as a script (cmake -P) in one of three modes:
#
#   MODE=script  OBJECTS_FILE=<file listing the kit's objects> OUT=<version script>
#       Writes the linker version script: every SDK symbol the objects define
#       is global, everything else local.
#   MODE=check   LIB=<libvorlanekit.so> LIST=<committed list>
#       Compares the library's exported functions and data with the committed
#       list and fails with the difference.
#   MODE=update  LIB=<libvorlanekit.so> LIST=<committed list>
#       Rewrites the committed list from the library:
#         cmake -DMODE=update -DLIB=build/stage/libvorlanekit.so -DLIST=cmake/vorlanekit.symbols -P cmake/SdkSymbols.cmake
#
# The SDK is the C interface (the unmangled functions of src/capi) and the C++
# namespaces win, vcl and gs with the kit's text painters, without their
# implementation namespaces (win::detail, win::x11, win::gdi, win::text,
# vcl::detail, gs::pixel). The backend interface (Backend.h, win::input,
# the headless backend) belongs to the SDK: tests and tools drive the window
# system through it. Global helpers of the painter layer
# (Filter, FreePlane, glow::...) and every library instance (std::...) stay
# inside, so a plug-in's own symbol of the same name cannot take their place.
#
# The committed list holds the exported functions and data (nm types T, D, R,
# B, u), demangled and sorted. Virtual tables and type information of the SDK's
# classes are exported as the compiler emits them, which depends on inlining
# and so on the build type; they are left out of the comparison.
cmake_minimum_required(VERSION 3.25)

set(prefixes "^(vtable for |typeinfo for |typeinfo name for |non-virtual thunk to |virtual thunk to |guard variable for |construction vtable for )")
set(sdk_cxx "^((win|vcl|gs)::|(TTextPainter|TRadiateTextPainter|TOuterGlowTextPainter)(::|-in-|$)|SharedTextPainter\\()")
set(internal "^((win::(detail|x11|gdi|text))|vcl::detail|gs::pixel)::")

# Whether a demangled C++ name belongs to the SDK.
function(sdk_cxx_name name out)
  string(REGEX REPLACE "${prefixes}" "" bare "${name}")
  if(bare MATCHES "${sdk_cxx}" AND NOT bare MATCHES "${internal}")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# "<type> <name>" lines of `nm -C` output of a file (or files), defined symbols only.
function(read_nm out)
  if(NOT NM)
    find_program(NM nm REQUIRED)
  endif()
  execute_process(COMMAND ${NM} ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed: ${err}")
  endif()
  # List-safe: square brackets and semicolons in names would split or nest.
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "[" "<lbracket>" text "${text}")
  string(REPLACE "]" "<rbracket>" text "${text}")
  string(REGEX REPLACE "\n" ";" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

function(restore var)
  string(REPLACE "<semicolon>" ";" v "${${var}}")
  string(REPLACE "<lbracket>" "[" v "${v}")
  string(REPLACE "<rbracket>" "]" v "${v}")
  set(${var} "${v}" PARENT_SCOPE)
endfunction()

# The exported functions and data of the library, demangled and sorted.
function(exported_list lib out)
  read_nm(lines -D --defined-only -C ${lib})
  set(names "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-f]+ ([TDRBu]) (.*)$")
      list(APPEND names "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  list(SORT names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "script")
  file(STRINGS "${OBJECTS_FILE}" objects)
  file(STRINGS "${CAPI_OBJECTS_FILE}" capi_objects)
  read_nm(lines --defined-only --extern-only -C ${objects})
  read_nm(capi_lines --defined-only --extern-only ${capi_objects})
  set(cxx "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-f]* ([TDRBuV]) (.*)$")
      set(name "${CMAKE_MATCH_2}")
      sdk_cxx_name("${name}" is_sdk)
      if(is_sdk)
        list(APPEND cxx "${name}")
      endif()
    endif()
  endforeach()
  # The C interface: the unmangled functions and data of src/capi.
  set(c "")
  foreach(line IN LISTS capi_lines)
    if(line MATCHES "^[0-9a-f]* [TDRB] ([A-Za-z][A-Za-z0-9_]*)$")
      list(APPEND c "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES cxx)
  list(SORT cxx)
  list(REMOVE_DUPLICATES c)
  list(SORT c)
  set(script "/* Generated from the kit's objects by cmake/SdkSymbols.cmake. */\n{\n  global:\n    extern \"C\" {\n")
  foreach(name IN LISTS c)
    string(APPEND script "      ${name};\n")
  endforeach()
  string(APPEND script "    };\n    extern \"C++\" {\n")
  foreach(name IN LISTS cxx)
    restore(name)
    string(APPEND script "      \"${name}\";\n")
  endforeach()
  string(APPEND script "    };\n  local:\n    *;\n};\n")
  file(WRITE "${OUT}.tmp" "${script}")
  file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUT}.tmp")
elseif(MODE STREQUAL "check" OR MODE STREQUAL "update")
  exported_list("${LIB}" names)
  set(text "")
  foreach(name IN LISTS names)
    restore(name)
    string(APPEND text "${name}\n")
  endforeach()
  if(MODE STREQUAL "update")
    file(WRITE "${LIST}" "${text}")
    list(LENGTH names count)
    message(STATUS "Wrote ${count} symbols to ${LIST}")
    return()
  endif()
  file(READ "${LIST}" committed)
  if(committed STREQUAL text)
    list(LENGTH names count)
    message(STATUS "libvorlanekit.so exports the ${count} functions and data of the committed list")
    return()
  endif()
  # Show what differs, line by line.
  file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/vorlanekit.symbols.now" "${text}")
  execute_process(COMMAND diff -u "${LIST}" "${CMAKE_CURRENT_BINARY_DIR}/vorlanekit.symbols.now")
  message(FATAL_ERROR
    "The symbols libvorlanekit.so exports differ from ${LIST} (- committed, + exported now).\n"
    "If the change is intended, update the list:\n"
    "  cmake -DMODE=update -DLIB=${LIB} -DLIST=${LIST} -P ${CMAKE_CURRENT_LIST_FILE}")
else()
  message(FATAL_ERROR "MODE must be script, check or update")
endif()
