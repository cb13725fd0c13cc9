#pragma once

#include <QPixmap>
#include <QPushButton>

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_raised;
    QPixmap m_pressed;
};
