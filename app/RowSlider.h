#pragma once

#include <QSlider>

// A row's slider: ticks at both ends of its range and one at the row's centre
// value. It takes no tab stop, and it leaves the wheel to the list unless the
// user has clicked it. Ctrl+Up and Ctrl+Down go to the row above or below
// (the list moves the focus); the arrows and Page Up and Page Down change
// the value.
class RowSlider : public QSlider {
    Q_OBJECT
public:
    RowSlider(int minValue, int maxValue, int centre, QWidget* parent);

    int Centre() const { return m_centre; }
    // Horizontal pixel at which the tick of a value is drawn.
    int TickX(int value) const;

signals:
    // Ctrl+Up (-1) or Ctrl+Down (+1) pressed.
    void StepRow(int delta);
    // Tab (true) or Shift+Tab: out of the list, which is one tab stop.
    void LeaveList(bool forward);
    void FocusChanged(bool focused);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    int m_centre = 0;
};
