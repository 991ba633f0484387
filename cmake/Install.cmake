# Where the programs' own files live, in the build tree and once installed. The programs find
# them as share/phonaria beside their bin/ folder (app/util/installed_files.h); the build tree gets
# the same layout as links to the source folders, so a program run from build/<flavour>/app
# works without knowing where the sources are. Whole folders are installed, so a page that adds
# pictures or scripts under web/ or res/ needs no change here.
include(GNUInstallDirs)

set(PHONARIA_DATA_FOLDERS web res sim/images)
foreach(folder IN LISTS PHONARIA_DATA_FOLDERS)
  set(link "${PROJECT_BINARY_DIR}/share/phonaria/${folder}")
  get_filename_component(parent "${link}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${link}" SYMBOLIC)
endforeach()

install(TARGETS phonaria phonaria-tool phonesim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY web res DESTINATION ${CMAKE_INSTALL_DATADIR}/phonaria)
install(DIRECTORY sim/images DESTINATION ${CMAKE_INSTALL_DATADIR}/phonaria/sim)

# The desktop's menu entry, icons, AppStream metainfo and the manual pages.
install(FILES dist/org.phonaria.Phonaria.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES dist/org.phonaria.Phonaria.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES dist/icons/phonaria.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME org.phonaria.Phonaria.svg)
foreach(size 16 32 48 64 128 256)
  install(FILES dist/icons/phonaria-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME org.phonaria.Phonaria.png)
endforeach()
install(FILES dist/man/phonaria.1 dist/man/phonaria-tool.1 dist/man/phonesim.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
