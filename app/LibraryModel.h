#pragma once

#include <QAbstractTableModel>
#include <QCache>
#include <QPixmap>
#include <QSize>
#include <cstddef>
#include <optional>
#include <vector>

#include "LibraryTypes.h"

class LibraryService;

// The library's sounds as a table: time (last seen), name, card, origin,
// star and note. Rows are read a page at a time as the view scrolls down (fetchMore),
// so the library is never loaded whole. Star and note can be changed in
// place; a failure is reported through failed() and changes nothing.
class LibraryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { TimeColumn, NameColumn, CardColumn, OriginColumn, StarColumn, NoteColumn, ColumnCount };
    // A card in the list: as tall as a row, wide enough to tell two apart.
    static constexpr QSize kCardSize{96, 20};
    // Enough rows to fill a tall window, so the first sight needs one read.
    static constexpr std::size_t kPageSize = 100;

    // Follows the library's changes: removed sounds leave the list, a
    // changed star or note is read again.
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
    // Cards of the rows shown lately; a sound's values never change under its id.
    mutable QCache<SoundId, QPixmap> m_cards{2000};
};
