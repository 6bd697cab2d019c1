# Run by cpack once the .deb is made: makes the package of its debug information beside
# it, as Debian's tools do for every package of programs. xlt-dbgsym_VERSION_ARCH.ddeb
# holds the debug information of each program, taken from the build tree's unstripped
# copy, as usr/lib/debug/.build-id/NN/REST.debug, where gdb finds it by the program's
# build ID (the .deb's programs are stripped, and keep their build IDs). A build without
# debug information (Release) has none to give, and gets no such package.
# (CPack's own CPACK_DEBIAN_DEBUGINFO_PACKAGE writes the temporary directory's paths into
# md5sums and leaves the copyright file out, which lintian counts as errors.)

list(FILTER CPACK_PACKAGE_FILES INCLUDE REGEX "\\.deb$")
if(NOT CPACK_PACKAGE_FILES)
  return()
endif()
find_program(XLT_DPKG_DEB dpkg-deb)
if(NOT XLT_DPKG_DEB)
  message(WARNING "dpkg-deb is missing: no package of the debug information is made")
  return()
endif()
find_program(XLT_OBJCOPY objcopy REQUIRED)
find_program(XLT_READELF readelf REQUIRED)
list(GET CPACK_PACKAGE_FILES 0 deb)
foreach(field Package Version Architecture Maintainer)
  execute_process(COMMAND ${XLT_DPKG_DEB} -f ${deb} ${field}
                  OUTPUT_VARIABLE ${field} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(out ${CPACK_PACKAGE_DIRECTORY})
set(root ${CPACK_TOPLEVEL_DIRECTORY}/dbgsym)
file(REMOVE_RECURSE ${root})

set(programs "")
foreach(program IN LISTS CPACK_XLT_PROGRAMS)
  execute_process(COMMAND ${XLT_READELF} -S -W ${program}
                  OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)
  if(sections MATCHES " \\.debug_info ")
    list(APPEND programs ${program})
  endif()
endforeach()
if(NOT programs)
  message(STATUS "- no package of debug information: the programs are built without it")
  return()
endif()

set(ids "")
foreach(program IN LISTS programs)
  execute_process(COMMAND ${XLT_READELF} -n ${program}
                  OUTPUT_VARIABLE notes COMMAND_ERROR_IS_FATAL ANY)
  if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
    message(FATAL_ERROR "${program} has no build ID, by which its debug information is found")
  endif()
  list(APPEND ids ${CMAKE_MATCH_1}${CMAKE_MATCH_2})
  set(debug usr/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug)
  get_filename_component(dir ${root}/${debug} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  execute_process(COMMAND ${XLT_OBJCOPY} --only-keep-debug --compress-debug-sections
                          ${program} ${root}/${debug} COMMAND_ERROR_IS_FATAL ANY)
  file(CHMOD ${root}/${debug} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
# The copyright file and the changelog are those of the package described.
file(MAKE_DIRECTORY ${root}/usr/share/doc)
file(CREATE_LINK ${Package} ${root}/usr/share/doc/${Package}-dbgsym SYMBOLIC)

file(GLOB_RECURSE files RELATIVE ${root} ${root}/usr/*)
set(md5sums "")
set(bytes 0)
foreach(file IN LISTS files)
  if(NOT IS_SYMLINK ${root}/${file})
    file(MD5 ${root}/${file} sum)
    string(APPEND md5sums "${sum}  ${file}\n")
    file(SIZE ${root}/${file} size)
    math(EXPR bytes "${bytes} + ${size}")
  endif()
endforeach()
math(EXPR kib "(${bytes} + 1023) / 1024")
list(JOIN ids " " ids)
file(MAKE_DIRECTORY ${root}/DEBIAN)
file(WRITE ${root}/DEBIAN/md5sums "${md5sums}")
file(WRITE ${root}/DEBIAN/control "Package: ${Package}-dbgsym
Source: ${Package}
Version: ${Version}
Auto-Built-Package: debug-symbols
Architecture: ${Architecture}
Maintainer: ${Maintainer}
Installed-Size: ${kib}
Depends: ${Package} (= ${Version})
Section: debug
Priority: optional
Description: debug symbols for ${Package}
Build-Ids: ${ids}
")
string(REGEX REPLACE "^[0-9]+:" "" plain_version "${Version}")
set(ddeb ${out}/${Package}-dbgsym_${plain_version}_${Architecture}.ddeb)
execute_process(COMMAND ${XLT_DPKG_DEB} --root-owner-group --build ${root} ${ddeb}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${root})
message(STATUS "- package: ${ddeb} generated.")
