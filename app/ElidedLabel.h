#pragma once

#include <QLabel>

// A one-line label for a status pane: a text longer than the pane ends in
// "…" instead of being cut off mid-letter, and its tooltip shows it whole.
// text() is always the whole text. It never asks for more width than it has,
// so a long text cannot widen the window.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // What the pane shows now, at its width.
    QString ShownText() const;
    bool IsElided() const { return ShownText() != text(); }

    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
