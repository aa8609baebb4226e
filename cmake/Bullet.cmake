# Bullet for the native build: the static libraries scripts/bullet-deps.sh builds from Debian's
# own source of the packaged version (the game calls into them directly, not through a shared
# library's PLT). Without them, Debian's shared package, with a warning: the same results,
# slower play.
set(QR_BULLET_PREFIX "${CMAKE_SOURCE_DIR}/build/bullet/prefix" CACHE PATH
  "Bullet built by scripts/bullet-deps.sh (empty: Debian's shared package)")
set(QR_BULLET_LIBS BulletDynamics BulletCollision LinearMath)
set(QR_BULLET_STATIC FALSE)
if(QR_BULLET_PREFIX)
  set(QR_BULLET_STATIC TRUE)
  foreach(lib ${QR_BULLET_LIBS})
    if(NOT EXISTS "${QR_BULLET_PREFIX}/lib/lib${lib}.a")
      set(QR_BULLET_STATIC FALSE)
    endif()
  endforeach()
endif()

if(QR_BULLET_STATIC)
  message(STATUS "Bullet: static, from ${QR_BULLET_PREFIX}")
  add_library(qr_bullet INTERFACE)
  target_include_directories(qr_bullet SYSTEM INTERFACE "${QR_BULLET_PREFIX}/include/bullet")
  foreach(lib ${QR_BULLET_LIBS})
    target_link_libraries(qr_bullet INTERFACE "${QR_BULLET_PREFIX}/lib/lib${lib}.a")
  endforeach()
  add_library(qr::bullet ALIAS qr_bullet)
else()
  if(QR_BULLET_PREFIX)
    message(WARNING "Bullet: no libraries in ${QR_BULLET_PREFIX}, so this build links Debian's shared "
      "Bullet (same results, slower play). Run scripts/bullet-deps.sh and configure again, or "
      "pass -DQR_BULLET_PREFIX= to take the shared package on purpose.")
  endif()
  pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET GLOBAL bullet)
  add_library(qr::bullet ALIAS PkgConfig::BULLET)
endif()
