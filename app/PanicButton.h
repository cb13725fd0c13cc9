#pragma once

#include <QPixmap>
#include <QPushButton>
#include <QRect>

// The Panic button (control 1009): a picture of a screaming face with a raised
// edge, and the same face pressed in while the button is down.
class PanicButton : public QPushButton {
    Q_OBJECT
public:
    explicit PanicButton(QWidget* parent = nullptr);

    // Takes both pictures and sizes the button to the raised one.
    void LoadBitmaps(const QString& raised, const QString& pressed);
    QSize sizeHint() const override;
    // The picture painted for the button's current state.
    const QPixmap& CurrentPicture() const { return isDown() ? m_pressed : m_raised; }

    // The focus mark of a button of this size: a frame kFocusMarkWidth pixels
    // wide whose outer edge is this rectangle, one pixel inside the picture's
    // raised edge, so that it lies on the picture's plain ground.
    static QRect FocusMarkOuter(QSize size);
    static constexpr int kFocusMarkWidth = 2;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_raised;
    QPixmap m_pressed;
};
