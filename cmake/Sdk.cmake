# The plug-in SDK: the C interface compiled into the kit, the kit's exported
# symbols, and the SDK as staged and installed.
#
#   build/stage/sdk/include/         C headers (vorlane/...) and C++ headers (platform/..., gui/...)
#   build/stage/sdk/lib/             libvorlanekit.so (a link to the program folder's),
#                                    pkgconfig/vorlane-sdk.pc, cmake/VorlaneSdk/
#   PREFIX/include/vorlane-sdk/      the same headers, installed
#   PREFIX/lib/pkgconfig/vorlane-sdk.pc, PREFIX/lib/cmake/VorlaneSdk/
#                                    pointing at the kit in the installed program folder (lib/vorlane)
#
# Included from src/CMakeLists.txt once the kit library (vorlanekit) exists.

# ---- The C interface, one implementation with the C++ platform ------------------
set(vorlane_capi_sources Gdi.cpp Headless.cpp Kit.cpp Strings.cpp User.cpp)
vorlane_check_listed(vl_capi ${PROJECT_SOURCE_DIR}/src/capi ${vorlane_capi_sources})
list(TRANSFORM vorlane_capi_sources PREPEND ${PROJECT_SOURCE_DIR}/src/capi/)
add_library(vl_capi OBJECT ${vorlane_capi_sources})
target_link_libraries(vl_capi PUBLIC vl_util)
target_sources(vorlanekit PRIVATE $<TARGET_OBJECTS:vl_capi>)
add_dependencies(vorlanekit vl_capi)

# ---- Exports: the SDK and nothing else ------------------------------------------
# A version script made from the objects' own symbols (see cmake/SdkSymbols.cmake).
set(sdk_work ${PROJECT_BINARY_DIR}/sdk)
set(sdk_objects "")
foreach(layer ${vorlane_kit_layers})
  list(APPEND sdk_objects "$<TARGET_OBJECTS:${layer}>")
endforeach()
file(GENERATE OUTPUT ${sdk_work}/kit-objects.txt CONTENT "$<JOIN:${sdk_objects},\n>\n")
file(GENERATE OUTPUT ${sdk_work}/capi-objects.txt CONTENT "$<JOIN:$<TARGET_OBJECTS:vl_capi>,\n>\n")
set(sdk_version_script ${sdk_work}/vorlanekit.map)
add_custom_command(OUTPUT ${sdk_version_script}
  COMMAND ${CMAKE_COMMAND} -DMODE=script -DNM=${CMAKE_NM}
    -DOBJECTS_FILE=${sdk_work}/kit-objects.txt -DCAPI_OBJECTS_FILE=${sdk_work}/capi-objects.txt
    -DOUT=${sdk_version_script} -P ${PROJECT_SOURCE_DIR}/cmake/SdkSymbols.cmake
  DEPENDS ${sdk_objects} $<TARGET_OBJECTS:vl_capi> ${PROJECT_SOURCE_DIR}/cmake/SdkSymbols.cmake
  COMMENT "Listing the SDK's symbols for libvorlanekit.so"
  VERBATIM)
add_custom_target(vorlanekit_exports DEPENDS ${sdk_version_script})
add_dependencies(vorlanekit_exports ${vorlane_kit_layers} vl_capi)
add_dependencies(vorlanekit vorlanekit_exports)
target_link_options(vorlanekit PRIVATE "LINKER:--version-script=${sdk_version_script}")
set_property(TARGET vorlanekit APPEND PROPERTY LINK_DEPENDS ${sdk_version_script})

# ---- The version -------------------------------------------------------------------
file(STRINGS ${PROJECT_SOURCE_DIR}/include/vorlane/version.h sdk_version_lines
  REGEX "^#define VORLANE_SDK_VERSION_(MAJOR|MINOR|PATCH) ")
foreach(line ${sdk_version_lines})
  if(line MATCHES "VORLANE_SDK_VERSION_([A-Z]+) ([0-9]+)")
    set(sdk_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  endif()
endforeach()
set(VORLANE_SDK_VERSION ${sdk_MAJOR}.${sdk_MINOR}.${sdk_PATCH})

# ---- Headers -------------------------------------------------------------------------
# The C interface, and the C++ platform and kit headers that a C++ plug-in
# builds with (every header here includes only others of the list).
set(VORLANE_SDK_C_HEADERS
  include/vorlane/plugin.h include/vorlane/msg.h include/vorlane/remote.h include/vorlane/version.h include/vorlane/wintypes.h
  include/vorlane/winuser.h include/vorlane/wingdi.h include/vorlane/kit.h include/vorlane/headless.h
  include/vorlane/windows.h)
set(VORLANE_SDK_CXX_HEADERS
  src/platform/base/Types.h src/platform/base/Strings.h src/platform/base/Module.h src/platform/base/IniFile.h
  src/platform/base/Debug.h src/platform/base/Cpu.h
  src/platform/gdi/Gdi.h src/platform/gdi/Text.h
  src/platform/winsys/User.h src/platform/winsys/Backend.h src/platform/winsys/ForeignWindows.h
  src/platform/winsys/MessageBoxes.h src/platform/winsys/Headless.h
  src/platform/winsys/HeadlessBackend.h
  src/platform/vcl/Component.h src/platform/vcl/Controls.h src/platform/vcl/EnumSet.h src/platform/vcl/Events.h
  src/platform/vcl/Exceptions.h src/platform/vcl/ExtCtrls.h src/platform/vcl/Forms.h src/platform/vcl/Graphics.h
  src/platform/vcl/Messages.h src/platform/vcl/Object.h src/platform/vcl/Persistent.h src/platform/vcl/StdCtrls.h
  src/platform/vcl/Streams.h src/platform/vcl/Types.h
  src/gui/Painter/TextPainter.h src/gui/Painter/GlowFilter.h src/gui/Painter/IntensityPlane.h
  src/gui/Painter/PlaneOps.h
  src/gui/graphics/image.h src/gui/graphics/ImageDecoder.h
  src/gui/widgets/Common.h src/gui/widgets/GsButton.h src/gui/widgets/GsImage.h src/gui/widgets/GsLabel.h
  src/gui/widgets/GsWidget.h
  src/gui/util/LayeredWindow.h src/gui/util/RegionFromBitmap.h src/gui/util/TShapedForm.h)
set(VORLANE_SDK_DIR ${VORLANE_STAGE}/sdk)
foreach(header ${VORLANE_SDK_C_HEADERS} ${VORLANE_SDK_CXX_HEADERS})
  string(REGEX REPLACE "^(include|src)/" "" relative ${header})
  configure_file(${PROJECT_SOURCE_DIR}/${header} ${VORLANE_SDK_DIR}/include/${relative} COPYONLY)
endforeach()

# ---- pkg-config and the CMake package ---------------------------------------------
# Staged: the headers under sdk/include and the library linked into sdk/lib.
# Installed: the headers under include/vorlane-sdk and the library in the
# program folder, lib/vorlane.
function(vorlane_sdk_package dir include_rel lib_rel)
  set(SDK_VERSION ${VORLANE_SDK_VERSION})
  set(SDK_INCLUDE_REL ${include_rel})
  set(SDK_LIB_REL ${lib_rel})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/sdk/vorlane-sdk.pc.in ${dir}/pkgconfig/vorlane-sdk.pc @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/sdk/VorlaneSdkConfig.cmake.in ${dir}/cmake/VorlaneSdk/VorlaneSdkConfig.cmake
    @ONLY)
  include(CMakePackageConfigHelpers)
  write_basic_package_version_file(${dir}/cmake/VorlaneSdk/VorlaneSdkConfigVersion.cmake
    VERSION ${VORLANE_SDK_VERSION} COMPATIBILITY SameMajorVersion)
endfunction()
vorlane_sdk_package(${VORLANE_SDK_DIR}/lib include lib)
vorlane_sdk_package(${sdk_work}/install include/vorlane-sdk lib/vorlane)

add_custom_command(TARGET vorlanekit POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VORLANE_SDK_DIR}/lib
  COMMAND ${CMAKE_COMMAND} -E create_symlink ../../$<TARGET_FILE_NAME:vorlanekit>
    ${VORLANE_SDK_DIR}/lib/$<TARGET_FILE_NAME:vorlanekit>
  VERBATIM)

install(DIRECTORY ${VORLANE_SDK_DIR}/include/ DESTINATION include/vorlane-sdk)
install(FILES ${sdk_work}/install/pkgconfig/vorlane-sdk.pc DESTINATION lib/pkgconfig)
install(FILES ${sdk_work}/install/cmake/VorlaneSdk/VorlaneSdkConfig.cmake
  ${sdk_work}/install/cmake/VorlaneSdk/VorlaneSdkConfigVersion.cmake DESTINATION lib/cmake/VorlaneSdk)
