# Precompiled headers for the targets that include Qt in every file: the
# windows and their tests, the session and its tests. Each of their files
# otherwise parses tens of thousands of lines of Qt (and GoogleTest) headers
# before a line of its own.
#
# Only system headers go in (angle brackets), so the generated header is the
# same in every build folder and ccache finds precompiled headers and objects
# made in another clone (scripts/test.sh sets the sloppiness that needs).
option(PELORIN_PCH "Precompile the Qt headers of the Qt-heavy targets" ON)

set(PELORIN_PCH_STD <algorithm> <functional> <memory> <optional> <string> <utility> <vector>)
set(PELORIN_PCH_QT_CORE <QObject> <QString> <QTimer> <QSettings>)
set(PELORIN_PCH_QT_WIDGETS <QAction> <QApplication> <QComboBox> <QDialog> <QHBoxLayout> <QLabel> <QMenu>
                           <QMessageBox> <QPainter> <QPushButton> <QVBoxLayout> <QWidget>)

# pelorin_precompile(TARGET [CORE] [WIDGETS] [GTEST])
function(pelorin_precompile target)
  if(NOT PELORIN_PCH)
    return()
  endif()
  cmake_parse_arguments(PCH "CORE;WIDGETS;GTEST" "" "" ${ARGN})
  set(headers ${PELORIN_PCH_STD})
  if(PCH_CORE OR PCH_WIDGETS)
    list(APPEND headers ${PELORIN_PCH_QT_CORE})
  endif()
  if(PCH_WIDGETS)
    list(APPEND headers ${PELORIN_PCH_QT_WIDGETS})
  endif()
  if(PCH_GTEST)
    list(APPEND headers <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
