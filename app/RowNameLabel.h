#pragma once

#include <QLabel>

// A row's name in the parameter list. A locked row shows a padlock before
// its name; the row whose slider has the keyboard focus is marked.
class RowNameLabel : public QLabel {
    Q_OBJECT
public:
    RowNameLabel(const QString& text, QWidget* parent);

    void SetLocked(bool locked);
    bool Locked() const { return m_locked; }
    void SetCurrent(bool current);
    bool Current() const { return m_current; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_locked = false;
    bool m_current = false;
};
