#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QTreeWidget;
class SoundSession;

// Edit > Differences: every row in which the shown sound differs from the
// reference, with both values, kept up to date as the sound changes. Revert
// Row (a button, the context menu, Delete) sets the selected rows back.
class DifferencesWindow : public QWidget {
    Q_OBJECT
public:
    // Borrows the session, which must outlive the window.
    explicit DifferencesWindow(SoundSession& session, QWidget* parent = nullptr);

    QTreeWidget* List() const { return m_list; }
    QPushButton* RevertButton() const { return m_revert; }
    QString SummaryText() const;
    // Sets the selected rows (and the name, when it is selected) back to the
    // reference, one undo step each.
    void RevertSelected();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill();

    SoundSession& m_session;
    QLabel* m_summary = nullptr;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_revert = nullptr;
};
