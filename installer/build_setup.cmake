# Builds a setup program from the tool's files in a dist folder.
#
#   cmake -DMAKENSIS=... -DARCH=win32|win64 -DDIST_DIR=... -DOUT_FILE=... -DVERSION=a.b.c.d
#         -DWORK_DIR=... [-DREMOVE_STALE=ON] [-DSUPPORT_CONTACT=https://...] -P build_setup.cmake
#
# The setup carries the tool's own files only, taken from DIST_DIR as the build left
# them: Lintest.exe, Telport3.dll, Telport3ip.dll, "Telport3ip", and "操作ガイド.pdf"
# when it is there. Whatever else lies in that folder (the console host, test
# stand-ins of vendor libraries) is never packed. makensis runs again only when a
# file, the script or a setting changed.
cmake_minimum_required(VERSION 3.21)

foreach(var MAKENSIS ARCH DIST_DIR OUT_FILE VERSION WORK_DIR)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "build_setup: ${var} is not set")
  endif()
endforeach()
set(here ${CMAKE_CURRENT_LIST_DIR})
set(script ${here}/lintest-setup.nsi)
set(icon ${here}/../lintest/win/lintest.ico)
set(guide "操作ガイド.pdf")
set(note_name "操作ガイドの使用について.txt")

set(required Lintest.exe Telport3.dll Telport3ip.dll Telport3ip)
foreach(f IN LISTS required)
  if(NOT EXISTS "${DIST_DIR}/${f}")
    message(FATAL_ERROR "build_setup: ${DIST_DIR}/${f} is missing")
  endif()
endforeach()
set(packed ${required})
set(defines)
if(EXISTS "${DIST_DIR}/${guide}")
  list(APPEND packed "${guide}")
  list(APPEND defines -DHAVE_GUIDE)
endif()

# The project's IP-line simulator says so in its version resource; the real library
# does not. The setup and the note then say it too.
file(STRINGS "${DIST_DIR}/Telport3ip.dll" sim_marks ENCODING UTF-16LE REGEX "SIMULATOR")
set(simulator_note "")
if(sim_marks)
  list(APPEND defines -DSIMULATOR)
  file(READ ${here}/simulator-note.txt.in simulator_note)
endif()

# The note: UTF-8 with a byte-order mark and CR LF, which Notepad reads on every
# Windows from XP on, whatever the system's code page.
file(MAKE_DIRECTORY "${WORK_DIR}")
file(READ ${here}/guide-note.txt.in note)
string(REPLACE "@SIMULATOR_NOTE@\n" "${simulator_note}" note "${note}")
string(REPLACE "\r\n" "\n" note "${note}")
string(REPLACE "\n" "\r\n" note "${note}")
string(ASCII 239 187 191 bom)
set(note_file "${WORK_DIR}/${note_name}")
set(note_new "${WORK_DIR}/note.new")
file(WRITE "${note_new}" "${bom}${note}")
file(COPY_FILE "${note_new}" "${note_file}" ONLY_IF_DIFFERENT)
file(REMOVE "${note_new}")

# The support contact (the build's TP_SUPPORT_CONTACT) goes into the uninstall entry.
if(DEFINED SUPPORT_CONTACT AND NOT SUPPORT_CONTACT STREQUAL "")
  list(APPEND defines "-DSUPPORT_CONTACT=${SUPPORT_CONTACT}")
endif()

# Everything that goes into the setup, hashed: an unchanged set needs no new setup.
set(inputs ${script} ${icon} ${note_file})
foreach(f IN LISTS packed)
  list(APPEND inputs "${DIST_DIR}/${f}")
endforeach()
set(fingerprint "${ARCH} ${VERSION} ${OUT_FILE} ${defines}")
foreach(f IN LISTS inputs)
  file(SHA256 "${f}" h)
  string(APPEND fingerprint "\n${h} ${f}")
endforeach()
set(stamp "${WORK_DIR}/setup.stamp")
if(EXISTS "${OUT_FILE}" AND EXISTS "${stamp}")
  file(READ "${stamp}" old)
  if(old STREQUAL fingerprint)
    return()
  endif()
endif()

get_filename_component(out_dir "${OUT_FILE}" DIRECTORY)
file(MAKE_DIRECTORY "${out_dir}")
if(REMOVE_STALE)
  # Setups of earlier versions in the same folder go.
  file(GLOB stale "${out_dir}/Lintest-*-setup.exe")
  list(REMOVE_ITEM stale "${OUT_FILE}")
  if(stale)
    file(REMOVE ${stale})
  endif()
endif()

string(REPLACE ";" ", " packed_text "${packed}")
message(STATUS "setup ${OUT_FILE}: ${packed_text}, ${note_name}")
execute_process(
  COMMAND "${MAKENSIS}" -V2 -NOCD -INPUTCHARSET UTF8
          -DARCH=${ARCH} "-DDIST=${DIST_DIR}" "-DICON=${icon}" "-DNOTE=${note_file}"
          "-DOUTFILE=${OUT_FILE}" -DVERSION=${VERSION} ${defines}
          "${script}"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE "${OUT_FILE}" "${stamp}")
  message(FATAL_ERROR "build_setup: makensis failed (${rc})")
endif()
file(WRITE "${stamp}" "${fingerprint}")
