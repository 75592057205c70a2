# Debian package (cpack -G DEB in the build folder, or scripts/build-deb.sh).
# The programs find the database, Glyphon64 and Glyphon64.conf beside their
# own file, so they all go to one folder, /opt/scandor; Data/ and the
# database are made by postinst, never shipped, so that no upgrade or removal
# can replace or delete them.
set(SCANDOR_PREFIX opt/scandor)
foreach(program ScandorRun ScandorRender ScandorConfig Glyphon64 ScandorSetup)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${SCANDOR_PREFIX})
  endif()
endforeach()
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/ocr/Glyphon64.conf.example DESTINATION ${SCANDOR_PREFIX})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/scripts/scandor-run.service DESTINATION lib/systemd/system)
# The status for node_exporter's textfile collector: a timer and its service,
# installed but not enabled (postinst leaves them alone), and the command
# they run, beside ScandorRun, which it finds beside its own file.
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/scripts/scandor-status.service
              ${CMAKE_CURRENT_SOURCE_DIR}/scripts/scandor-status.timer
        DESTINATION lib/systemd/system)
install(PROGRAMS ${CMAKE_CURRENT_SOURCE_DIR}/scripts/scandor-status-textfile
        DESTINATION ${SCANDOR_PREFIX})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/README.md DESTINATION usr/share/doc/scandor)
# Debian's copyright file: the project's statement and, since ScandorRun
# holds MuPDF's static library, MuPDF's statement as its Debian package has
# it (read at configure time from the machine that links it).
set(scandor_copyright ${CMAKE_BINARY_DIR}/copyright)
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/copyright scandor_copyright_text)
set(mupdf_copyright /usr/share/doc/libmupdf-dev/copyright)
if(EXISTS ${mupdf_copyright})
  file(READ ${mupdf_copyright} mupdf_copyright_text)
  string(APPEND scandor_copyright_text
         "\n---------- MuPDF, statically linked into ScandorRun ----------\n\n"
         "${mupdf_copyright_text}")
endif()
file(WRITE ${scandor_copyright} "${scandor_copyright_text}")
install(FILES ${scandor_copyright} DESTINATION usr/share/doc/scandor)
# The manual pages: the roff beside the code with the project's version put
# in, gzipped without name and time (as Debian wants, and the same bytes at
# every build).
foreach(page ScandorRun.8 ScandorSetup.8 ScandorConfig.1 Glyphon64.1)
  string(REGEX MATCH "[0-9]$" section ${page})
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/docs/man/${page} ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
                     COMMAND gzip -9nkf ${page}
                     DEPENDS ${CMAKE_BINARY_DIR}/man/${page}
                     WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/man VERBATIM)
  list(APPEND man_pages ${CMAKE_BINARY_DIR}/man/${page}.gz)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page}.gz DESTINATION usr/share/man/man${section})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME scandor)
set(CPACK_PACKAGE_VENDOR Scandor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Scandor maintainers <root@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Unattended OCR service for PDF files")
set(CPACK_PACKAGE_DESCRIPTION
    "ScandorRun watches source folders, backs every PDF up and has Glyphon64 write a searchable PDF; ScandorConfig edits the tasks.")
# The paths above are relative so that `cmake --install` honours a prefix;
# the package itself is rooted at /.
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the linker cannot see: the Qt SQL drivers are plugins (SQLite, and
# PostgreSQL for a database shared by several machines), the language and
# orientation data, the text-layer font (in libtesseract5) and the PDF/A
# colour profile are files; adduser makes the service user; the window
# needs a Qt platform plugin; acl gives the share folders the README's
# default ACL (setfacl).
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "adduser, acl, libqt6sql6-sqlite, libqt6sql6-psql, qt6-qpa-plugins, tesseract-ocr-deu, tesseract-ocr-eng, tesseract-ocr-osd, icc-profiles-free")
# Qt's own German texts for the configuration tool's dialogs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/postinst
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/prerm
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
