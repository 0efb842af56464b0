# Installing and packaging the program.
#
#   PREFIX/lib/vorlane/          the program folder as staged (programs, kit,
#                                Pixolo.dll, AppSetup.ini, skin, demo application)
#   PREFIX/bin/vorlane ...       relative symbolic links into the program folder:
#                                the programs find their folder (and the loader
#                                the kit) through /proc/self/exe, which names
#                                the link's target
#   PREFIX/share/polkit-1/actions/org.vorlane.lunvex.policy
#                                the launcher's action, written for the
#                                launcher's installed path
#   PREFIX/share/applications/vorlane.desktop
#
# `cmake --install B --prefix P` with DESTDIR, or `cpack -G DEB` in the build
# folder for a .deb installing under /usr.
include(GNUInstallDirs)

set(VORLANE_INSTALL_DIR lib/vorlane)
set(VORLANE_COMMANDS vorlane vorlanectl vorlane-snapshot vorlane-gallery)

# The program folder: everything staged but the SDK, whose own rules install it.
install(DIRECTORY ${VORLANE_STAGE}/ DESTINATION ${VORLANE_INSTALL_DIR} USE_SOURCE_PERMISSIONS
  PATTERN sdk EXCLUDE)

# The commands. Links are made at install time so that DESTDIR and the prefix
# given to `cmake --install` are the ones that count.
install(CODE "
  set(bindir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(MAKE_DIRECTORY \"\${bindir}\")
  foreach(command ${VORLANE_COMMANDS})
    message(STATUS \"Installing: \${bindir}/\${command} -> ../${VORLANE_INSTALL_DIR}/\${command}\")
    file(CREATE_LINK ../${VORLANE_INSTALL_DIR}/\${command} \"\${bindir}/\${command}\" SYMBOLIC)
  endforeach()
")

# The polkit action names the launcher by its absolute installed path.
install(CODE "
  set(LUNVEX_POLICY_PATH \"\${CMAKE_INSTALL_PREFIX}/${VORLANE_INSTALL_DIR}/lunvex\")
  set(policy_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/polkit-1/actions\")
  message(STATUS \"Installing: \${policy_dir}/org.vorlane.lunvex.policy (for \${LUNVEX_POLICY_PATH})\")
  configure_file(\"${PROJECT_SOURCE_DIR}/launcher/org.vorlane.lunvex.policy.in\"
                 \"\${policy_dir}/org.vorlane.lunvex.policy\" @ONLY)
  file(CHMOD \"\${policy_dir}/org.vorlane.lunvex.policy\"
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
")

install(FILES ${PROJECT_SOURCE_DIR}/cmake/install/vorlane.desktop DESTINATION share/applications)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorlane)
set(CPACK_PACKAGE_VENDOR Vorlane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Vorlane maintainers <vorlane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Skinned application panel with a system monitor, and the Lunvex launcher")
set(CPACK_PACKAGE_DESCRIPTION
  "Vorlane is a skinned, borderless panel that hosts one application plug-in;\
 the package brings the demo system monitor and Lunvex, which starts the\
 suite's server program with administrator rights through pkexec.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
# The libraries' packages come from dpkg-shlibdeps; what is used without
# being linked is named here: the fonts the panel draws its text with, and
# pkexec for the launcher's elevation.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fontconfig, fonts-liberation2 | fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pkexec")
# The kit is private to the program folder: no shlibs file, no ldconfig.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
