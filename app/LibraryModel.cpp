/*
 * Serves the library's sounds to a table view from a growing list of rows, and reads labels,
 * suggested categories and card pictures only when a cell asks for them, caching them by sound id.
 * A new sort, filter or id list ends in Reload, which empties the rows and has NextPage fetch the
 * first page; fetchMore appends the later ones. Signals from the library lead to Forget, Update
 * and ForgetLabels, so rows and caches follow its changes. A star or note edit goes to the library
 * first and into the row only on success. Suggestions need a guide, which BuildCategoryGuide
 * collects from the categorized sounds and SetGuide hands in.
 */
#include "LibraryModel.h"

#include <QBrush>
#include <QDateTime>
#include <QFileInfo>
#include <QFont>
#include <QStringList>
#include <algorithm>
#include <iterator>
#include <utility>

#include "LibraryService.h"
#include "PicturePaint.h"

namespace {

// The count is passed on as milliseconds, so LibraryTime must tick in milliseconds. The text is in
// local time.
QString TimeText(LibraryTime time) {
    return QDateTime::fromMSecsSinceEpoch(time.time_since_epoch().count())
        .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Short enough for the column; the tooltip has the whole story.
QString OriginText(const Origin& origin) {
    // An origin without a path gives an empty file name, and the label then stands without its
    // colon: "/banks/a.syx" gives "Opened: a.syx", no path gives "Opened".
    const QString file = QFileInfo(QString::fromStdString(origin.path)).fileName();
    switch (origin.kind) {
        case OriginKind::Randomized:
            return QStringLiteral("Randomized");
        case OriginKind::Received:
            return QStringLiteral("Received");
        case OriginKind::File:
            return file.isEmpty() ? QStringLiteral("Opened") : QStringLiteral("Opened: ") + file;
        case OriginKind::Edited:
            return QStringLiteral("Edited");
        case OriginKind::Imported:
            return file.isEmpty() ? QStringLiteral("Imported") : QStringLiteral("Imported: ") + file;
        case OriginKind::Evolved:
            return QStringLiteral("Evolved");
        case OriginKind::Morphed:
            return QStringLiteral("Morphed");
        case OriginKind::Learned:
            return QStringLiteral("Learned");
        case OriginKind::Other:
            break;
    }
    // Outside the switch, so that Other and a value without a case both end here, while a compiler
    // can still warn about an enumerator left out.
    return QStringLiteral("Other");
}

// The order each column sorts by; the card has none.
std::optional<SortColumn> SortOf(int column) {
    switch (column) {
        case LibraryModel::TimeColumn:
            return SortColumn::Time;
        case LibraryModel::NameColumn:
            return SortColumn::Name;
        case LibraryModel::OriginColumn:
            return SortColumn::Origin;
        case LibraryModel::StarColumn:
            return SortColumn::Star;
        case LibraryModel::NoteColumn:
            return SortColumn::Note;
        // Card, category and tags come here. Sortable turns the empty value into false, and sort()
        // then leaves the list as it is.
        default:
            return std::nullopt;
    }
}

QString Joined(const std::vector<std::string>& words) {
    QStringList list;
    for (const std::string& w : words) list << QString::fromStdString(w);
    return list.join(QStringLiteral(", "));
}

// Rows of the categorized sounds are read this many at a time.
constexpr std::size_t kGuidePage = 1000;

}  // namespace

// Works in two passes: first the ids of the sounds found under a category's name, page by page,
// then their values in one call. Categories absent from the counts are not looked up. The first
// failed read ends it with that error, so a caller gets no half-filled guide.
LibraryResult<picture::CategoryGuide> BuildCategoryGuide(const LibraryService& library,
                                                         const std::vector<LabelCount>& counts) {
    std::vector<SoundId> ids;
    for (const LabelCount& label : counts) {
        if (label.kind != LabelKind::Category) continue;
        // A query's labels must all be present on a sound, so the categories are asked for one by
        // one; two in one query would find just the sounds that have both.
        ListQuery query;
        query.labels = {label.name};
        std::optional<SoundRow> last;
        for (;;) {
            // The last row of the page before tells List where to go on; null starts at the top.
            // With 2500 sounds the pages hold 1000, 1000 and 500, and the short one ends the loop.
            // With exactly 2000 a third, empty page ends it.
            LibraryResult<std::vector<SoundRow>> page = library.List(query, last ? &*last : nullptr, kGuidePage);
            if (!page) return page.error();
            for (const SoundRow& row : *page) ids.push_back(row.id);
            if (page->size() < kGuidePage) break;
            // back() is valid here because a page that gets this far is full. The row is copied,
            // as the page is gone by the next turn.
            last = page->back();
        }
    }
    // One sound can turn up under two names, as a category of one and a tag of the other. unique()
    // drops only equal neighbours, hence the sort first: 7, 3, 7 becomes 3, 7.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    picture::CategoryGuide guide;
    // A library without categorized sounds gives an empty guide and no error; Suggestion copes
    // with a guide of size 0.
    if (ids.empty()) return guide;
    const LibraryResult<std::vector<CategoryCandidate>> candidates = library.CategoryCandidates(ids);
    if (!candidates) return candidates.error();
    // A tag spelt like a category brought its sounds too: only a category counts.
    for (const CategoryCandidate& c : *candidates)
        if (!c.category.empty()) guide.Add(c.id, c.values, c.category);
    return guide;
}

LibraryModel::LibraryModel(LibraryService& library, QObject* parent) : QAbstractTableModel(parent), m_library(library) {
    connect(&m_library, &LibraryService::soundsRemoved, this, &LibraryModel::Forget);
    connect(&m_library, &LibraryService::soundsChanged, this, &LibraryModel::Update);
    // Another program, or another library, may have tagged any sound.
    for (auto signal : {&LibraryService::changedElsewhere, &LibraryService::replaced})
        connect(&m_library, signal, this, &LibraryModel::ForgetLabels);
    // Filled without the reset signals Reload sends, since no view can be attached before the
    // constructor ends.
    m_rows = NextPage();
}

// Counts the rows read so far, not the sounds in the library. A cell has no children, so a valid
// parent gives 0, as Qt expects of a table.
int LibraryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int LibraryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// The order of the checks matters, since the first one that matches answers. Although const, this
// may read the library and fill the mutable caches through Labels, Suggestion and Card, so the
// first painting of a row costs more than the later ones.
QVariant LibraryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const SoundRow& row = Row(index.row());
    const int column = index.column();
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (column) {
            case TimeColumn:
                return TimeText(row.lastSeen);
            case NameColumn:
                return QString::fromStdString(row.name);
            case OriginColumn:
                return OriginText(row.origin);
            case NoteColumn:
                return QString::fromStdString(row.note);
            case TagsColumn: {
                const SoundLabels& labels = Labels(index.row());
                // A copy, because the features are appended to it: Labels returns a reference into
                // the cache, where the tags must stay apart for the tooltip.
                std::vector<std::string> all = labels.tags;
                all.insert(all.end(), labels.features.begin(), labels.features.end());
                return Joined(all);
            }
            case CategoryColumn: {
                const SoundLabels& labels = Labels(index.row());
                if (!labels.category.empty()) return QString::fromStdString(labels.category);
                // The edit value holds only a category that was given; the suggestion with its
                // question mark is for display.
                if (role == Qt::EditRole) return QString();
                const auto suggestion = Suggestion(index.row());
                // The category's text is passed with its length, so it need not end in a zero.
                return suggestion ? QString::fromUtf8(suggestion->category.data(),
                                                      static_cast<qsizetype>(suggestion->category.size())) +
                                        QStringLiteral("?")
                                  : QString();
            }
            default:
                return {};
        }
    }
    // A suggestion is not the sound's category until the user accepts it.
    const bool looks = role == Qt::FontRole || role == Qt::ForegroundRole || role == Qt::ToolTipRole;
    // Testing the role first spares the other roles a lookup. A damaged row skips this block, so
    // that the red further down colours its category cell too.
    if (column == CategoryColumn && looks && row.damage.empty())
        if (const auto suggestion = Suggestion(index.row())) {
            if (role == Qt::FontRole) {
                QFont italic;
                italic.setItalic(true);
                return italic;
            }
            if (role == Qt::ForegroundRole) return QBrush(Qt::gray);
            return (suggestion->source == picture::CategorySuggestion::Source::Name
                        ? QStringLiteral("Suggested by the name")
                        : QStringLiteral("Suggested by the nearest sounds you categorized")) +
                   QStringLiteral(": not the sound's category until you accept it (Set Category > Accept Suggestion)");
        }
    if (role == Qt::ToolTipRole && column == TagsColumn) {
        const SoundLabels& labels = Labels(index.row());
        QStringList lines;
        if (!labels.tags.empty()) lines << QStringLiteral("Tags: ") + Joined(labels.tags);
        if (!labels.features.empty())
            lines << QStringLiteral("Features, read from the sound's values: ") + Joined(labels.features);
        // An invalid value means no tooltip, where an empty string would still count as an answer.
        return lines.isEmpty() ? QVariant() : QVariant(lines.join(QLatin1Char('\n')));
    }
    // The star has no display text: the switch above returns nothing for its column, and the cell
    // is just the check box.
    if (role == Qt::CheckStateRole && column == StarColumn) return row.starred ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::DecorationRole && column == CardColumn && row.damage.empty()) return Card(row);
    // Leaves a margin around the picture: 96 x 20 becomes 104 x 24.
    if (role == Qt::SizeHintRole && column == CardColumn) return kCardSize + QSize(8, 4);
    // A stored sound whose bytes are damaged stands out, and its name says why.
    if (role == Qt::ForegroundRole && !row.damage.empty()) return QBrush(Qt::red);
    if (role == Qt::ToolTipRole && column == NameColumn && !row.damage.empty())
        return QStringLiteral("Damaged: ") + QString::fromStdString(row.damage);
    if (role == Qt::ToolTipRole && column == OriginColumn) return QString::fromStdString(DescribeOrigin(row.origin));
    if (role == Qt::ToolTipRole && column == TimeColumn) {
        // Every time it was seen, read only when asked.
        const LibraryResult<std::vector<Sighting>> sightings = m_library.Sightings(row.id);
        // The error becomes the tooltip's own text and is not sent through failed().
        if (!sightings) return QString::fromStdString(sightings.error().message);
        QString text = sightings->size() == 1 ? QStringLiteral("Seen once:")
                                              : QStringLiteral("Seen %1 times:").arg(sightings->size());
        for (const Sighting& s : *sightings)
            text += QStringLiteral("\n%1  %2").arg(TimeText(s.time), QString::fromStdString(DescribeOrigin(s.origin)));
        return text;
    }
    return {};
}

QVariant LibraryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    // The newest and the starred come first at the first click.
    if (role == Qt::InitialSortOrderRole)
        return section == TimeColumn || section == StarColumn ? Qt::DescendingOrder : Qt::AscendingOrder;
    if (role != Qt::DisplayRole) return {};
    switch (section) {
        case TimeColumn:
            return QStringLiteral("Last seen");
        case NameColumn:
            return QStringLiteral("Name");
        case OriginColumn:
            return QStringLiteral("Origin");
        case StarColumn:
            return QStringLiteral("Star");
        case NoteColumn:
            return QStringLiteral("Note");
        case CardColumn:
            return QStringLiteral("Card");
        case CategoryColumn:
            return QStringLiteral("Category");
        case TagsColumn:
            return QStringLiteral("Tags");
        default:
            return {};
    }
}

// Tries the cache, then reads the message, decodes it and paints the card. A failed step gives a
// null pixmap that is not cached, so the next painting tries again.
QPixmap LibraryModel::Card(const SoundRow& row) const {
    if (const QPixmap* card = m_cards.object(row.id)) return *card;
    const LibraryResult<LibrarySound> got = m_library.Get(row.id);
    if (!got) return {};
    const std::optional<Sound> sound = Sound::FromMessage(got->message.data(), got->message.size());
    if (!sound) return {};
    auto* card = new QPixmap(QPixmap::fromImage(picture::CardImage(sound->Values(), kCardSize)));
    // Copied before the insert, because the cache then owns the pointer and may delete it whenever
    // it needs room. Copying a QPixmap shares its pixels, so it is cheap.
    const QPixmap copy = *card;
    m_cards.insert(row.id, card);
    return copy;
}

// In a read-only library no cell gets a check box to click or an editor, so the view does not
// start an edit there.
Qt::ItemFlags LibraryModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid() || !m_library.IsWritable()) return f;
    if (index.column() == StarColumn) f |= Qt::ItemIsUserCheckable;
    if (index.column() == NoteColumn) f |= Qt::ItemIsEditable;
    return f;
}

bool LibraryModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= rowCount()) return false;
    SoundRow& row = m_rows[static_cast<std::size_t>(index.row())];
    LibraryResult<void> done;
    if (index.column() == StarColumn && role == Qt::CheckStateRole) {
        // Only a full check stars the sound; a partial one counts as unstarred.
        const bool starred = value.value<Qt::CheckState>() == Qt::Checked;
        done = m_library.SetStarred({row.id}, starred);
        if (done) row.starred = starred;
    } else if (index.column() == NoteColumn && role == Qt::EditRole) {
        const std::string note = value.toString().toStdString();
        done = m_library.SetNote(row.id, note);
        if (done) row.note = note;
    } else {
        return false;
    }
    if (!done) {
        emit failed(QString::fromStdString(done.error().message));
        return false;
    }
    emit dataChanged(index, index, {role, Qt::DisplayRole});
    return true;
}

bool LibraryModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !m_complete;
}

void LibraryModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid()) return;
    // Read before beginInsertRows, which has to be told the exact range: with 100 rows listed and
    // 40 read it is 100 to 139. An empty page returns early, as it has no such range.
    std::vector<SoundRow> page = NextPage();
    if (page.empty()) return;
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(page.size()) - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
    endInsertRows();
}

// Sets m_complete but leaves m_rows to the caller. For a first page the caller must have emptied
// m_rows, since its last row decides where reading goes on.
std::vector<SoundRow> LibraryModel::NextPage() {
    if (m_complete) return {};
    if (m_ids) {
        // A short list, read whole; a sound removed meanwhile is left out.
        m_complete = true;
        std::vector<SoundRow> rows;
        // A failure other than a missing sound is reported, and the loop still goes on to list the
        // remaining ids.
        for (const SoundId id : *m_ids)
            if (LibraryResult<LibrarySound> got = m_library.Get(id))
                rows.push_back(std::move(got->row));
            else if (got.error().failure != LibraryFailure::NotFound)
                emit failed(QString::fromStdString(got.error().message));
        return rows;
    }
    // Goes on from the last listed row and not from a row count, so rows taken out by Forget do
    // not make the next page skip sounds.
    LibraryResult<std::vector<SoundRow>> page =
        m_library.List(m_query, m_rows.empty() ? nullptr : &m_rows.back(), kPageSize);
    if (!page) {
        // Nothing more is asked for until the next reload.
        m_complete = true;
        emit failed(QString::fromStdString(page.error().message));
        return {};
    }
    // A short page is the last. With exactly 200 sounds both pages are full, and a third, empty
    // read finds the end.
    m_complete = page->size() < kPageSize;
    return std::move(*page);
}

// The reference stays valid while other labels are added, but not once DropLabels or ForgetLabels
// removes the entry, so don't keep it across a library change.
const SoundLabels& LibraryModel::Labels(int row) const {
    const SoundId id = Row(row).id;
    if (const auto it = m_labels.find(id); it != m_labels.end()) return it->second;
    // A sound that cannot be read shows none: its name says what is wrong.
    LibraryResult<SoundLabels> labels = m_library.Labels(id);
    // A failed read is cached as empty labels and not tried again until the entry is dropped.
    return m_labels.emplace(id, labels ? std::move(*labels) : SoundLabels{}).first->second;
}

std::optional<picture::CategorySuggestion> LibraryModel::Suggestion(int row) const {
    if (!m_guide || !Labels(row).category.empty()) return std::nullopt;
    const SoundRow& sound = Row(row);
    // Without categorized sounds only a name given by a person can suggest.
    if (m_guide->Size() == 0 && !picture::NamedByAPerson(sound.origin.kind)) return std::nullopt;
    const SoundId id = sound.id;
    // The cached value may itself be empty: "nothing to suggest" is remembered too, so it isn't
    // worked out again at each painting.
    if (const auto it = m_suggestions.find(id); it != m_suggestions.end()) return it->second;
    std::optional<picture::CategorySuggestion> suggestion;
    if (const LibraryResult<std::vector<CategoryCandidate>> got = m_library.CategoryCandidates({id});
        got && !got->empty()) {
        const CategoryCandidate& c = got->front();
        suggestion = m_guide->Suggest(c.id, c.name, c.origin, c.values);
    }
    m_suggestions.emplace(id, suggestion);
    return suggestion;
}

void LibraryModel::SetGuide(std::unique_ptr<picture::CategoryGuide> guide) {
    m_guide = std::move(guide);
    // The old suggestions came from the guide just replaced. The view is told about the category
    // column alone, and about nothing when there are no rows, as there would be no valid index to
    // name.
    m_suggestions.clear();
    if (!m_rows.empty()) emit dataChanged(index(0, CategoryColumn), index(rowCount() - 1, CategoryColumn));
}

bool LibraryModel::Sortable(int column) {
    return SortOf(column).has_value();
}

// Both caches go together, because a suggestion depends on the sound having no category.
void LibraryModel::ForgetLabels() {
    m_labels.clear();
    m_suggestions.clear();
}

void LibraryModel::DropLabels(SoundId id) {
    m_labels.erase(id);
    m_suggestions.erase(id);
}

void LibraryModel::Update(const std::vector<SoundId>& ids) {
    for (const SoundId id : ids) {
        // Done before the row is looked up, since the caches also hold sounds that are no longer
        // listed.
        DropLabels(id);
        const int at = RowOf(id);
        if (at < 0) continue;
        const LibraryResult<LibrarySound> got = m_library.Get(id);
        if (!got) continue;
        // Replaced in place: the row keeps its position even if its new values would sort
        // elsewhere, until the next Reload.
        m_rows[static_cast<std::size_t>(at)] = got->row;
        emit dataChanged(index(at, 0), index(at, ColumnCount - 1));
    }
}

// The rows must be empty and m_complete false before NextPage runs, or it would go on from the old
// last row or return nothing. Views lose their selection in the reset.
void LibraryModel::Reload() {
    beginResetModel();
    m_rows.clear();
    // Labels stay known across searches (changes drop their sound's), as
    // long as they are few.
    if (m_labels.size() > kKnownLabels) ForgetLabels();
    m_complete = false;
    m_rows = NextPage();
    endResetModel();
}

void LibraryModel::sort(int column, Qt::SortOrder order) {
    const std::optional<SortColumn> by = SortOf(column);
    if (!by) return;
    m_query.sort = *by;
    m_query.descending = order == Qt::DescendingOrder;
    Reload();
}

// This and the next three setters change one field of the query and keep the others, so search,
// star, origin and labels narrow the list together.
void LibraryModel::SetSearch(const QString& text) {
    m_query.search = text.toStdString();
    Reload();
}

void LibraryModel::SetStarredOnly(bool starredOnly) {
    m_query.starredOnly = starredOnly;
    Reload();
}

void LibraryModel::SetOrigin(std::optional<OriginKind> origin) {
    m_query.origin = origin;
    Reload();
}

void LibraryModel::SetLabels(std::vector<std::string> labels) {
    m_query.labels = std::move(labels);
    Reload();
}

// No value and an empty list differ: without a value the query is listed again, with an empty list
// nothing is. The query is kept meanwhile.
void LibraryModel::SetIds(std::optional<std::vector<SoundId>> ids) {
    m_ids = std::move(ids);
    Reload();
}

// A linear search, as the rows are in the order of the query and not of their ids.
int LibraryModel::RowOf(SoundId id) const {
    const auto it = std::find_if(m_rows.begin(), m_rows.end(), [id](const SoundRow& r) { return r.id == id; });
    return it == m_rows.end() ? -1 : static_cast<int>(it - m_rows.begin());
}

// Looks each row up afresh, because a removal moves the later ones: once row 2 is gone, row 5 is
// row 4. Removing them singly also lets the view keep the rest of its selection.
void LibraryModel::Forget(const std::vector<SoundId>& ids) {
    for (const SoundId id : ids) {
        const int row = RowOf(id);
        DropLabels(id);
        if (row < 0) continue;
        beginRemoveRows(QModelIndex(), row, row);
        m_rows.erase(m_rows.begin() + row);
        endRemoveRows();
    }
}
