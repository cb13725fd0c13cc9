#pragma once

#include <QLineEdit>
#include <QValidator>

class NameEdit;

// Judges every change of the name box against the text it replaces.
class NameValidator : public QValidator {
    Q_OBJECT
public:
    explicit NameValidator(NameEdit* edit);
    State validate(QString& input, int& pos) const override;

private:
    NameEdit* m_edit;
};

// The patch-name box (control 1008). The user can type at most 12 characters,
// all printable ASCII, so a typed name never needs replacing. A name set by
// loading may be longer (a received name has 16 characters) and shows whole;
// the user can then delete characters but cannot add any while the box holds
// 12 or more.
class NameEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit NameEdit(QWidget* parent = nullptr);

    // EM_LIMITTEXT: the limit for typed text only.
    void LimitText(int limit) { m_limit = limit; }
    int Limit() const { return m_limit; }
    // Shows a loaded name as it is, past the typing limit.
    void SetLoadedText(const QString& text);

protected:
    // The window's menu keys win over the box's own: a line edit takes
    // Ctrl+Z, Ctrl+Shift+Z and (on X11) Ctrl+E, Ctrl+K, Ctrl+D for its text,
    // but here Undo and Redo are the window's (a name edit is one of its
    // steps) and every menu command must work wherever the focus is.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool IsMenuKey(const QKeyEvent& key) const;

    friend class NameValidator;

    QString m_accepted;  // the text before the change being judged
    int m_limit = 32767;
    bool m_loading = false;
    NameValidator m_validator;
};
