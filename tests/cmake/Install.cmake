# cmake --install of the build into a fresh prefix: the programs, the theme
# files, the help manual with every page and picture its pages link to, a
# desktop entry whose icon is installed in the icon theme, the AppStream
# metainfo and the man pages.
#   cmake -DBUILD=<build folder> -DWORK=<scratch folder> -P Install.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

foreach(file
    bin/velmora bin/velmora-convert bin/velmora-probe
    share/applications/velmora.desktop
    share/icons/hicolor/48x48/apps/velmora.png
    share/icons/hicolor/128x128/apps/velmora.png
    share/icons/hicolor/256x256/apps/velmora.png
    share/metainfo/org.example.velmora.Velmora.metainfo.xml
    share/man/man1/velmora.1.gz share/man/man1/velmora-join.1.gz
    share/man/man1/velmora-convert.1.gz share/man/man1/velmora-probe.1.gz
    share/man/man1/velmora-lock.1.gz)
  if(NOT EXISTS ${WORK}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

file(GLOB skins ${WORK}/share/velmora/skins/*.sui)
list(LENGTH skins count)
if(NOT count EQUAL 13)
  message(FATAL_ERROR "${count} theme files installed, 13 expected")
endif()

# The help manual: its index page, and every local link and picture of its
# pages resolves in the installed folder.
set(help ${WORK}/share/velmora/help)
if(NOT EXISTS ${help}/index.html)
  message(FATAL_ERROR "not installed: share/velmora/help/index.html")
endif()
file(GLOB pages ${help}/*.html)
foreach(page IN LISTS pages)
  file(READ ${page} text)
  string(REGEX MATCHALL "(href|src)=\"[^\"#:]+\"" links "${text}")
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^(href|src)=\"([^\"]+)\"$" "\\2" target "${link}")
    if(NOT EXISTS ${help}/${target})
      message(FATAL_ERROR "${page} links to ${target}, which is not installed")
    endif()
  endforeach()
endforeach()

file(STRINGS ${WORK}/share/applications/velmora.desktop entry)
foreach(line "Type=Application" "Exec=velmora %F" "Icon=velmora" "Name=Velmora")
  if(NOT line IN_LIST entry)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()
find_program(validate desktop-file-validate)
if(validate)
  execute_process(COMMAND ${validate} ${WORK}/share/applications/velmora.desktop
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "desktop-file-validate:\n${output}")
  endif()
endif()
