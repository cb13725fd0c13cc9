#pragma once

#include <QAbstractTableModel>
#include <QCache>
#include <QPixmap>
#include <QSize>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Categories.h"
#include "LibraryTypes.h"

class LibraryService;

// The categories the user gave, to suggest one for the other sounds: the
// categorized sounds are found through their labels, so a library with few
// of them is read only that far.
LibraryResult<picture::CategoryGuide> BuildCategoryGuide(const LibraryService& library,
                                                         const std::vector<LabelCount>& counts);

// The library's sounds as a table: time (last seen), name, card, category,
// tags, origin, star and note. Rows are read a page at a time as the view
// scrolls down (fetchMore), so the library is never loaded whole; a row's
// labels and suggested category are read when the view first shows it.
// Star and note can be changed in place; a failure is reported through
// failed() and changes nothing.
class LibraryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        TimeColumn,
        NameColumn,
        CardColumn,
        CategoryColumn,
        TagsColumn,
        OriginColumn,
        StarColumn,
        NoteColumn,
        ColumnCount
    };
    // A card in the list: as tall as a row, wide enough to tell two apart.
    static constexpr QSize kCardSize{96, 20};
    // Enough rows to fill a tall window, so the first sight needs one read.
    static constexpr std::size_t kPageSize = 100;
    // How many sounds' labels are kept between readings of the list.
    static constexpr std::size_t kKnownLabels = 5000;

    // Follows the library's changes: removed sounds leave the list, a
    // changed star, note, tag or category is read again.
    explicit LibraryModel(LibraryService& library, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // What is listed; each change reads the first page anew.
    void SetSearch(const QString& text);
    void SetStarredOnly(bool starredOnly);
    void SetOrigin(std::optional<OriginKind> origin);
    // Tags, features and categories a sound must all have.
    void SetLabels(std::vector<std::string> labels);
    // Lists exactly these sounds in this order ("more like this"), the
    // query aside; none: the query again.
    void SetIds(std::optional<std::vector<SoundId>> ids);
    const std::optional<std::vector<SoundId>>& Ids() const { return m_ids; }
    const ListQuery& Query() const { return m_query; }
    // Reads the first page anew (the library may have changed).
    void Reload();

    const SoundRow& Row(int row) const { return m_rows.at(static_cast<std::size_t>(row)); }
    // The row of a sound among those read so far, or -1.
    int RowOf(SoundId id) const;
    // Drops rows whose sounds were removed, keeping the rest where they are.
    void Forget(const std::vector<SoundId>& ids);
    // Reads these sounds' rows again where they are listed.
    void Update(const std::vector<SoundId>& ids);
    LibraryService& Library() const { return m_library; }
    // Whether the column sorts the list (the library has no order for cards,
    // tags or categories).
    static bool Sortable(int column);

    // The row's tags, features and category, read when first asked for.
    const SoundLabels& Labels(int row) const;
    // The category suggested for a row without one; none without a guide.
    std::optional<picture::CategorySuggestion> Suggestion(int row) const;
    // What suggestions are made from; none: the Category column shows only
    // the categories given.
    void SetGuide(std::unique_ptr<picture::CategoryGuide> guide);
    bool HasGuide() const { return m_guide != nullptr; }

signals:
    void failed(const QString& message);

private:
    // The rows after those read so far; empty at the end or on a failure.
    std::vector<SoundRow> NextPage();
    // A sound's card, drawn when its row is first shown.
    QPixmap Card(const SoundRow& row) const;

    LibraryService& m_library;
    ListQuery m_query;
    std::optional<std::vector<SoundId>> m_ids;
    std::vector<SoundRow> m_rows;
    bool m_complete = false;
    // What a changed sound shows anew.
    void DropLabels(SoundId id);
    void ForgetLabels();

    // Cards of the rows shown lately; a sound's values never change under its id.
    mutable QCache<SoundId, QPixmap> m_cards{2000};
    // Labels and suggestions of the rows shown; a change to a sound drops its own.
    mutable std::unordered_map<SoundId, SoundLabels> m_labels;
    mutable std::unordered_map<SoundId, std::optional<picture::CategorySuggestion>> m_suggestions;
    std::unique_ptr<picture::CategoryGuide> m_guide;
};
