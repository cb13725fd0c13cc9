#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRect>

// Converts dialog-template units into pixels the way the Windows dialog
// manager does: a horizontal unit is a quarter of the font's average character
// width, a vertical unit an eighth of its height, each coordinate rounded on
// its own.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font) {
        const QFontMetrics metrics(font);
        // The average over both cases, rounded, as GetDialogBaseUnits takes it.
        const int twice = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26;
        m_baseX = (twice + 1) / 2;
        m_baseY = metrics.height();
    }

    int BaseX() const { return m_baseX; }
    int BaseY() const { return m_baseY; }
    int X(int units) const { return MulDiv(units, m_baseX, 4); }
    int Y(int units) const { return MulDiv(units, m_baseY, 8); }
    QRect Rect(int x, int y, int cx, int cy) const { return {X(x), Y(y), X(cx), Y(cy)}; }

private:
    static int MulDiv(int a, int b, int c) { return (a * b + c / 2) / c; }

    int m_baseX = 1;
    int m_baseY = 1;
};
