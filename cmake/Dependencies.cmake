# Every dependency is found here; a missing one names the Debian package that provides it.
find_package(PkgConfig)
if(NOT PkgConfig_FOUND)
    message(FATAL_ERROR "pkg-config is missing: apt-get install pkg-config")
endif()

macro(kelvora_need_qt component package)
    find_package(Qt6 QUIET COMPONENTS ${component})
    if(NOT Qt6${component}_FOUND)
        message(FATAL_ERROR "Qt6 ${component} is missing: apt-get install ${package}")
    endif()
endmacro()

kelvora_need_qt(Core qt6-base-dev)
kelvora_need_qt(Gui qt6-base-dev)
kelvora_need_qt(Widgets qt6-base-dev)
kelvora_need_qt(Network qt6-base-dev)
kelvora_need_qt(PrintSupport qt6-base-dev)
kelvora_need_qt(Test qt6-base-dev)
kelvora_need_qt(SerialPort qt6-serialport-dev)
kelvora_need_qt(Multimedia qt6-multimedia-dev)
kelvora_need_qt(WebEngineWidgets qt6-webengine-dev)

find_package(QCustomPlotQt6 QUIET)
if(NOT QCustomPlotQt6_FOUND)
    message(FATAL_ERROR "QCustomPlot (Qt 6 build) is missing: apt-get install libqcustomplot-dev")
endif()

pkg_check_modules(MHD QUIET IMPORTED_TARGET libmicrohttpd)
if(NOT MHD_FOUND)
    message(FATAL_ERROR "libmicrohttpd is missing: apt-get install libmicrohttpd-dev")
endif()

pkg_check_modules(SimpleIni QUIET IMPORTED_TARGET simpleini)
if(NOT SimpleIni_FOUND)
    message(FATAL_ERROR "SimpleIni is missing: apt-get install libsimpleini-dev")
endif()

find_package(CURL QUIET)
if(NOT CURL_FOUND)
    message(FATAL_ERROR "libcurl is missing: apt-get install libcurl4-openssl-dev")
endif()

find_package(Threads REQUIRED)

find_package(GTest QUIET)
if(NOT GTest_FOUND)
    message(FATAL_ERROR "GoogleTest is missing: apt-get install libgtest-dev libgmock-dev")
endif()

find_package(benchmark QUIET)
if(NOT benchmark_FOUND)
    message(FATAL_ERROR "Google Benchmark is missing: apt-get install libbenchmark-dev")
endif()

# The page scripts come from the npm registry (scripts/setup.sh fetches them) and are never
# committed nor built into the program: the build tree keeps a copy in share/kelvora/js, and
# the install puts them in a package of their own. Without them Kelvora builds and runs; only
# the highchart page cannot draw.
set(KELVORA_NPM_DIR ${CMAKE_SOURCE_DIR}/third_party/npm/node_modules)
set(KELVORA_PAGE_SCRIPTS_FOUND ON)
foreach(f highcharts/highstock.js jquery/dist/jquery.min.js)
    if(NOT EXISTS ${KELVORA_NPM_DIR}/${f})
        message(WARNING "${KELVORA_NPM_DIR}/${f} is missing: run scripts/setup.sh (npm install in third_party/npm); the highchart page will not draw")
        set(KELVORA_PAGE_SCRIPTS_FOUND OFF)
    endif()
endforeach()
