# "make package": a Debian package of the window program and bytally-sum.
set(CPACK_PACKAGE_NAME "bytally")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Bytally developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "byte sum of a file, with a report of checks")
set(CPACK_PACKAGE_DESCRIPTION "Bytally computes the plain byte sum of one file (every byte taken as 0..255
and added into a signed 32-bit total) and shows it in upper-case
hexadecimal in a small window with a Simplified Chinese interface. On
request it appends a dated four-line record of each check to a report
file. It is made for engineers who check firmware images (.bin, .hex).
.
bytally-sum gives the same sums and records from the command line.")
set(CPACK_PACKAGE_CONTACT "Bytally developers <support@bytally.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
# A Debian revision of its own: the package is not a native Debian one.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://bytally.example/")
set(CPACK_STRIP_FILES ON)
# Qt, the C library and the rest, found from what the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Every caption is Chinese: without a Chinese font each is a row of boxes.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei | fonts-noto-cjk | fonts-wqy-zenhei | fonts-arphic-uming")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
