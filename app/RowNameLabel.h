#pragma once

#include <QLabel>

// A row's name in the parameter list. A locked row shows a padlock before
// its name; the row whose slider has the keyboard focus is marked; a row
// whose value differs from the reference sound has a dot at the label's
// right end, where the name never reaches.
class RowNameLabel : public QLabel {
    Q_OBJECT
public:
    RowNameLabel(const QString& text, QWidget* parent);

    void SetLocked(bool locked);
    bool Locked() const { return m_locked; }
    void SetCurrent(bool current);
    bool Current() const { return m_current; }
    void SetDiffers(bool differs);
    bool Differs() const { return m_differs; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_locked = false;
    bool m_current = false;
    bool m_differs = false;
};
