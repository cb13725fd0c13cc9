#pragma once

#include <QSlider>

// A row's slider: ticks at both ends of its range and one at the row's centre
// value. It takes no tab stop, and it leaves the wheel to the list unless the
// user has clicked it.
class RowSlider : public QSlider {
    Q_OBJECT
public:
    RowSlider(int minValue, int maxValue, int centre, QWidget* parent);

    int Centre() const { return m_centre; }
    // Horizontal pixel at which the tick of a value is drawn.
    int TickX(int value) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int m_centre = 0;
};
