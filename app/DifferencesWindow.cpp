/*
 * Shows the reference sound and the shown sound side by side as a flat list and hands reverts back
 * to the session. Data runs in a circle: the session's change signals call Fill, which rebuilds
 * the list from the session, and a revert changes the session, whose signal fills the list again.
 * The list items carry their row number as user data, so selection, current item and reverts go by
 * row and not by place in the list. Nothing is edited in the list itself.
 */
#include "DifferencesWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ParamTable.h"
#include "SoundSession.h"
#include "ToolWindow.h"

namespace {

// The name's entry in the list; rows are numbered from 0.
constexpr int kNameEntry = -1;

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Qt::Window makes this a window of its own even when a parent is given; the parent then only owns
// it.
DifferencesWindow::DifferencesWindow(SoundSession& session, QWidget* parent)
    : QWidget(parent, Qt::Window), m_session(session) {
    setWindowTitle(QStringLiteral("Differences from the Reference"));
    auto* layout = new QVBoxLayout(this);
    m_summary = new QLabel(this);
    layout->addWidget(m_summary);
    m_list = new QTreeWidget(this);
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({QStringLiteral("Row"), QStringLiteral("Reference"), QStringLiteral("Now")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    m_revert = new QPushButton(QStringLiteral("&Revert Row"), this);
    auto* setReference = new QPushButton(QStringLiteral("&Set as Reference"), this);
    setReference->setToolTip(QStringLiteral("Compare from now on with the sound as it is now"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(m_revert);
    buttons->addWidget(setReference);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    ToolWindow::Install(this, QStringLiteral("differences"), {420, 420});

    connect(m_revert, &QPushButton::clicked, this, &DifferencesWindow::RevertSelected);
    connect(setReference, &QPushButton::clicked, this, [this] { m_session.SetReferenceToShown(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // A QShortcut acts in the whole window by default, so Delete reverts the selected rows even
    // when a button has the focus.
    connect(new QShortcut(QKeySequence::Delete, m_list), &QShortcut::activated, this,
            &DifferencesWindow::RevertSelected);
    // The position comes in the viewport's coordinates, below the header, so both itemAt and the
    // mapping to the screen use the viewport. A click on empty space opens no menu.
    connect(m_list, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (m_list->itemAt(at) == nullptr) return;
        QMenu menu(this);
        menu.addAction(QStringLiteral("Revert Row"), this, &DifferencesWindow::RevertSelected);
        menu.exec(m_list->viewport()->mapToGlobal(at));
    });
    // Key presses go to the list, not to this window, so the window must watch the list to see
    // Down first.
    m_list->installEventFilter(this);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
            [this] { m_revert->setEnabled(!m_list->selectedItems().isEmpty()); });
    for (auto signal : {&SoundSession::shownChanged, &SoundSession::nameChanged, &SoundSession::referenceChanged})
        connect(&m_session, signal, this, &DifferencesWindow::Fill);
    // Fill takes no arguments, so a change of one row rebuilds the whole list: the row may have
    // joined the differences, left them or only changed its value.
    connect(&m_session, &SoundSession::rowChanged, this, &DifferencesWindow::Fill);
    // The first fill comes last, as it uses the label, the list and the revert button.
    Fill();
}

QString DifferencesWindow::SummaryText() const { return m_summary->text(); }

// The list is made anew at every change; the selection and the place stay
// where the same rows are still listed.
void DifferencesWindow::Fill() {
    // Selection, current item and scroll position are read before clear() deletes the items that
    // hold them.
    QList<int> selected;
    for (const QTreeWidgetItem* item : m_list->selectedItems()) selected << item->data(0, Qt::UserRole).toInt();
    // -2 stands for no current item: it is neither a row (0 and up) nor kNameEntry (-1), so the
    // search below matches nothing.
    const int current = m_list->currentItem() != nullptr ? m_list->currentItem()->data(0, Qt::UserRole).toInt() : -2;
    const int scroll = m_list->verticalScrollBar() != nullptr ? m_list->verticalScrollBar()->value() : 0;

    const SoundDifferences differences = m_session.FromReference();
    const Sound& reference = m_session.Reference();
    const Sound& shown = m_session.Shown();
    m_list->clear();
    QList<QTreeWidgetItem*> items;
    if (differences.name) {
        auto* item = new QTreeWidgetItem({QStringLiteral("Name"), Text(reference.Name()), Text(shown.Name())});
        // The name has no row number, so it carries -1 and goes through the same selection and
        // revert code as the rows.
        item->setData(0, Qt::UserRole, kNameEntry);
        items << item;
    }
    for (const int row : differences.rows) {
        auto* item = new QTreeWidgetItem({Text(nl3::RowLabel(row)), QString::number(reference.Value(row)),
                                          QString::number(shown.Value(row))});
        item->setData(0, Qt::UserRole, row);
        items << item;
    }
    // The items must be in the tree before they are selected, because an item without a tree has
    // no selection to join.
    m_list->addTopLevelItems(items);
    for (QTreeWidgetItem* item : items) {
        const int entry = item->data(0, Qt::UserRole).toInt();
        if (selected.contains(entry)) item->setSelected(true);
        // NoUpdate moves only the current item. The default would also select it and drop the
        // other rows just selected again.
        if (entry == current) m_list->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    }
    // The scroll bar limits the value to its range, so a list that got shorter ends at its last
    // row.
    m_list->verticalScrollBar()->setValue(scroll);

    const qsizetype count = items.size();
    // The name counts as one difference: two changed rows and a changed name give "3 differences".
    // The sound's name is put in last, so a "%1" inside it is not taken for a place to fill.
    m_summary->setText(count == 0 ? QStringLiteral("The sound is as the reference \"%1\".")
                                        .arg(Text(reference.Name()).trimmed())
                                  : QStringLiteral("%1 %2 from the reference \"%3\".")
                                        .arg(count)
                                        .arg(count == 1 ? QStringLiteral("difference") : QStringLiteral("differences"))
                                        .arg(Text(reference.Name()).trimmed()));
    // Set here as well as on a selection change, so the button is right even when the rebuild
    // leaves the selection empty, for instance after the only selected row was reverted.
    m_revert->setEnabled(!m_list->selectedItems().isEmpty());
}

// With nothing selected, Down selects the first row. (The list makes its
// first row current, unselected, when it takes the focus, and Down would
// then go on to the second.)
bool DifferencesWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only a plain Down with an empty selection is taken; Shift+Down, or Down with a row selected,
    // goes on to the list's own handling. Returning true keeps the list from moving a second time.
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier && m_list->selectedItems().isEmpty() &&
        m_list->topLevelItemCount() > 0) {
        m_list->setCurrentItem(m_list->topLevelItem(0), 0, QItemSelectionModel::ClearAndSelect);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// With the name and row 5 selected, the entries are -1 and 5, which become one RevertName and one
// RevertRow(5). An empty selection does nothing.
void DifferencesWindow::RevertSelected() {
    std::vector<int> entries;
    for (const QTreeWidgetItem* item : m_list->selectedItems()) entries.push_back(item->data(0, Qt::UserRole).toInt());
    // Each revert refills the list; the rows to revert were read first.
    for (const int entry : entries) {
        if (entry == kNameEntry)
            m_session.RevertName();
        else
            m_session.RevertRow(entry);
    }
}
