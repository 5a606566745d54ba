# The page: index.html (cmake/web/shell.html, which loads the script once its tab holds the
# lock), drift-missions.js, .wasm and .data, the data
# files and the asset folders the game reads packed at /data. One frame callback a frame
# (no ASYNCIFY), WebGL 2, storage on IndexedDB (IDBFS) mounted by the shell.
set(DM_WEB_DATA ${CMAKE_BINARY_DIR}/web-data)
file(REMOVE_RECURSE ${DM_WEB_DATA})
file(MAKE_DIRECTORY ${DM_WEB_DATA})
file(GLOB dm_web_data_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
file(COPY ${dm_web_data_files} DESTINATION ${DM_WEB_DATA})
foreach(name IN LISTS DM_ASSET_DIRS)
  file(COPY ${CMAKE_SOURCE_DIR}/assets/${name} DESTINATION ${DM_WEB_DATA})
endforeach()
set_target_properties(drift-missions PROPERTIES SUFFIX ".js")
target_link_options(drift-missions PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=128MB -sSTACK_SIZE=1MB
  -sEXIT_RUNTIME=0 -sENVIRONMENT=web,node
  -sEXPORTED_RUNTIME_METHODS=FS,IDBFS,callMain -sINVOKE_RUN=0
  -lidbfs.js -lnodefs.js
  --preload-file ${DM_WEB_DATA}@/data)
