# Run by cmake --install: writes the desktop file for this installation's
# prefix and installs it. KOBI_APP_ID, KOBI_DESKTOP_TEMPLATE,
# KOBI_DESKTOP_STAGING, KOBI_INSTALL_BINDIR and KOBI_INSTALL_DATADIR come
# from desktop.cmake.

foreach(dir BINDIR DATADIR)
  if(IS_ABSOLUTE "${KOBI_INSTALL_${dir}}")
    set(${dir} "${KOBI_INSTALL_${dir}}")
  else()
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${KOBI_INSTALL_${dir}}")
  endif()
endforeach()
set(launcher "${BINDIR}/kobi")

# Exec is a command line: a path with anything but plain characters goes in
# double quotes, with " ` $ and \ escaped. Both keys are string values, in
# which a backslash is written twice.
if(launcher MATCHES "^[A-Za-z0-9/._+,:@%=-]+$")
  set(KOBI_DESKTOP_EXEC "${launcher}")
else()
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" quoted "${launcher}")
  set(KOBI_DESKTOP_EXEC "\"${quoted}\"")
endif()
string(REPLACE "\\" "\\\\" KOBI_DESKTOP_EXEC "${KOBI_DESKTOP_EXEC}")
string(REPLACE "\\" "\\\\" KOBI_DESKTOP_TRYEXEC "${launcher}")

# Staged per prefix, so that installations into several prefixes at once
# do not share the file.
string(MD5 prefix_tag "${CMAKE_INSTALL_PREFIX}")
set(staged "${KOBI_DESKTOP_STAGING}/${prefix_tag}/${KOBI_APP_ID}.desktop")
configure_file("${KOBI_DESKTOP_TEMPLATE}" "${staged}" @ONLY)
file(INSTALL DESTINATION "${DATADIR}/applications" TYPE FILE FILES "${staged}")
