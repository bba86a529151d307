# `cmake --install` lays Kelvora out as a Linux program; `cpack -G DEB` packs that layout.
# Component Program: the executable, desktop entry, icons, AppStream metainfo, man page, licence,
# a systemd user unit (installed, not enabled). Component PageScripts: Highstock and jQuery with
# their licence texts under share/kelvora/js, a package of its own (kelvora-page-scripts) since
# Highstock's licence is not the GPL's.
include(GNUInstallDirs)

option(KELVORA_INSTALL_PAGE_SCRIPTS
    "Install the page scripts (Highstock, jQuery) as the separate component PageScripts" ON)

set(linux_dir ${CMAKE_SOURCE_DIR}/resources/linux)
set(gen_dir ${CMAKE_BINARY_DIR}/install-files)
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/kelvora)

install(TARGETS kelvora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Program)
install(FILES ${linux_dir}/kelvora.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT Program)
install(FILES ${linux_dir}/io.github.kelvora.Kelvora.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT Program)
install(FILES ${linux_dir}/kelvora.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT Program)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/packaging/copyright
    DESTINATION ${doc_dir} COMPONENT Program)

# PNG sizes of the hicolor theme, drawn from the SVG.
find_program(KELVORA_RSVG_CONVERT rsvg-convert)
set(icon_outputs)
if(KELVORA_RSVG_CONVERT)
    foreach(size 16 24 32 48 64 128 256)
        set(png ${gen_dir}/icons/${size}x${size}/kelvora.png)
        add_custom_command(OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${gen_dir}/icons/${size}x${size}
            COMMAND ${KELVORA_RSVG_CONVERT} -w ${size} -h ${size} -o ${png}
                    ${linux_dir}/kelvora.svg
            DEPENDS ${linux_dir}/kelvora.svg VERBATIM)
        list(APPEND icon_outputs ${png})
        install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            COMPONENT Program)
    endforeach()
else()
    message(WARNING "rsvg-convert is missing (apt-get install librsvg2-bin): only the SVG icon is installed")
endif()

# The man page, compressed as Debian installs man pages.
configure_file(${linux_dir}/kelvora.1 ${gen_dir}/kelvora.1 @ONLY)
add_custom_command(OUTPUT ${gen_dir}/kelvora.1.gz
    COMMAND gzip -9 -n -f -k ${gen_dir}/kelvora.1
    DEPENDS ${gen_dir}/kelvora.1 VERBATIM)
install(FILES ${gen_dir}/kelvora.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Program)
add_custom_target(kelvora_install_files ALL DEPENDS ${icon_outputs} ${gen_dir}/kelvora.1.gz)

# The user unit names the program by its bare name where systemd's own search path finds it
# (/usr/bin, /usr/local/bin), so a package for /usr and a local install to /usr/local both work.
if(CMAKE_INSTALL_FULL_BINDIR MATCHES "^/usr(/local)?/bin$")
    set(KELVORA_SERVICE_EXEC kelvora)
else()
    set(KELVORA_SERVICE_EXEC ${CMAKE_INSTALL_FULL_BINDIR}/kelvora)
endif()
configure_file(${linux_dir}/kelvora.service.in ${gen_dir}/kelvora.service @ONLY)
install(FILES ${gen_dir}/kelvora.service DESTINATION lib/systemd/user COMPONENT Program)

set(components Program)
if(KELVORA_INSTALL_PAGE_SCRIPTS AND KELVORA_PAGE_SCRIPT_FILES)
    install(FILES ${KELVORA_PAGE_SCRIPT_FILES}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kelvora/js COMPONENT PageScripts)
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kelvora-page-scripts COMPONENT PageScripts)
    list(APPEND components PageScripts)
endif()

# cpack -G DEB: one package per component; kelvora's dependencies come from dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvora)
set(CPACK_PACKAGE_VENDOR "The Kelvora developers")
set(CPACK_PACKAGE_CONTACT "The Kelvora developers <kelvora@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "data logger for an ESP8266 WiFi temperature sensor")
set(CPACK_PACKAGE_DESCRIPTION
    "Kelvora receives the readings of an ESP8266 temperature sensor over HTTP, plots them, keeps them in a data file, checks alarms (siren, e-mail, push) and publishes chart pages on the local network.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX packages)
set(CPACK_COMPONENTS_ALL ${components})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME kelvora)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the window system plugins and a font
# for the chart's texts.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SUGGESTS kelvora-page-scripts)
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n ${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PAGESCRIPTS_PACKAGE_NAME kelvora-page-scripts)
set(CPACK_DEBIAN_PAGESCRIPTS_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_PAGESCRIPTS_PACKAGE_SECTION web)
set(CPACK_COMPONENT_PAGESCRIPTS_DESCRIPTION
    "page scripts of Kelvora's interactive chart page\n Highcharts Stock 12.6.2 (Highsoft's own licence, not GPL-compatible; free for personal and non-commercial use, see /usr/share/doc/kelvora-page-scripts/copyright) and jQuery 1.12.4 (MIT), copied by Kelvora into its Web/js folder.")
include(CPack)
