/*
 * Shows labels in a two-column tree under three fixed group rows, one for each kind, and tells
 * when a check changes. SetCounts rebuilds the label rows and carries the checks over; Checked,
 * CountOf and SetChecked then work on those rows. The tree items are the only store: name, count
 * and check state live in them, so a row that is deleted takes its state with it.
 */
#include "TagBrowser.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

namespace {

// The label's name is kept as item data under this role, and lookups and results read it there
// rather than from the shown text.
enum Role { NameRole = Qt::UserRole + 1 };
enum Column { NameColumn, CountColumn };

QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

TagBrowser::TagBrowser(QWidget* parent) : QWidget(parent) {
    m_tree = new QTreeWidget(this);
    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({QStringLiteral("Label"), QStringLiteral("Sounds")});
    m_tree->setRootIsDecorated(false);
    m_tree->setUniformRowHeights(true);
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    m_tree->header()->setSectionResizeMode(CountColumn, QHeaderView::ResizeToContents);
    m_tree->setToolTip(QStringLiteral("Check labels to list only the sounds that have all of them"));
    const std::pair<LabelKind, const char*> groups[] = {
        {LabelKind::Tag, "Tags"}, {LabelKind::Feature, "Features"}, {LabelKind::Category, "Categories"}};
    // The kind's value is the index into m_groups, here and in SetCounts and Find, so the kinds
    // must keep the values 0 to 2.
    for (const auto& [kind, title] : groups) {
        auto* group = new QTreeWidgetItem(m_tree, {QLatin1String(title)});
        // Enabled only: a heading can be neither selected nor checked.
        group->setFlags(Qt::ItemIsEnabled);
        QFont bold = group->font(NameColumn);
        bold.setBold(true);
        group->setFont(NameColumn, bold);
        if (kind == LabelKind::Feature)
            group->setToolTip(NameColumn, QStringLiteral("Read from each sound's values; they cannot be edited"));
        group->setExpanded(true);
        m_groups[static_cast<int>(kind)] = group;
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // itemChanged comes for group rows and for the count column as well; only a label row has
        // a parent.
        if (column == NameColumn && item->parent() != nullptr) emit filterChanged();
    });
}

void TagBrowser::SetCounts(const std::vector<LabelCount>& counts) {
    // Held until the function returns. Without it every check state set on a new row would emit
    // filterChanged while the list is half built.
    const QSignalBlocker blocker(m_tree);
    // What stays checked: a label no sound has any more among them.
    std::vector<std::pair<LabelKind, std::string>> checked;
    // The names are copied out before the rows that hold them are deleted.
    for (int g = 0; g < 3; ++g)
        for (int i = 0; i < m_groups[g]->childCount(); ++i)
            if (const QTreeWidgetItem* item = m_groups[g]->child(i); item->checkState(NameColumn) == Qt::Checked)
                checked.emplace_back(static_cast<LabelKind>(g),
                                     item->data(NameColumn, NameRole).toString().toStdString());
    // takeChildren hands the rows over, so they must be deleted here. The group rows stay, which
    // keeps the pointers in m_groups valid; an item got from Find before this is gone.
    for (QTreeWidgetItem* group : m_groups) qDeleteAll(group->takeChildren());

    const auto add = [this](LabelKind kind, const std::string& name, std::int64_t count) {
        auto* item = new QTreeWidgetItem(m_groups[static_cast<int>(kind)], {Text(name), QString::number(count)});
        item->setData(NameColumn, NameRole, Text(name));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(NameColumn, Qt::Unchecked);
        item->setTextAlignment(CountColumn, Qt::AlignRight | Qt::AlignVCenter);
        if (kind == LabelKind::Feature) {
            QFont italic = item->font(NameColumn);
            italic.setItalic(true);
            item->setFont(NameColumn, italic);
            item->setToolTip(NameColumn, QStringLiteral("A feature, read from the sound's values"));
        }
        return item;
    };
    for (const LabelCount& c : counts) add(c.kind, c.name, c.count);
    // If "Drums" was checked and the new counts lack it, it comes back as a row with 0 after the
    // counted ones of its kind. If they have it as "drums", that row is checked and the new
    // spelling is kept.
    for (const auto& [kind, name] : checked) {
        QTreeWidgetItem* item = Find(kind, name);
        if (item == nullptr) item = add(kind, name, 0);
        item->setCheckState(NameColumn, Qt::Checked);
    }
    // Runs after the checks are restored, so a group whose only row is a kept label with 0 stays
    // visible.
    for (QTreeWidgetItem* group : m_groups) group->setHidden(group->childCount() == 0);
}

// Goes group by group in the order of the kinds. The names come without their kind, so a tag and a
// feature of one name, both checked, give it twice.
std::vector<std::string> TagBrowser::Checked() const {
    std::vector<std::string> names;
    for (const QTreeWidgetItem* group : m_groups)
        for (int i = 0; i < group->childCount(); ++i)
            if (const QTreeWidgetItem* item = group->child(i); item->checkState(NameColumn) == Qt::Checked)
                names.push_back(item->data(NameColumn, NameRole).toString().toStdString());
    return names;
}

std::optional<std::int64_t> TagBrowser::CountOf(LabelKind kind, const std::string& name) const {
    const QTreeWidgetItem* item = Find(kind, name);
    if (item == nullptr) return std::nullopt;
    // The count is read back from the cell's text; QString::number writes it without group
    // separators, so toLongLong can parse it.
    return item->text(CountColumn).toLongLong();
}

void TagBrowser::SetChecked(LabelKind kind, const std::string& name, bool checked) {
    // A label that is not listed is ignored. A real change goes through itemChanged and emits
    // filterChanged, just as a click does.
    if (QTreeWidgetItem* item = Find(kind, name))
        item->setCheckState(NameColumn, checked ? Qt::Checked : Qt::Unchecked);
}

// Labels are the same in any case, as the library takes them.
QTreeWidgetItem* TagBrowser::Find(LabelKind kind, const std::string& name) const {
    // Only the group of this kind is searched, so the same name under another kind is never
    // returned.
    const QTreeWidgetItem* group = m_groups[static_cast<int>(kind)];
    const QString wanted = Text(name);
    for (int i = 0; i < group->childCount(); ++i)
        if (group->child(i)->data(NameColumn, NameRole).toString().compare(wanted, Qt::CaseInsensitive) == 0)
            return group->child(i);
    return nullptr;
}
