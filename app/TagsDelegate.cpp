/*
 * Paints the label cell of a LibraryModel row as a run of words parted by commas, tags first and
 * features after them. The style draws the cell without its text, and the words go over it one by
 * one, since each may need its own font and colour. Painting stops at the first word that does not
 * fit.
 */
#include "TagsDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <string>
#include <vector>

#include "LibraryModel.h"

void TagsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // An index of any other model, a proxy included, fails this cast and is painted as plain text.
    const auto* model = qobject_cast<const LibraryModel*>(index.model());
    if (model == nullptr) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Otherwise the style would draw the model's text underneath the words.
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    // The cell as any other (selection, focus), with the words drawn over it.
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).adjusted(margin, 0, -margin, 0);

    const SoundLabels& labels = model->Labels(index.row());
    struct Word {
        QString text;
        bool feature;
    };
    std::vector<Word> words;
    for (const std::string& tag : labels.tags) words.push_back({QString::fromStdString(tag), false});
    for (const std::string& feature : labels.features) words.push_back({QString::fromStdString(feature), true});

    const bool selected = opt.state.testFlag(QStyle::State_Selected);
    const QColor text = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    QColor pale = text;
    // Made from the text colour by opacity, so it stays paler on a selected row too.
    pale.setAlphaF(0.6f);
    QFont italic = opt.font;
    italic.setItalic(true);

    // The view uses the same painter for other cells, so clip, font and pen must be put back.
    painter->save();
    painter->setClipRect(area);
    int x = area.left();
    for (std::size_t i = 0; i < words.size(); ++i) {
        const Word& word = words[i];
        // The comma belongs to the word before it and is measured and drawn in that word's font;
        // the last word has none.
        const QString shown = i + 1 < words.size() ? word.text + QStringLiteral(", ") : word.text;
        painter->setFont(word.feature ? italic : opt.font);
        painter->setPen(word.feature ? pale : text);
        const QFontMetrics metrics(painter->font());
        const int width = metrics.horizontalAdvance(shown);
        // With the area's right edge at 199, a word 60 wide at x 150 would reach 210, so it is
        // elided into the 49 pixels left and the rest is dropped.
        if (x + width > area.right()) {
            painter->drawText(QRect(x, area.top(), area.right() - x, area.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              metrics.elidedText(shown, Qt::ElideRight, area.right() - x));
            break;
        }
        painter->drawText(QRect(x, area.top(), width, area.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        x += width;
    }
    painter->restore();
}
