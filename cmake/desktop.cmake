# The game as a desktop application: the data folder beside the build's executable, the
# installed layout (relocatable: the game finds its data from its own folder), the man page
# and the Debian package.
#
# Installed layout under any prefix:
#   bin/drift-missions
#   share/drift-missions/        the *.toml data files, sprites/, fonts/ (every folder of
#                                assets/ but icons/)
#   share/applications/drift-missions.desktop, share/metainfo/<id>.metainfo.xml
#   share/icons/hicolor/<size>/apps/drift-missions.{png,svg}
#   share/man/man6/drift-missions.6.gz, share/doc/drift-missions/

set(DM_APP_ID "org.driftmissions.DriftMissions")
set(DM_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/drift-missions)

# Folders of assets/ that the game reads at run time.
file(GLOB DM_ASSET_ENTRIES LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
set(DM_ASSET_DIRS)
foreach(entry IN LISTS DM_ASSET_ENTRIES)
  get_filename_component(name ${entry} NAME)
  if(IS_DIRECTORY ${entry} AND NOT name STREQUAL "icons")
    list(APPEND DM_ASSET_DIRS ${name})
  endif()
endforeach()

# The build tree's data folder, BUILD/data, beside the executable: links to the source
# files, so an edited data file takes effect at the next run without a build. A file added
# to data/ or a folder added to assets/ re-runs the configuration (CONFIGURE_DEPENDS).
file(GLOB DM_DATA_ENTRIES LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
set(DM_BUILD_DATA ${CMAKE_BINARY_DIR}/data)
if(CMAKE_BINARY_DIR STREQUAL CMAKE_SOURCE_DIR)
  message(FATAL_ERROR "Build in a folder of its own (cmake -B build): the build's data folder would replace data/")
endif()
file(REMOVE_RECURSE ${DM_BUILD_DATA})
file(MAKE_DIRECTORY ${DM_BUILD_DATA})
foreach(entry IN LISTS DM_DATA_ENTRIES)
  get_filename_component(name ${entry} NAME)
  file(CREATE_LINK ${entry} ${DM_BUILD_DATA}/${name} SYMBOLIC)
endforeach()
foreach(name IN LISTS DM_ASSET_DIRS)
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/assets/${name} ${DM_BUILD_DATA}/${name} SYMBOLIC)
endforeach()

# The man page, written by the program from the same option table as --help.
add_executable(drift-missions-man ${CMAKE_SOURCE_DIR}/tools/man_page.cpp)
target_compile_options(drift-missions-man PRIVATE ${DM_WARNINGS})
target_link_libraries(drift-missions-man PRIVATE dm_app)
set(DM_MAN_PAGE ${CMAKE_BINARY_DIR}/drift-missions.6)
add_custom_command(OUTPUT ${DM_MAN_PAGE}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:drift-missions-man> ${DM_MAN_PAGE}
  DEPENDS drift-missions-man
  COMMENT "Writing the man page drift-missions.6")
# Installed compressed, as Debian's policy asks (-n: no name or time stamp, so the package
# is reproducible).
add_custom_command(OUTPUT ${DM_MAN_PAGE}.gz
  COMMAND gzip -9n -c ${DM_MAN_PAGE} > ${DM_MAN_PAGE}.gz
  DEPENDS ${DM_MAN_PAGE}
  VERBATIM)
add_custom_target(man_page ALL DEPENDS ${DM_MAN_PAGE} ${DM_MAN_PAGE}.gz)

install(TARGETS drift-missions RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY data/ DESTINATION ${DM_SHARE_DIR})
foreach(name IN LISTS DM_ASSET_DIRS)
  install(DIRECTORY assets/${name}/ DESTINATION ${DM_SHARE_DIR}/${name})
endforeach()

# Desktop integration: the launcher entry, the software-centre entry and the icon at the
# sizes icon themes look for.
install(FILES assets/drift-missions.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/${DM_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES assets/icons/drift-missions.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256 512)
  install(FILES assets/icons/hicolor/${size}x${size}/apps/drift-missions.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${DM_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES LICENSE THIRD-PARTY-NOTICES.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/drift-missions)
# Debian looks for the terms in share/doc/PACKAGE/copyright.
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/drift-missions)

# cpack -G DEB (run in the build folder) builds drift-missions_VERSION_ARCH.deb.
set(CPACK_PACKAGE_NAME drift-missions)
set(CPACK_PACKAGE_VENDOR "Drift Missions developers")
set(CPACK_PACKAGE_CONTACT "Drift Missions developers <drift-missions@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D driving game: drift, jump and race timed checkpoint missions")
set(CPACK_PACKAGE_DESCRIPTION
  "Pick a vehicle in the garage, drive an open map, enter the fire, power and sphere mission zones and race their timed checkpoint courses. Sideways slides score drift points; completed missions pay coins.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Mesa's drivers draw the window on machines without a vendor driver.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
# Only the game: the tests and benchmarks install nothing.
set(CPACK_STRIP_FILES ON)
include(CPack)
