# The game as a desktop application: the data folder beside the build's executable, the
# installed layout (relocatable: the game finds its data from its own folder) and the man
# page. scripts/deb packs the installed files into the Debian package.
#
# Installed layout under any prefix (Debian's for games; DM_SHARE_DIR is set in
# CMakeLists.txt, as the program is told where its data installs):
#   games/drift-missions
#   share/games/drift-missions/  the *.toml data files, sprites/, fonts/, models/,
#                                controllers/ (every folder of assets/ but icons/)
#   share/applications/drift-missions.desktop, share/metainfo/<id>.metainfo.xml
#   share/icons/hicolor/<size>/apps/drift-missions.{png,svg}
#   share/man/man6/drift-missions.6.gz
#   share/doc/drift-missions/    copyright (every licence text), changelog.gz,
#                                THIRD-PARTY-NOTICES.md

set(DM_APP_ID "org.driftmissions.DriftMissions")

# The release this source is: the first entry of packaging/changelog (Debian's format),
# whose version must be the project's. Its date dates the man page, so the page, like the
# package, is the same for the same source.
set(DM_CHANGELOG ${CMAKE_SOURCE_DIR}/packaging/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DM_CHANGELOG})
file(STRINGS ${DM_CHANGELOG} dm_changelog_head LIMIT_COUNT 1)
file(STRINGS ${DM_CHANGELOG} dm_changelog_trailers REGEX "^ -- ")
list(GET dm_changelog_trailers 0 dm_changelog_trailer)
if(NOT dm_changelog_head MATCHES "^drift-missions \\(([^)]+)\\)")
  message(FATAL_ERROR "packaging/changelog: the first line names no version: ${dm_changelog_head}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog: the latest entry is ${CMAKE_MATCH_1}, the project ${PROJECT_VERSION}")
endif()
if(NOT dm_changelog_trailer MATCHES ">  [A-Z][a-z][a-z], ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "packaging/changelog: no RFC 5322 date in: ${dm_changelog_trailer}")
endif()
set(dm_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND dm_months ${CMAKE_MATCH_2} dm_month)
if(dm_month LESS 0)
  message(FATAL_ERROR "packaging/changelog: unknown month in: ${dm_changelog_trailer}")
endif()
math(EXPR dm_month "${dm_month} + 1")
if(dm_month LESS 10)
  set(dm_month "0${dm_month}")
endif()
set(DM_RELEASE_DATE "${CMAKE_MATCH_3}-${dm_month}-${CMAKE_MATCH_1}")
target_compile_definitions(dm_app PRIVATE DM_RELEASE_DATE="${DM_RELEASE_DATE}")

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

install(TARGETS drift-missions RUNTIME DESTINATION ${DM_INSTALL_GAMESDIR})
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

# Documents: Debian looks for the terms in share/doc/PACKAGE/copyright, which carries every
# licence text (the code's, the font's, the controller database's), and for the release
# notes of a package of its own making in changelog.gz.
set(DM_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/drift-missions)
set(DM_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${DM_CHANGELOG_GZ}
  COMMAND gzip -9n -c ${DM_CHANGELOG} > ${DM_CHANGELOG_GZ}
  DEPENDS ${DM_CHANGELOG}
  VERBATIM)
add_custom_target(changelog ALL DEPENDS ${DM_CHANGELOG_GZ})
install(FILES packaging/copyright THIRD-PARTY-NOTICES.md ${DM_CHANGELOG_GZ} DESTINATION ${DM_DOC_DIR})
