# Sanitizer builds: every program links sanitizer_defaults.c, which points
# the runtimes at the suppression files beside it (system graphics libraries
# only), for leak checking keeps the GL driver loaded so that its
# allocations can be named, and for thread checking has the software GL
# driver rasterise on the thread that draws.
if(NOT (MIRL_SANITIZE OR MIRL_TSAN))
  return()
endif()

set(dir ${CMAKE_CURRENT_LIST_DIR})
add_library(mirl_sanitizer_defaults OBJECT ${dir}/sanitizer_defaults.c)
target_compile_definitions(mirl_sanitizer_defaults PRIVATE
  MIRL_LSAN_SUPPRESSIONS="${dir}/lsan.supp"
  MIRL_TSAN_SUPPRESSIONS="${dir}/tsan.supp")
if(MIRL_SANITIZE)
  find_file(MIRL_DRI_DRIVER swrast_dri.so
    PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri /usr/lib64/dri /usr/lib/dri NO_DEFAULT_PATH)
  target_compile_definitions(mirl_sanitizer_defaults PRIVATE MIRL_KEEP_GRAPHICS_LOADED)
  if(MIRL_DRI_DRIVER)
    target_compile_definitions(mirl_sanitizer_defaults PRIVATE MIRL_DRI_DRIVER="${MIRL_DRI_DRIVER}")
  endif()
endif()
if(MIRL_TSAN)
  target_compile_definitions(mirl_sanitizer_defaults PRIVATE MIRL_GL_ON_DRAWING_THREAD)
endif()
# Programs only: libraries and plug-ins get the hooks from the program.
link_libraries("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:mirl_sanitizer_defaults>")
