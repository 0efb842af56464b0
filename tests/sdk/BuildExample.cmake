# Builds one example plug-in from plugins/examples with the staged SDK only,
# exactly as its README says, and lays out a program folder that hosts it:
#
#   FOLDER/AppSetup.ini            names the application folder and the plug-in
#   FOLDER/<App>/                  the plug-in and its descriptors
#   FOLDER/image, FOLDER/Pixolo.dll    the staged skin and PNG reader
#
# cmake -DEXAMPLE=clock|kitdemo -DSOURCE=<repo> -DSTAGE=<stage> -DFOLDER=<dir>
#       -DCC=<c compiler> -DCXX=<c++ compiler> -DPKG_CONFIG=<pkg-config> -P BuildExample.cmake
cmake_minimum_required(VERSION 3.25)

set(src ${SOURCE}/plugins/examples/${EXAMPLE})
if(EXAMPLE STREQUAL "clock")
  set(app Clock)
elseif(EXAMPLE STREQUAL "kitdemo")
  set(app KitDemo)
else()
  message(FATAL_ERROR "unknown example ${EXAMPLE}")
endif()

file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER}/${app})
file(COPY_FILE ${src}/ProgramAppSetup.ini ${FOLDER}/AppSetup.ini)
file(COPY_FILE ${src}/AppSetup.ini ${FOLDER}/${app}/AppSetup.ini)
file(COPY_FILE ${src}/SubAppSetup.ini ${FOLDER}/${app}/SubAppSetup.ini)
file(CREATE_LINK ${STAGE}/image ${FOLDER}/image SYMBOLIC)
file(CREATE_LINK ${STAGE}/Pixolo.dll ${FOLDER}/Pixolo.dll SYMBOLIC)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  message("${out}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}")
  endif()
endfunction()

if(EXAMPLE STREQUAL "clock")
  # The README's command: cc -std=c99 -shared -fPIC clock.c $(pkg-config --cflags --libs vorlane-sdk) -o clock.so
  set(ENV{PKG_CONFIG_PATH} ${STAGE}/sdk/lib/pkgconfig)
  execute_process(COMMAND ${PKG_CONFIG} --cflags --libs vorlane-sdk OUTPUT_VARIABLE flags RESULT_VARIABLE rc
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config does not find vorlane-sdk in ${STAGE}/sdk/lib/pkgconfig")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  run(${CC} -std=c99 -Wall -Wextra -Werror -pedantic -shared -fPIC ${src}/clock.c ${flags}
    -o ${FOLDER}/${app}/clock.so)
else()
  # The README's commands: cmake -S . -B build -DCMAKE_PREFIX_PATH=<SDK> && cmake --build build
  run(${CMAKE_COMMAND} -S ${src} -B ${FOLDER}/build -DCMAKE_PREFIX_PATH=${STAGE}/sdk -DCMAKE_CXX_COMPILER=${CXX}
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS=-Werror)
  run(${CMAKE_COMMAND} --build ${FOLDER}/build)
  file(COPY_FILE ${FOLDER}/build/kitdemo.so ${FOLDER}/${app}/kitdemo.so)
  # The buttons' pictures in the application folder's image folder.
  file(CREATE_LINK ${STAGE}/SysMon/image ${FOLDER}/${app}/image SYMBOLIC)
endif()
