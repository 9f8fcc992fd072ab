# The hardening flags Debian builds its own packages with, as dpkg-buildflags
# reports them with every hardening feature on: _FORTIFY_SOURCE=2,
# -fstack-protector-strong, format checks, and -z relro -z now at link time.
# Position-independent executables are asked for explicitly, whatever the
# compiler's default.
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(FATAL_ERROR "PIVRA_HARDEN needs dpkg-buildflags (Debian package dpkg-dev)")
endif()

function(pivra_dpkg_buildflags name out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${DPKG_BUILDFLAGS} --get ${name}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE flags
    OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

pivra_dpkg_buildflags(CPPFLAGS _cppflags)
pivra_dpkg_buildflags(CFLAGS _cflags)
pivra_dpkg_buildflags(CXXFLAGS _cxxflags)
pivra_dpkg_buildflags(LDFLAGS _ldflags)
foreach(flag IN LISTS _cppflags)
  add_compile_options(${flag})
endforeach()
foreach(flag IN LISTS _cflags)
  add_compile_options($<$<COMPILE_LANGUAGE:C>:${flag}>)
endforeach()
foreach(flag IN LISTS _cxxflags)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:${flag}>)
endforeach()
add_link_options(${_ldflags})

include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

list(JOIN _cppflags " " _shown_cpp)
list(JOIN _cxxflags " " _shown_cxx)
list(JOIN _ldflags " " _shown_ld)
message(STATUS "Hardening (dpkg-buildflags): ${_shown_cpp} ${_shown_cxx} ${_shown_ld} -fPIE -pie")
