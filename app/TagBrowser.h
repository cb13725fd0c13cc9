#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LibraryTypes.h"

class QTreeWidget;
class QTreeWidgetItem;

// The Library window's list of every tag, feature and category with how
// many sounds have it, grouped by kind. A checked label filters the list:
// a sound must have every checked one. The checks outlive a new reading of
// the counts, and a checked label no sound has any more stays listed (with
// 0) so that it can be unchecked.
class TagBrowser : public QWidget {
    Q_OBJECT
public:
    explicit TagBrowser(QWidget* parent = nullptr);

    void SetCounts(const std::vector<LabelCount>& counts);
    // The checked labels' names, in the list's order.
    std::vector<std::string> Checked() const;
    // The label's count as listed; none when it is not listed.
    std::optional<std::int64_t> CountOf(LabelKind kind, const std::string& name) const;
    void SetChecked(LabelKind kind, const std::string& name, bool checked);
    QTreeWidget* Tree() const { return m_tree; }

signals:
    // The checked labels changed.
    void filterChanged();

private:
    QTreeWidgetItem* Find(LabelKind kind, const std::string& name) const;

    QTreeWidget* m_tree = nullptr;
    QTreeWidgetItem* m_groups[3] = {};
};
