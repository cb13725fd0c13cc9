#pragma once

#include <QStyledItemDelegate>

// The Tags column of the Library window: the sound's tags, then its
// features in italics and a paler colour, so that what the user gave and
// what the values say are told apart at a glance.
class TagsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
