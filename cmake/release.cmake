# What a release carries: the version resource of the Windows files, the install rules and the
# packages CPack makes from them. Included at the end of the top-level CMakeLists.
#
# Linux (GNUInstallDirs):
#   <libdir>/qxext/libQxExt.so, libQxMin.so   the plug-in folder: QxMin beside the plug-in
#   <libdir>/qxext/qxext                      the command-line host, beside the plug-in it loads
#   <bindir>/qxext -> ../<libdir>/qxext/qxext (the host finds the plug-in through the link)
#   <docdir>/README.md, CHANGELOG.md, licenses/
# Windows (the ZIP, cpack -G ZIP): QxExt.dll, QxMin.dll, qxext.exe, INSTALL.txt, README.md,
#   CHANGELOG.md and licenses/ side by side.
include(GNUInstallDirs)

if(PROJECT_VERSION_PATCH STREQUAL "")
  set(QX_VERSION_PATCH 0)
else()
  set(QX_VERSION_PATCH ${PROJECT_VERSION_PATCH})
endif()

# The VERSIONINFO resource, compiled by windres as CMake's RC language.
function(qx_version_resource target file_name file_type description)
  if(NOT WIN32)
    return()
  endif()
  set(QX_RC_FILE_NAME ${file_name})
  set(QX_RC_FILE_TYPE ${file_type})
  set(QX_RC_DESCRIPTION ${description})
  set(QX_RC_INTERNAL_NAME ${target})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/version.rc.in
                 ${PROJECT_BINARY_DIR}/version/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/version/${target}.rc)
endfunction()

qx_version_resource(QxExt QxExt.dll VFT_DLL "QxExt structure-import plug-in")
qx_version_resource(qxext qxext.exe VFT_APP "QxExt command-line host")
if(TARGET QxMin)
  qx_version_resource(QxMin QxMin.dll VFT_DLL "QxMin bond-order perception for QxExt")
endif()

# The notices of the libraries built into the installed files, from the Debian packages that
# provide them. The Windows files link the GCC runtime (libstdc++, libgcc) and the mingw-w64
# start-up code statically; on Linux the C++ runtime is the system's own and is not bundled.
set(QX_NOTICES)
if(WIN32 AND MINGW)
  list(APPEND QX_NOTICES
    "gcc-runtime.txt=/usr/share/doc/gcc-mingw-w64-base/copyright"
    "mingw-w64-runtime.txt=/usr/share/doc/mingw-w64-i686-dev/copyright")
endif()
# zlib, when the command-line host links it (statically on Windows, where it is bundled).
if(QX_HAVE_ZLIB)
  if(WIN32)
    list(APPEND QX_NOTICES "zlib.txt=/usr/share/doc/libz-mingw-w64-dev/copyright")
  else()
    list(APPEND QX_NOTICES "zlib.txt=/usr/share/doc/zlib1g/copyright")
  endif()
endif()

if(WIN32)
  set(QX_PLUGIN_DESTINATION .)
  set(QX_CLI_DESTINATION .)
  set(QX_DOC_DESTINATION .)
else()
  set(QX_PLUGIN_DESTINATION ${CMAKE_INSTALL_LIBDIR}/qxext)
  set(QX_CLI_DESTINATION ${CMAKE_INSTALL_LIBDIR}/qxext)
  set(QX_DOC_DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# The built files themselves (on Windows without their import libraries).
install(FILES $<TARGET_FILE:QxExt> DESTINATION ${QX_PLUGIN_DESTINATION})
if(TARGET QxMin)
  install(FILES $<TARGET_FILE:QxMin> DESTINATION ${QX_PLUGIN_DESTINATION})
endif()
install(PROGRAMS $<TARGET_FILE:qxext> DESTINATION ${QX_CLI_DESTINATION})
if(NOT WIN32)
  # The host looks for the plug-in next to its own resolved path, so a link in bindir works.
  file(RELATIVE_PATH QX_CLI_LINK_TARGET /${CMAKE_INSTALL_BINDIR} /${QX_CLI_DESTINATION}/qxext)
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/qxext\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(REMOVE \"\${link}\")
    file(CREATE_LINK \"${QX_CLI_LINK_TARGET}\" \"\${link}\" SYMBOLIC)
    message(STATUS \"Installing: \${link} -> ${QX_CLI_LINK_TARGET}\")")
endif()

install(FILES README.md CHANGELOG.md DESTINATION ${QX_DOC_DESTINATION})
if(WIN32)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/INSTALL.txt ${PROJECT_BINARY_DIR}/INSTALL.txt @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/INSTALL.txt DESTINATION .)
endif()
foreach(notice IN LISTS QX_NOTICES)
  string(REPLACE "=" ";" notice "${notice}")
  list(GET notice 0 name)
  list(GET notice 1 source)
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "The licence notice ${source} of a bundled library is missing; install its Debian package (scripts/setup.sh)")
  endif()
  install(FILES ${source} DESTINATION ${QX_DOC_DESTINATION}/licenses RENAME ${name})
endforeach()

set(CPACK_PACKAGE_NAME QxExt)
set(CPACK_PACKAGE_VENDOR QxExt)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Structure-import plug-in: chemistry files as the host's native input text, mol2 or SDF")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME QxExt-${PROJECT_VERSION}-win32)
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_PACKAGE_FILE_NAME QxExt-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
