# The operation guide "操作ガイド.pdf": HTML with print CSS, turned into PDF by
# WeasyPrint with the IPA fonts embedded, beside the program in bin/ and dist/lintest/<arch>/.
# Screenshots come from docs/screenshots/ when they exist there; until then their
# place prints as a dashed frame.
find_program(TP_WEASYPRINT weasyprint)

set(LINTEST_GUIDE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(LINTEST_GUIDE_NAME "操作ガイド.pdf")
set(LINTEST_GUIDE_PDF ${CMAKE_BINARY_DIR}/bin/${LINTEST_GUIDE_NAME})

set(LINTEST_SHOTS_DIR ${CMAKE_SOURCE_DIR}/docs/screenshots)
set(LINTEST_GUIDE_SHOT_FILES)
foreach(pair "SELECT_PAGE;first-page.png" "DETAIL_DIALOG;detail-page2-226.png" "CALL_TEST_PAGE;second-page-number.png"
        "DIAGNOSIS_FOUND;diagnosis-dialog-found.png" "DIAGNOSIS_NOTHING;diagnosis-dialog-nothing-heard.png")
  list(GET pair 0 key)
  list(GET pair 1 file)
  if(EXISTS ${LINTEST_SHOTS_DIR}/${file})
    set(SHOT_${key} "<img src=\"file://${LINTEST_SHOTS_DIR}/${file}\" alt=\"\">")
    list(APPEND LINTEST_GUIDE_SHOT_FILES ${LINTEST_SHOTS_DIR}/${file})
  else()
    set(SHOT_${key} "<div class=\"placeholder\">［画面写真：${file}］</div>")
  endif()
endforeach()

# The support contact (TP_SUPPORT_CONTACT): the address and the product page, or the
# words the version dialog shows when the build has none.
if(TP_SUPPORT_CONTACT STREQUAL "")
  set(LINTEST_GUIDE_CONTACT
      "<p>サポート窓口は設定されていません。ツールの使い方、対応機器についてのご質問は、このツールを入手した販売元にお問い合わせください。</p>")
  set(LINTEST_GUIDE_CONTACT_DIALOG
      "お問い合わせ先のアドレスの欄には「サポート窓口は設定されていません」と表示されます（22ページ）。")
else()
  set(LINTEST_GUIDE_CONTACT
      "<p>ツールの使い方、対応機器についてのご質問は、メーカーのホームページからお問い合わせください。</p>
  <table>
    <tr><th style=\"width:30%\">ホームページ</th><td>${TP_SUPPORT_CONTACT}</td></tr>
    <tr><th>製品のページ</th><td>${TP_SUPPORT_CONTACT}products/ferola19/</td></tr>
  </table>")
  set(LINTEST_GUIDE_CONTACT_DIALOG
      "アイコンをクリックすると製品のページ、ホームページのアドレスをクリックするとメーカーのホームページがブラウザーで開きます。")
endif()

set(LINTEST_VERSION_TEXT ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
if(NOT PROJECT_VERSION_PATCH EQUAL 0)
  set(LINTEST_VERSION_TEXT ${LINTEST_VERSION_TEXT}.${PROJECT_VERSION_PATCH})
endif()
# The device tables of pages 4 to 6, generated from the lists the tool shows by the
# native tree's guide_devices_gen (target guide_devices_update) and kept beside this file.
foreach(pair "DEVICES_ND;devices-nd.html" "DEVICES_TA;devices-ta.html" "DEVICES_IP;devices-ip.html")
  list(GET pair 0 key)
  list(GET pair 1 file)
  file(READ ${LINTEST_GUIDE_DIR}/${file} ${key})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LINTEST_GUIDE_DIR}/${file})
endforeach()
configure_file(${LINTEST_GUIDE_DIR}/guide.html.in ${CMAKE_CURRENT_BINARY_DIR}/guide/guide.html @ONLY)
configure_file(${LINTEST_GUIDE_DIR}/guide.css ${CMAKE_CURRENT_BINARY_DIR}/guide/guide.css COPYONLY)

if(TP_WEASYPRINT)
  add_custom_command(OUTPUT ${LINTEST_GUIDE_PDF}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin
    COMMAND ${TP_WEASYPRINT} -q ${CMAKE_CURRENT_BINARY_DIR}/guide/guide.html ${LINTEST_GUIDE_PDF}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TP_LINTEST_DIST_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${LINTEST_GUIDE_PDF} ${TP_LINTEST_DIST_DIR}/
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/guide/guide.html ${CMAKE_CURRENT_BINARY_DIR}/guide/guide.css
            ${LINTEST_GUIDE_SHOT_FILES}
    COMMENT "Operation guide (PDF)"
    VERBATIM)
  add_custom_target(lintest_guide ALL DEPENDS ${LINTEST_GUIDE_PDF})
else()
  message(WARNING "weasyprint not found: the operation guide is not built (scripts/setup.sh installs it)")
endif()
