/*
 * Shortens a list of lines to its head and adds one line that counts the rest.
 */
#include "ListCut.h"

#include <QLocale>

#include <algorithm>

QString CutList(const QStringList& lines, std::size_t uncounted, int shown) {
    const qsizetype kept = std::min<qsizetype>(lines.size(), std::max(shown, 0));
    QStringList cut = lines.mid(0, kept);
    // 20 lines, 5 uncounted and 12 shown give 8 + 5 = 13 more.
    const std::size_t more = static_cast<std::size_t>(lines.size() - kept) + uncounted;
    // Grouped digits in the program's English, whatever the desktop's locale.
    if (more > 0) cut << QStringLiteral("\u2026 and %1 more").arg(QLocale(QLocale::English).toString(static_cast<qulonglong>(more)));
    return cut.join(QLatin1Char('\n'));
}
