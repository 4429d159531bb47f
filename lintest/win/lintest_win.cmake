# The Win32 program: lintest_win holds everything but the entry point, so the Wine
# tests drive the same code in-process.
add_library(lintest_win STATIC
  ${CMAKE_CURRENT_LIST_DIR}/app.cpp
  ${CMAKE_CURRENT_LIST_DIR}/combo_items.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control_classes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hints.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_form.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modal_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pdf_help_win.cpp
  ${CMAKE_CURRENT_LIST_DIR}/port_diagnosis_win.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serial_ports_win.cpp
  ${CMAKE_CURRENT_LIST_DIR}/set_ippbx.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_folder_win.cpp
  ${CMAKE_CURRENT_LIST_DIR}/single_instance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/task_modal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/telport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_convert.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ver_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win_files.cpp
)
target_include_directories(lintest_win PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(lintest_win PUBLIC UNICODE _UNICODE)
# The support contact (CMakeLists.txt) and the copyright (lintest/CMakeLists.txt) as
# build settings.
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/ver_info.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  "TP_SUPPORT_CONTACT=L\"${TP_SUPPORT_CONTACT}\"" "LINTEST_COPYRIGHT=L\"${LINTEST_COPYRIGHT}\"")
target_compile_options(lintest_win PRIVATE -finput-charset=UTF-8)
# The port diagnosis runs the detection shared with telport-monitor (tp_diag_win).
target_link_libraries(lintest_win PUBLIC lintest_core tp_diag_win tp_interface comctl32 shell32 advapi32 user32 gdi32 version)
tp_warnings(lintest_win)

add_executable(Lintest WIN32 ${CMAKE_CURRENT_LIST_DIR}/lintest.cpp ${CMAKE_CURRENT_LIST_DIR}/lintest.rc)
set_target_properties(Lintest PROPERTIES OUTPUT_NAME Lintest)
target_link_libraries(Lintest PRIVATE lintest_win)
target_link_options(Lintest PRIVATE -municode)
target_compile_options(Lintest PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-finput-charset=UTF-8>)
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/lintest.rc APPEND PROPERTY OBJECT_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/lintest.ico ${CMAKE_CURRENT_LIST_DIR}/lintest.manifest)
tp_warnings(Lintest)
tp_deliver(Lintest ${TP_LINTEST_DIST_DIR})
