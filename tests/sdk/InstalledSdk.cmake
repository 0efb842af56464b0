# The SDK as `make install` leaves it: installs the build into a temporary
# prefix, then builds the C example with the installed pkg-config module and
# the C++ example with the installed CMake package, nothing else on the paths.
#
# cmake -DBUILD=<build folder> -DSOURCE=<repo> -DWORK=<scratch folder> -DCC=... -DCXX=... -DPKG_CONFIG=... -P InstalledSdk.cmake
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/usr)
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
foreach(file include/vorlane-sdk/vorlane/windows.h include/vorlane-sdk/vorlane/plugin.h
             include/vorlane-sdk/gui/widgets/GsButton.h include/vorlane-sdk/platform/winsys/User.h
             lib/pkgconfig/vorlane-sdk.pc lib/cmake/VorlaneSdk/VorlaneSdkConfig.cmake
             lib/cmake/VorlaneSdk/VorlaneSdkConfigVersion.cmake lib/vorlane/libvorlanekit.so)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "make install left no ${file}")
  endif()
endforeach()

set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs vorlane-sdk OUTPUT_VARIABLE flags RESULT_VARIABLE rc
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pkg-config does not find the installed vorlane-sdk")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CC} -std=c99 -Wall -Wextra -Werror -pedantic -shared -fPIC ${SOURCE}/plugins/examples/clock/clock.c ${flags}
  -Wl,--no-undefined -o ${WORK}/clock.so)

run(${CMAKE_COMMAND} -S ${SOURCE}/plugins/examples/kitdemo -B ${WORK}/kitdemo -DCMAKE_PREFIX_PATH=${prefix}
  -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_CXX_FLAGS=-Werror)
run(${CMAKE_COMMAND} --build ${WORK}/kitdemo)
if(NOT EXISTS ${WORK}/kitdemo/kitdemo.so)
  message(FATAL_ERROR "the kit demo was not built against the installed SDK")
endif()
