# The game as a packager ships it: installed into a DESTDIR, the installed
# menu entry, metadata and manual page checked by the desktop's own tools,
# and the Debian package built and checked by lintian. Not for sanitizer
# builds, which no one packages.
if(NOT VISAMESTARI_SANITIZE)
  set(_vm_dest "${CMAKE_CURRENT_BINARY_DIR}/package-root")
  set(_vm_id ${VISAMESTARI_APP_ID})
  add_test(NAME package.install
           COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/package.sh install ${CMAKE_BINARY_DIR} ${_vm_dest}
                   ${_vm_id} ${PROJECT_VERSION})
  set_tests_properties(package.install PROPERTIES FIXTURES_SETUP package_installed LABELS package
                                                  TIMEOUT 120)
  add_test(NAME package.desktop_entry
           COMMAND desktop-file-validate ${_vm_dest}/usr/share/applications/${_vm_id}.desktop)
  add_test(NAME package.metainfo
           COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/package.sh metainfo
                   ${_vm_dest}/usr/share/metainfo/${_vm_id}.metainfo.xml ${VISAMESTARI_HOMEPAGE}
                   ${VISAMESTARI_BUGTRACKER_URL} ${VISAMESTARI_SOURCE_URL})
  add_test(NAME package.metainfo_languages
           COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/metainfo_languages.py
                   ${_vm_dest}/usr/share/metainfo/${_vm_id}.metainfo.xml)
  # Both manual pages pass mandoc's lint and render with no warning of groff;
  # the Finnish one is the page that man -L fi finds in the installed tree.
  set(_vm_man_check [=[mandoc -T lint "$1" && w=$(man --warnings -l "$1" 2>&1 >/dev/null) && [ -z "$w" ] || { echo "$w"; exit 1; }]=])
  add_test(NAME package.man_page
           COMMAND sh -c "${_vm_man_check}" sh ${_vm_dest}/usr/share/man/man6/visamestari.6.gz)
  add_test(NAME package.man_page_fi
           COMMAND sh -c "${_vm_man_check} && MANPATH=\"$2\" man -L fi -w 6 visamestari | grep -q /fi/man6/ && MANPATH=\"$2\" man -L fi 6 visamestari | grep -q VALITSIMET"
                   sh ${_vm_dest}/usr/share/man/fi/man6/visamestari.6.gz ${_vm_dest}/usr/share/man)
  add_test(NAME package.options_documented
           COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/package.sh options ${_vm_dest})
  set_tests_properties(package.desktop_entry package.metainfo package.metainfo_languages
                       package.man_page package.man_page_fi package.options_documented PROPERTIES
                       FIXTURES_REQUIRED package_installed LABELS package TIMEOUT 60)
  add_test(NAME package.deb
           COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/package.sh deb ${CMAKE_BINARY_DIR}
                   ${CMAKE_CURRENT_BINARY_DIR}/deb)
  set_tests_properties(package.deb PROPERTIES LABELS package TIMEOUT 300)

  add_executable(menu_entry_itests ${CMAKE_CURRENT_LIST_DIR}/menu_entry_itest.cpp)
  target_link_libraries(menu_entry_itests PRIVATE window_game GTest::gtest_main X11::X11)
  target_compile_definitions(menu_entry_itests PRIVATE VISAMESTARI_APP_ID="${_vm_id}")
  add_test(NAME window.MenuEntry.StartsTheInstalledGameWithItsAnswersInTheDataFolder
           COMMAND menu_entry_itests)
  set_tests_properties(window.MenuEntry.StartsTheInstalledGameWithItsAnswersInTheDataFolder
                       PROPERTIES FIXTURES_REQUIRED package_installed TIMEOUT 120
                                  LABELS "window;package" ENVIRONMENT "VISAMESTARI_INSTALLED=${_vm_dest}")
endif()
