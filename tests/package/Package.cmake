# The Debian package made by CPack from the build: its control fields (the
# FFmpeg 5.1 libraries, Qt 6, libcurl and the CJK font among its
# dependencies) and its files (the programs, theme files, desktop entry,
# icons, metainfo, man pages and copyright, all below /usr).
#   cmake -DCPACK=<cpack> -DBUILD=<build folder> -DWORK=<scratch folder> -P Package.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CPACK} -G DEB -B ${WORK} --config ${BUILD}/CPackConfig.cmake
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${output}")
endif()
file(GLOB packages ${WORK}/velmora_*.deb)
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "${count} packages made, 1 expected:\n${output}")
endif()

function(control_field name out)
  execute_process(COMMAND dpkg-deb -f ${packages} ${name}
    OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR value STREQUAL "")
    message(FATAL_ERROR "the package has no ${name} field")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

control_field(Package package)
control_field(Version version)
control_field(Section section)
control_field(Maintainer maintainer)
control_field(Description description)
if(NOT package STREQUAL "velmora" OR NOT version STREQUAL "3.00" OR NOT section STREQUAL "video")
  message(FATAL_ERROR "Package ${package}, Version ${version}, Section ${section}")
endif()

# Each dependency as one of the comma-separated entries, without version.
control_field(Depends depends)
string(REGEX REPLACE " *\\([^)]*\\)" "" depends "${depends}")
string(REGEX REPLACE " *, *" ";" depends "${depends}")
foreach(needed
    "libavcodec-extra59 | libavcodec59" libavformat59 libavfilter8 libavutil57 libswscale6
    libswresample4 libavdevice59 libqt6widgets6 libqt6network6 libqt6gui6 libqt6core6 libcurl4
    fonts-wqy-microhei libc6 libstdc++6)
  if(NOT needed IN_LIST depends)
    message(FATAL_ERROR "Depends lacks ${needed}: ${depends}")
  endif()
endforeach()

execute_process(COMMAND dpkg-deb -c ${packages} OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -c failed")
endif()
# "-rwxr-xr-x root/root 1234 2024-01-01 00:00 ./usr/bin/velmora" -> the path.
string(REGEX REPLACE "[^\n]* \\./" "" listing "${listing}")
string(REPLACE "\n" ";" files "${listing}")
list(FILTER files EXCLUDE REGEX "/$|^$")
foreach(path IN LISTS files)
  if(NOT path MATCHES "^usr/")
    message(FATAL_ERROR "${path} is outside /usr")
  endif()
endforeach()
foreach(file
    usr/bin/velmora usr/bin/velmora-join usr/bin/velmora-convert usr/bin/velmora-probe
    usr/bin/velmora-lock
    usr/share/applications/velmora.desktop
    usr/share/metainfo/org.example.velmora.Velmora.metainfo.xml
    usr/share/icons/hicolor/48x48/apps/velmora.png
    usr/share/icons/hicolor/128x128/apps/velmora.png
    usr/share/icons/hicolor/256x256/apps/velmora.png
    usr/share/man/man1/velmora.1.gz usr/share/man/man1/velmora-join.1.gz
    usr/share/man/man1/velmora-convert.1.gz usr/share/man/man1/velmora-probe.1.gz
    usr/share/man/man1/velmora-lock.1.gz
    usr/share/doc/velmora/copyright usr/share/doc/velmora/changelog.gz)
  if(NOT file IN_LIST files)
    message(FATAL_ERROR "the package lacks ${file}:\n${listing}")
  endif()
endforeach()
list(FILTER files INCLUDE REGEX "^usr/share/velmora/skins/[^/]+\\.sui$")
list(LENGTH files skins)
if(NOT skins EQUAL 13)
  message(FATAL_ERROR "${skins} theme files in the package, 13 expected")
endif()
message(STATUS "ok: ${packages}")
