# What the desktop and the package manager need beyond the programs, and the
# Debian package of the whole installation:
#   cpack -G DEB                       (in the build folder)
#   cmake --build build --target package
# makes velmora_<version>_<arch>.deb with the programs, the theme files, the
# desktop entry, the icons, the AppStream metainfo and the man pages.
include(GNUInstallDirs)

# The version the program reports is the package's.
file(STRINGS ${PROJECT_SOURCE_DIR}/app/ProgramInfo.h version_line
  REGEX "kProgramVersion = \"[^\"]+\"")
string(REGEX REPLACE ".*\"([^\"]+)\".*" "\\1" VELMORA_VERSION "${version_line}")

# The AppStream metainfo, beside the desktop entry it launches.
install(FILES ${PROJECT_SOURCE_DIR}/tools/org.example.velmora.Velmora.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The man pages and the package's change log, compressed as Debian keeps
# them (-n: no time stamp, so the package is the same for the same sources).
set(compressed_files "")
function(velmora_compress source compressed)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/package
    COMMAND gzip -9 -n -c ${source} > ${compressed}
    DEPENDS ${source}
    COMMENT "Compressing ${source}")
  set(compressed_files ${compressed_files} ${compressed} PARENT_SCOPE)
endfunction()
set(man_pages "")
foreach(program velmora velmora-join velmora-convert velmora-probe velmora-lock)
  velmora_compress(${PROJECT_SOURCE_DIR}/docs/man/${program}.1
                   ${PROJECT_BINARY_DIR}/package/${program}.1.gz)
  list(APPEND man_pages ${PROJECT_BINARY_DIR}/package/${program}.1.gz)
endforeach()
velmora_compress(${PROJECT_SOURCE_DIR}/docs/changelog ${PROJECT_BINARY_DIR}/package/changelog.gz)
add_custom_target(velmora_compressed_docs ALL DEPENDS ${compressed_files})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Debian's place for the copyright of a package's files and its change log.
install(FILES ${PROJECT_SOURCE_DIR}/docs/copyright ${PROJECT_BINARY_DIR}/package/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmora)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${VELMORA_VERSION})
set(CPACK_PACKAGE_VENDOR "The Velmora developers")
set(CPACK_PACKAGE_CONTACT "The Velmora developers <support@velmora.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "join several video or audio files into one file")
set(CPACK_PACKAGE_DESCRIPTION
  "Velmora joins video and audio files of mixed formats into one output file, in a
format picked from a list of output presets, with progress per source and for
the join, pause, resume and stop. It also shows a file's technical details.
Its interface is Chinese.
.
The package holds the window program velmora and the command-line programs
velmora-join (the same merge without a display), velmora-convert,
velmora-probe and velmora-lock.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://velmora.example.org/")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the programs link (the C and C++ runtimes, Qt 6 Widgets,
# Gui, Network and Core, libcurl) are found by dpkg-shlibdeps with the
# versions they need; the FFmpeg 5.1 libraries are loaded at run time by
# name and the CJK font is read by Qt, so neither can be found that way and
# both are listed here. The codec library with the additional encoders comes
# first: the AMR preset needs it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libavcodec-extra59 | libavcodec59, libavformat59, libavfilter8, libavutil57, libswscale6, libswresample4, libavdevice59, fonts-wqy-microhei")
include(CPack)
